// Fixity of attached files: a hash kept when a file is filed or replaced, a flipped byte and a
// removed file listed by the check (its rules, the command line and the maintenance menu's
// message window), older files hashed at their first check, a warning before a changed file opens.
#include "controls/ErrorMsgUnit.h"
#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "maintenance/FixityCommandUnit.h"
#include "records/AttachmentLogic.h"
#include "records/FixityLogic.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace {

// Archive-owned attachments of the file type, the kind every helper below files and checks.
constexpr TAttachmentKind kFiles{TAttachmentOwner::Archive, TAttachmentType::File};

// Lowercase hex SHA-256 of the bytes, the form in which hashes are stored and printed.
QString Sha256(const QByteArray &data) { return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()); }

QString Cell(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// An archive 编号1 with attachment rows F1.. titled 文件<n>.pdf, each filed from its own content.
void FileAttachments(TestEnv &env, const QList<QByteArray> &contents)
{
    // Creates one archive, record A00000001, shown as 编号1; attachment n gets key Fn and title
    // 文件n.pdf.
    env.addArchives(1, 1);
    for (int i = 0; i < contents.size(); ++i) {
        const QString key = "F" + QString::number(i + 1);
        QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID, ARCHIVE_RECORD_ID, "
                                       "FILE_TITLE_NAME) VALUES('" + key + "', 'A00000001', '文件" + QString::number(i + 1) + ".pdf')"));
        const QString source = env.root() + "/source" + QString::number(i);
        WriteTestFile(source, contents.at(i));
        // Filing copies the source into storage and records its hash.
        QVERIFY(Attachment::Store(kFiles, source, key, NoProgress()).Ok);
    }
}

QString Stored(const QString &key) { return AttachmentFiles::FileOf(key); }

// Reads one byte, seeks back because getChar moved past it, and writes it with its lowest bit
// flipped, so the size stays the same while the content changes.
void FlipByte(const QString &path, qint64 at)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    char c = 0;
    QVERIFY(f.getChar(&c));
    QVERIFY(f.seek(at));
    QVERIFY(f.putChar(char(c ^ 0x01)));
}

int RunFixityCommand(QString *said)
{
    QProcess p;
    p.start(QStringLiteral(KX_PROGRAM), {"fixity"});
    // Runs the program's fixity command in a child process for at most 60 seconds; output and
    // errors are joined so text from either is found.
    p.waitForFinished(60000);
    *said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // A crash yields -1, so it can never match the expected 0 or 1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestFixity : public QObject {
    Q_OBJECT
private slots:
    void filingKeepsTheHash();
    void flippedByteAndRemovedFileAreListed();
    void olderFilesGetTheirHash();
    void changedFileWarnsBeforeOpening();
    void maintenanceMenuListsThem();
};

void TestFixity::filingKeepsTheHash()
{
    TestEnv env;
    FileAttachments(env, {"第一版"});
    QCOMPARE(AttachmentFiles::RecordedHash("F1"), Sha256("第一版"));
    const qint64 before = Cell("SELECT COUNT(*) FROM SYS_OPERATION_LOG_TABLE").toLongLong();
    // Replaced: the new hash, and an entry saying which file was replaced by what.
    WriteTestFile(env.root() + "/second", "第二版");
    // Filing again under F1 replaces the stored copy; the hash and a single log row change.
    QVERIFY(Attachment::Store(kFiles, env.root() + "/second", "F1", NoProgress()).Ok);
    QCOMPARE(AttachmentFiles::RecordedHash("F1"), Sha256("第二版"));
    QCOMPARE(Cell("SELECT COUNT(*) FROM SYS_OPERATION_LOG_TABLE").toLongLong(), before + 1);
    QCOMPARE(Cell("SELECT LOG_ACTION || ' ' || LOG_CHANGES FROM SYS_OPERATION_LOG_TABLE ORDER BY LOG_SEQ DESC"),
             "替换文件 F1: " + Sha256("第一版") + " → " + Sha256("第二版"));
}

void TestFixity::flippedByteAndRemovedFileAreListed()
{
    TestEnv env;
    // 300000 bytes, so offset 123456 lies inside the file; the expected hash below flips 'a'
    // (0x61) to 0x60 at that offset.
    const QByteArray first(300000, 'a');
    FileAttachments(env, {first, "第二个文件", "第三个文件"});
    QString said;
    // The in-process connection is closed while the child process checks, then reopened.
    Engine::Disconnect();
    QCOMPARE(RunFixityCommand(&said), 0);
    QVERIFY2(said.contains("共检查 3 个文件,全部完好"), qPrintable(said));
    QVERIFY(Engine::Connect(env.dataPath()));

    FlipByte(Stored("F1"), 123456);
    QVERIFY(QFile::remove(Stored("F3")));
    const Fixity::TReport report = Fixity::Check(NoProgress());
    QCOMPARE(report.checked, 3);
    QCOMPARE(report.problems.size(), 2);
    QByteArray flipped = first;
    flipped[123456] = char('a' ^ 0x01);
    const QStringList lines{
        "档案编号:编号1  文件:文件1.pdf  内容已改变  登记的SHA-256:" + Sha256(first) + "  现在的SHA-256:" + Sha256(flipped),
        "档案编号:编号1  文件:文件3.pdf  文件不存在  登记的SHA-256:" + Sha256("第三个文件")};
    QCOMPARE(report.Lines(), lines);
    Engine::Disconnect();
    // Exit code 1 once a file is missing or changed, against 0 when all are whole.
    QCOMPARE(RunFixityCommand(&said), 1);
    for (const QString &line : lines)
        QVERIFY2(said.contains(line), qPrintable(said));
    QVERIFY2(said.contains("共检查 3 个文件,2 个文件缺失或内容已改变"), qPrintable(said));
}

// A file filed before the hashes were kept gets its hash at the first check, and is checked after.
void TestFixity::olderFilesGetTheirHash()
{
    TestEnv env;
    FileAttachments(env, {"旧文件"});
    // Emptying the hash table makes F1 look like a file filed before hashes were kept.
    QVERIFY(ExecSQL(kDatabaseName, "DELETE FROM KX_DATAFILE_HASH_TABLE"));
    // A row whose file was never stored has nothing to check.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID, ARCHIVE_RECORD_ID) "
                                   "VALUES('F9', 'A00000001')"));
    // Only F1 has a stored file, so one hash is recorded and nothing is checked on that pass; F9
    // is skipped.
    Fixity::TReport report = Fixity::HashUnrecorded(NoProgress());
    QCOMPARE(report.hashed, 1);
    QCOMPARE(report.checked, 0);
    QCOMPARE(AttachmentFiles::RecordedHash("F1"), Sha256("旧文件"));
    report = Fixity::Check(NoProgress());
    QCOMPARE(report.hashed, 0);
    QCOMPARE(report.checked, 1);
    QVERIFY(report.problems.isEmpty());
    // Once done, the start-up leaves them alone.
    SaveSetting("文件SHA-256已登记", "是");
    QVERIFY(ExecSQL(kDatabaseName, "DELETE FROM KX_DATAFILE_HASH_TABLE"));
    FixityCommands::HashOlderFiles();
    QCOMPARE(Cell("SELECT COUNT(*) FROM KX_DATAFILE_HASH_TABLE"), QString("0"));
}

void TestFixity::changedFileWarnsBeforeOpening()
{
    TestEnv env;
    FileAttachments(env, {"内容"});
    // An unchanged file gives an empty warning; once its content differs the warning names the
    // title.
    QCOMPARE(Fixity::OpenWarning("F1", "文件1.pdf"), QString());
    WriteTestFile(Stored("F1"), "别的内容");
    QCOMPARE(Fixity::OpenWarning("F1", "文件1.pdf"),
             QString("文件\"文件1.pdf\"的内容与保存时不一致(已被修改或损坏),是否仍然打开?"));
}

void TestFixity::maintenanceMenuListsThem()
{
    TestEnv env;
    FileAttachments(env, {"一", "二"});
    QVERIFY(QFile::remove(Stored("F2")));
    QString shown;
    OnNextModal([&shown](QDialog *dialog) {
        auto *list = qobject_cast<TErrorMsgForm *>(dialog);
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QString("信息显示窗口"));
        shown = list->Memo->toPlainText();
        list->button_close->click();
    });
    // With problems, RunCheck lists each one followed by the summary in the message window.
    FixityCommands::RunCheck(nullptr);
    QCOMPARE(shown, "档案编号:编号1  文件:文件2.pdf  文件不存在  登记的SHA-256:" + Sha256("二") + "\n"
                    "共检查 2 个文件,1 个文件缺失或内容已改变");
    // All whole: a message, no list.
    WriteTestFile(Stored("F2"), "二");
    FixityCommands::RunCheck(nullptr);
    QCOMPARE(env.ui.last(), QString("共检查 2 个文件,全部完好"));
}

QTEST_MAIN(TestFixity)
#include "tst_fixity.moc"
