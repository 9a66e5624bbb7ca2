// Backup and restore of the database folder, the rebuild of a damaged database, and the command
// line a scheduled backup runs (also killed in the middle of a restore).
#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "maintenance/BackupCommandUnit.h"
#include "maintenance/BackupLogic.h"
#include "maintenance/KXbackupUnit.h"
#include "maintenance/LeftoversLogic.h"
#include "maintenance/MaintenanceJobLogic.h"
#include "maintenance/RepairLogic.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>


namespace {

// Every file of a folder with a hash of its bytes.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    // Hashes each entry's bytes with SHA-1 under its name, so one QCOMPARE of two maps shows any
    // entry added, removed or changed. Hidden entries are listed too, so a left-over journal or
    // staging folder shows up.
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        state.insert(name, QCryptographicHash::hash(ReadTestFile(dir.filePath(name)), QCryptographicHash::Sha1));
    return state;
}

// Needs an open connection. The tests that disconnect call Engine::Connect again before they
// count.
int archiveCount() { return int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE")); }

// Progress that says stop at its first check, so a restore ends as if the user pressed stop.
// Caption, maximum and position are ignored.
class StopAtOnce : public TProgress {
public:
    void SetCaption(const QString &) override {}
    void SetMaximum(qint64) override {}
    void SetPosition(qint64) override {}
    bool StopPressed() override { return true; }
};

// The program under test comes from the KX_PROGRAM macro, not from this test binary.
QString program() { return QStringLiteral(KX_PROGRAM); }

// Runs the program's command line; the exit code, or -1 when it crashed.
int runCommand(const QStringList &arguments, QString *out = nullptr)
{
    // Waits at most 60 s. Standard output and standard error are joined, so a check can find a
    // message in either.
    QProcess p;
    p.start(program(), arguments);
    p.waitForFinished(60000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Its value is AppPath and the job name with a newline between them; childHoldsAJob splits it at
// that newline.
const char *kHoldJob = "KX_TEST_HOLD_JOB";

// This test program again, holding the maintenance job lock of AppPath under name until killed.
std::unique_ptr<QProcess> holdJobElsewhere(const QString &name)
{
    // Starts this test binary running only childHoldsAJob. It reads output until "held" appears,
    // for at most 30 s in waits of up to 1 s. A wait that gets no output ends the loop early. The
    // child is returned even when it never said "held", and the caller's checks then fail.
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kHoldJob, AppPath + u'\n' + name);
    child->setProcessEnvironment(env);
    child->start(QCoreApplication::applicationFilePath(), {"childHoldsAJob"});
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (!said.contains("held") && clock.elapsed() < 30000 && child->waitForReadyRead(1000))
        said += child->readAll();
    if (!said.contains("held"))
        qWarning() << "the child did not take the lock:" << said;
    return child;
}

// The bytes of a backup file in the documented layout with no check, as another writer makes it:
// every file of folder in chunks stored as they are.
QByteArray uncheckedBackupOf(const QString &folder)
{
    // Little-endian 32-bit value. For example 0x01020304 gives the bytes 04 03 02 01, and -5,
    // taken as quint32, gives FB FF FF FF.
    auto le32 = [](qint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
        return b;
    };
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    // Three header fields: two zeros, then the number of files in the folder.
    QByteArray out = le32(0) + le32(0) + le32(qint32(files.size()));
    for (const QFileInfo &file : files) {
        // Each name gets a fixed path prefix and is stored in lower case, as
        // restoreReplacesTheRealFiles finds in the program's own backups.
        const QByteArray name = "c:\\kx\\data\\" + file.fileName().toLower().toUtf8();
        // The name's length, the name, then a fixed 32-bit value and four fixed bytes, written as
        // they stand.
        out += le32(qint32(name.size())) + name + le32(0x58210000) + QByteArray("EC2\0", 4);
        const QByteArray data = ReadTestFile(file.filePath());
        // Data goes in chunks of up to 16384 bytes, each preceded by its negated length. A
        // 100000-byte file gives six chunks of 16384 (98304 bytes) and one of 1696, headed by
        // -16384 six times and then -1696. A 0 ends each file and a last 0 ends the list.
        for (qsizetype at = 0; at < data.size(); at += 16384)
            out += le32(-qint32(data.mid(at, 16384).size())) + data.mid(at, 16384);
        out += le32(0);
    }
    return out + le32(0);
}

} // namespace

// QTest runs init before each slot and cleanup after it, so every test function gets its own
// environment and backup folder.
class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void restoreReplacesTheRealFiles();
    void refusedRestoreLeavesLiveData_data();
    void refusedRestoreLeavesLiveData();
    void noBackupInsideItsOwnSource();
    void rebuildSavesReadableRowsAndEverySchemaObject();
    void damagedIndexIsRepairedCompletely();
    void pruneKeepsTheNewest();
    void namesStayInTheChosenFolder();
    void commandLine();
    void commandLineBackupChecksTheDatabase();
    void killedRestoreLeavesOldOrNewDatabase();
    void damagedOrUncheckedBackupsFromTheCommandLine();
    void failedSwapBringsNothingIn();
    void oneJobBetweenProgramAndCommandLine();
    void leftoversOfKilledWorkGo_data();
    void leftoversOfKilledWorkGo();
    void safetyCopyTakesItsNameWhenComplete();
    // Runs only in the child process that holdJobElsewhere starts.
    void childHoldsAJob();

private:
    // Created in init and deleted in cleanup. It is never shared between test functions.
    TestEnv *m_env = nullptr;
    QString backupFolder() const { return QDir(m_env->root()).filePath("备份"); }
    // A backup of the current database folder, written by the command's own path.
    QString makeBackup(const QString &name = "单位zuze单机版2024-05-06 07.08备份文件");
};

void TestMaintenance::init()
{
    // These two tests check names and pruning only, so they run in any edition. Every other test
    // goes through EMBEDDED_ONLY with its reason.
    const QByteArray test = QTest::currentTestFunction();
    if (test != "pruneKeepsTheNewest" && test != "namesStayInTheChosenFolder")
        EMBEDDED_ONLY("the backup file, restore and repair work on the embedded database file; "
                      "tst_maintenanceforms checks that the server edition says so");
    m_env = new TestEnv;
    // Made up front so that makeBackup and the command-line runs have somewhere to write.
    QDir().mkpath(backupFolder());
}

void TestMaintenance::cleanup()
{
    // Set back to null so nothing later reaches the deleted environment.
    delete m_env;
    m_env = nullptr;
}

QString TestMaintenance::makeBackup(const QString &name)
{
    // Returns an empty string on failure and logs the outcome's error with the UI texts. Callers
    // check for an empty result before going on.
    const QString file = QDir(backupFolder()).filePath(name);
    const BackupLogic::TBackupOutcome outcome = BackupLogic::BackupDatabase(file, 0, NoProgress());
    if (!outcome.ok)
        qWarning() << "backup failed" << outcome.error << m_env->ui.texts();
    return outcome.ok ? file : QString();
}

void TestMaintenance::restoreReplacesTheRealFiles()
{
    // Three rows and three extra files: a number-named template, a Chinese name with a mixed-case
    // extension, and an empty file. All three must come back exactly.
    m_env->addArchives(1, 3);
    const QDir data(DataPath);
    WriteTestFile(data.filePath("200700000007"), "template seven");
    WriteTestFile(data.filePath("报表模板一.Rpt"), "模板一");
    WriteTestFile(data.filePath("空模板"), {});
    const QString file = makeBackup();
    QVERIFY(!file.isEmpty());
    // Names are stored in lower case; the database's own name is not among them.
    TKXBackupFile peek;
    const QString peekFolder = QDir(m_env->root()).filePath("peek");
    // Restores into a separate folder so the stored names can be seen without touching the data
    // folder.
    QVERIFY(peek.Restore(file, peekFolder, NoProgress()));
    QStringList stored = QDir(peekFolder).entryList(QDir::Files);
    stored.sort();
    QCOMPARE(stored, QStringList({"200700000007", "kxarchive.sqlite", "报表模板一.rpt", "空模板"}));

    // Five more rows and changed templates after the backup; the restore must undo all of it.
    m_env->addArchives(10, 5);
    WriteTestFile(data.filePath("200700000007"), "changed");
    WriteTestFile(data.filePath("报表模板一.Rpt"), "changed");
    // Each restore here runs with the connection closed.
    Engine::Disconnect();
    // A stray journal beside the database file must not survive the restore: the entry list below
    // has no journal. SQLite can roll a leftover journal back into the database file it sits
    // beside.
    WriteTestFile(Engine::DatabaseFile(DataPath) + "-journal", "left behind by a crash elsewhere");

    QString error;
    QVERIFY2(BackupLogic::RestoreDatabase(file, NoProgress(), &error), qPrintable(error));
    QStringList restored = data.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    restored.sort();
    // The restored entries carry the data folder's own casing, not the lower case they were stored
    // in, and the journal is gone.
    QCOMPARE(restored, QStringList({"200700000007", "KXArchive.sqlite", "报表模板一.Rpt", "空模板"}));
    QCOMPARE(ReadTestFile(data.filePath("200700000007")), QByteArray("template seven"));
    QCOMPARE(ReadTestFile(data.filePath("报表模板一.Rpt")), QString("模板一").toUtf8());
    QVERIFY(Engine::Connect(DataPath));
    // Only the three backed-up rows are left; the five added later are gone.
    QCOMPARE(archiveCount(), 3);
    QVERIFY(Engine::Verify());
}

// Each row is a kind of damage and the start of the expected message. An empty message, for the
// stop case, means nothing may be shown at all.
void TestMaintenance::refusedRestoreLeavesLiveData_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("cut short") << "cut" << "无效的备份文件";
    QTest::newRow("no database inside") << "nodb" << "备份文件里没有数据库文件";
    QTest::newRow("database fails its check") << "baddb" << "备份文件里的数据库文件已损坏";
    QTest::newRow("stopped") << "stop" << "";
    // The message names both versions. If Schema::Version() were 12, it would read 13 for the
    // backup and 12 for the program.
    QTest::newRow("from a newer program") << "newer"
                                          << "备份文件里的数据库的版本(" + QString::number(Schema::Version() + 1)
                                                 + ")比本程序的版本(" + QString::number(Schema::Version())
                                                 + ")新,请使用新版本的程序";
}

void TestMaintenance::refusedRestoreLeavesLiveData()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    // The template differs between backup and live data, so folderState would catch any overwrite.
    m_env->addArchives(1, 400);
    WriteTestFile(QDir(DataPath).filePath("200700000007"), "the backup's template");
    QString file = makeBackup();
    QVERIFY(!file.isEmpty());
    WriteTestFile(QDir(DataPath).filePath("200700000007"), "the live template");
    // The backup is taken while user_version is one ahead, and the live database is set back at
    // once so only the backup is newer.
    if (damage == "newer") {
        QVERIFY(ExecSQL(kDatabaseName, "PRAGMA user_version = " + QString::number(Schema::Version() + 1)));
        file = makeBackup();
        QVERIFY(ExecSQL(kDatabaseName, "PRAGMA user_version = " + QString::number(Schema::Version())));
    } else if (damage == "cut") {
        const QByteArray bytes = ReadTestFile(file);
        // Keeps the first two thirds of the bytes; for example a 9000-byte file is cut to 6000.
        WriteTestFile(file, bytes.left(bytes.size() * 2 / 3));
    } else if (damage != "stop") {
        // A folder holding another program's files, or a database file that is not one.
        const QString other = QDir(m_env->root()).filePath("other");
        QDir().mkpath(other);
        WriteTestFile(QDir(other).filePath("readme.txt"), "not a database folder");
        // The file starts with the SQLite header and is filler after it, so it passes as a
        // database file but fails its check. Its upper-case name still counts as the database: the
        // expected message is the damaged one, not the missing one.
        if (damage == "baddb")
            WriteTestFile(QDir(other).filePath("KXARCHIVE.SQLITE"), QByteArray("SQLite format 3\0", 16) + QByteArray(8000, 'x'));
        TKXBackupFile backup;
        QVERIFY(backup.Backup(other, file, true, NoProgress()));
    }
    // 402 rows live. The folder state is taken only after the connection is closed, so the
    // comparison sees the files at rest.
    m_env->addArchives(1000, 2);
    Engine::Disconnect();
    const QMap<QString, QByteArray> before = folderState(DataPath);

    QString error;
    StopAtOnce stop;
    // The cast gives both branches of the conditional the common base type.
    QVERIFY(!BackupLogic::RestoreDatabase(file, damage == "stop" ? static_cast<TProgress &>(stop) : NoProgress(), &error));
    // A refusal may come back through the error argument or be shown in the UI, so both are
    // checked.
    const QString shown = error.isEmpty() ? m_env->ui.texts().join('|') : error;
    QVERIFY2(message.isEmpty() ? shown.isEmpty() : shown.startsWith(message), qPrintable(shown));
    // Not a single byte of the data folder may change on a refused restore.
    QCOMPARE(folderState(DataPath), before);
    QVERIFY(Engine::Connect(DataPath));
    // The rows added after the backup are all still there.
    QCOMPARE(archiveCount(), 402);
}

void TestMaintenance::noBackupInsideItsOwnSource()
{
    // The target lies inside the data folder, so the backup must refuse it and leave nothing
    // there.
    const QString inside = QDir(DataPath).filePath("备份");
    QDir().mkpath(inside);
    const BackupLogic::TBackupOutcome outcome =
        BackupLogic::BackupDatabase(QDir(inside).filePath("x备份文件"), 0, NoProgress());
    QVERIFY(!outcome.ok);
    // The message shows the absolute path of the refused folder.
    QCOMPARE(outcome.error, "指定保存数据备份文件的路径是:" + QFileInfo(inside).absoluteFilePath()
                                + "\n\r此路径在数据库目录里,不能保存数据备份文件");
    QVERIFY(QDir(inside).isEmpty());

    const QString attachments = QDir(AppPath).filePath("DataFile");
    QDir().mkpath(attachments);
    WriteTestFile(QDir(attachments).filePath("F1"), "picture");
    // Copying a folder into its own subfolder is refused and creates nothing. The same copy next
    // to it works.
    QVERIFY(!CopyFiles(attachments, QDir(attachments).filePath("副本")));
    QCOMPARE(QDir(attachments).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"F1"});
    QVERIFY(CopyFiles(attachments, QDir(AppPath).filePath("副本")));
}

void TestMaintenance::rebuildSavesReadableRowsAndEverySchemaObject()
{
    // What another part of the program may add: a full-text index with its trigger, and a view.
    for (const char *sql : {"CREATE VIRTUAL TABLE KX_NAME_INDEX USING fts5(NAME)",
                            "CREATE TRIGGER KX_NAME_ADDED AFTER INSERT ON KX_ARCHIVE_MASTER_TABLE BEGIN "
                            "INSERT INTO KX_NAME_INDEX(rowid, NAME) VALUES (new.rowid, new.ARCHIVE_ID); END",
                            "CREATE VIEW KX_NAMES AS SELECT ARCHIVE_ID FROM KX_ARCHIVE_MASTER_TABLE"})
        QVERIFY(ExecSQL(kDatabaseName, sql));
    // The trigger, created first, fills the full-text index as these rows go in.
    m_env->addArchives(1, 3000);
    // Damages page 40 of the table, well short of its end, so the rebuild should lose some rows
    // but keep the last ones.
    m_env->damagePage("KX_ARCHIVE_MASTER_TABLE", 40);
    QVERIFY(!Engine::Verify());

    // The safety-copy name given here is repeated back in the outcome's lines.
    const RepairLogic::TRepairOutcome outcome = RepairLogic::RepairTables("/备份/修复前", NoProgress());
    QCOMPARE(outcome.error, QString());
    QVERIFY(Engine::Verify());
    const int saved = archiveCount();
    // One damaged page may cost a few rows but never more than 100 of the 3000.
    QVERIFY2(saved > 2900 && saved < 3000, qPrintable(QString::number(saved)));
    // Kept with rows lost: not a failure, and the rows are in the safety copy.
    QCOMPARE(outcome.lines, QStringList({"KX_ARCHIVE_MASTER_TABLE 数据文件已修复,但有损坏的数据行不能读出而丢失(保存了"
                                             + QString::number(saved) + "行)",
                                         "丢失的数据行在修复前的备份里：/备份/修复前", QString(51, '-')}));
    // The last row lies past the damaged page, so it survives.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ARCHIVE_ID FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A00003000'"),
             QString("编号3000"));
    // The rebuild keeps the schema version.
    QCOMPARE(int(GetSQLNumber(kDatabaseName, "PRAGMA user_version")), Schema::Version());
    // The index, trigger and view came along and still work.
    QCOMPARE(int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_NAME_INDEX WHERE KX_NAME_INDEX MATCH '\"编号2999\"'")), 1);
    // A new row goes through the rebuilt trigger into the index, and the view counts it with the
    // saved rows.
    m_env->addArchives(5000, 1);
    QCOMPARE(int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_NAME_INDEX WHERE KX_NAME_INDEX MATCH '\"编号5000\"'")), 1);
    QCOMPARE(int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_NAMES")), saved + 1);
    // The scratch database of the rebuild is removed once the rebuild has succeeded.
    QVERIFY(!QFileInfo::exists(Engine::DatabaseFile(DataPath) + ".rebuild"));
}

void TestMaintenance::damagedIndexIsRepairedCompletely()
{
    m_env->addArchives(1, 3000);
    // Damage only in an index: rebuilding it loses no row, so no lines are reported and all 3000
    // rows remain.
    m_env->damagePage("IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_TYPE_ID", 2);
    QVERIFY(!Engine::Verify());
    const RepairLogic::TRepairOutcome outcome = RepairLogic::RepairTables("/备份/修复前", NoProgress());
    QVERIFY(outcome.lines.isEmpty());
    QVERIFY(outcome.error.isEmpty());
    QVERIFY(Engine::Verify());
    QCOMPARE(archiveCount(), 3000);
}

void TestMaintenance::pruneKeepsTheNewest()
{
    const QDir dir(backupFolder());
    const QStringList names{"甲单位zuze单机版2024-01-01 09.00备份文件", "甲单位zuze单机版2024-01-01 09.001",
                            "甲单位zuze单机版2024-03-01 10.15备份文件", "甲单位zuze单机版2024-03-01 10.001",
                            "甲单位zuze单机版2024-03-01 10.45备份文件", "甲单位zuze单机版2024-03-01 10.45备份文件.001",
                            "甲单位zuze单机版2024-02-01 08.30备份文件", "甲单位zuze单机版2024-02-01 08.30备份文件.001",
                            "甲单位zuze单机版2024-02-01 08.30备份文件.002", "乙单位zuze单机版2023-01-01 08.30备份文件",
                            "甲单位zuze单机版说明.txt"};
    for (const QString &name : names)
        WriteTestFile(dir.filePath(name), "x");
    // Eleven files. The 甲 backups by stamp are 03-01 10.45 (two files), 03-01 10.15, 02-01 08.30
    // (three files) and 01-01 09.00 (two files). Keeping two stamps deletes the last two groups,
    // newest first: five files. The 乙 file, the .txt and the 03-01 10.001 volume stay, so six are
    // left.
    const QStringList deleted = BackupLogic::PruneBackups(dir.path() + '/', "甲单位", 2);
    QCOMPARE(deleted, QStringList({"甲单位zuze单机版2024-02-01 08.30备份文件", "甲单位zuze单机版2024-02-01 08.30备份文件.001",
                                   "甲单位zuze单机版2024-02-01 08.30备份文件.002", "甲单位zuze单机版2024-01-01 09.00备份文件",
                                   "甲单位zuze单机版2024-01-01 09.001"}));
    // The 10 o'clock volume of an older writer may belong to a kept backup of that hour.
    QCOMPARE(dir.entryList(QDir::Files).size(), names.size() - 5);
}

void TestMaintenance::namesStayInTheChosenFolder()
{
    // The seconds are dropped in the stamp, so 10:30:59 becomes 10.30.
    const QDateTime time(QDate(2024, 1, 2), QTime(10, 30, 59));
    // Slashes and backslashes in the unit name become underscores, so the name stays a single
    // entry in /b/.
    QCOMPARE(BackupLogic::BackupFileName("/b/", "甲/乙\\丙", BackupLogic::Stamp(time)),
             QString("/b/甲_乙_丙zuze单机版2024-01-02 10.30备份文件"));
    // ".." is kept but its slash is replaced, so the result is still a single name inside /b/.
    QCOMPARE(BackupLogic::AttachmentCopyName("/b/", "../上级", BackupLogic::Stamp(time), true),
             QString("/b/.._上级zuze2024-01-02 10.30电子文档备份文件"));
    // The safety-copy name takes no unit, only the folder and the time.
    QCOMPARE(RepairLogic::SafetyCopyName("/b/", time), QString("/b/zuze管理系统数据修复前2024-01-02 10.30备份文件"));
}

void TestMaintenance::commandLine()
{
    // The company name becomes the prefix of the backup names, which ties them to the two old
    // files written below.
    ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','甲单位')");
    m_env->addArchives(1, 20);
    WriteTestFile(QDir(backupFolder()).filePath("甲单位zuze单机版2020-01-01 09.00备份文件"), "old");
    WriteTestFile(QDir(backupFolder()).filePath("甲单位zuze单机版2021-01-01 09.00备份文件"), "old");
    auto run = [](const QStringList &arguments, QString *out = nullptr) {
        QProcess p;
        p.start(program(), arguments);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    // Space to give back, so that the backup packs first.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID, TEXT_NOTE) VALUES('X', '"
                                       + QString(100000, u'x') + "')"));
    QVERIFY(ExecSQL(kDatabaseName, "DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'X'"));
    QString out;
    {
        // The program left open on a list: its reading keeps the pack out, not the backup.
        QSqlQuery reading(Engine::Database());
        reading.setForwardOnly(true);
        QVERIFY(reading.exec("SELECT * FROM KX_ARCHIVE_MASTER_TABLE") && reading.next());
        QCOMPARE(run({"backup", backupFolder(), "--keep", "2"}, &out), 0);
    }
    QVERIFY2(out.contains("数据库成功备份到："), qPrintable(out));
    QVERIFY(out.contains("数据库没有压缩整理:"));
    // With keep 2, the new backup and the 2021 file stay; only the 2020 file is deleted.
    QVERIFY(out.contains("删除旧的备份文件:甲单位zuze单机版2020-01-01 09.00备份文件"));
    QStringList kept = QDir(backupFolder()).entryList(QDir::Files);
    QCOMPARE(kept.size(), 2);
    QVERIFY(kept.contains("甲单位zuze单机版2021-01-01 09.00备份文件"));
    kept.removeAll("甲单位zuze单机版2021-01-01 09.00备份文件");
    const QString fresh = QDir(backupFolder()).filePath(kept.first());

    // Exit codes: 0 for a good backup, 1 for a file that only holds "old", 2 for keep 0, and 1 for
    // a backup aimed inside the data folder.
    QCOMPARE(run({"verify", fresh}), 0);
    QCOMPARE(run({"verify", QDir(backupFolder()).filePath("甲单位zuze单机版2021-01-01 09.00备份文件")}, &out), 1);
    QVERIFY2(out.contains("备份文件检查失败"), qPrintable(out));
    QCOMPARE(run({"backup", backupFolder(), "--keep", "0"}), 2);
    QCOMPARE(run({"backup", QDir(DataPath).filePath("x")}), 1);

    m_env->addArchives(100, 5);
    Engine::Disconnect();
    // The restore brings back the 20 rows backed up, dropping the 5 added since.
    QCOMPARE(run({"restore", fresh}, &out), 0);
    QVERIFY2(out.contains("备份的数据库文件已成功恢复"), qPrintable(out));
    QVERIFY(Engine::Connect(DataPath));
    QCOMPARE(archiveCount(), 20);
}

void TestMaintenance::commandLineBackupChecksTheDatabase()
{
    m_env->addArchives(1, 3000);
    m_env->damagePage("IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_TYPE_ID", 2);
    QString out;
    // The backup is written but fails its own check of the damaged index, so the command exits 1.
    QCOMPARE(runCommand({"backup", backupFolder()}, &out), 1);
    QVERIFY2(out.contains("备份文件检查失败:"), qPrintable(out));
    QVERIFY2(out.contains("备份文件里的数据库文件已损坏"), qPrintable(out));
    // The backup is kept, as the database was; a repair may still save most of it.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), 1);
}

void TestMaintenance::killedRestoreLeavesOldOrNewDatabase()
{
    // A database big enough for a restore to take a while, marked "新"; the live one is marked "旧".
    ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','新')");
    const QString tmpl = QDir(DataPath).filePath("200700000007");
    WriteTestFile(tmpl, "新");
    {
        // 5000 rows of 3000 random letters, about 15 MB of text, so a restore takes long enough to
        // be cut off. The fixed seed makes every run the same.
        Engine::TTransaction transaction;
        QSqlQuery q(Engine::Database());
        q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID, TEXT_NOTE) VALUES(?, ?)");
        QRandomGenerator rng(42);
        for (int i = 0; i < 5000; ++i) {
            QByteArray noise(3000, '\0');
            for (char &c : noise)
                c = char('a' + rng.bounded(26));
            q.addBindValue(QString::number(i));
            q.addBindValue(QString::fromLatin1(noise));
            QVERIFY(q.exec());
        }
        QVERIFY(transaction.commit());
    }
    // The backup holds "新" and 5000 rows. The live database is then set to "旧" with no rows and
    // packed, and a copy of it is kept to start each round from.
    const QString file = makeBackup();
    QVERIFY(!file.isEmpty());
    ExecSQL(kDatabaseName, "DELETE FROM KX_ARCHIVE_MASTER_TABLE");
    ExecSQL(kDatabaseName, "UPDATE SYS_COMPANY_TABLE SET COMPANY_NAME = '旧'");
    QVERIFY(Engine::Pack());
    Engine::Disconnect();
    const QString live = Engine::DatabaseFile(DataPath);
    const QString old = QDir(m_env->root()).filePath("old.sqlite");
    QVERIFY(QFile::copy(live, old));
    // Each attempt starts from the same old state: template "旧" and the saved old database file.
    auto startAgain = [&] {
        WriteTestFile(tmpl, "旧");
        QFile::remove(live);
        QVERIFY(QFile::copy(old, live));
    };
    startAgain();

    // One uninterrupted restore is timed to spread the kill moments over its length. The next
    // startAgain resets whatever it restored.
    QElapsedTimer whole;
    whole.start();
    {
        QProcess p;
        p.start(program(), {"restore", file});
        p.waitForFinished();
    }
    const qint64 took = whole.elapsed();
    qInfo() << "a whole restore takes" << took << "ms";
    QMap<QString, int> seen;
    // Moments spread over the whole run and a little past it.
    for (qint64 delay = 0; delay <= took * 3 / 2; delay += std::max<qint64>(10, took / 16)) {
        startAgain();
        QProcess p;
        p.start(program(), {"restore", file});
        QVERIFY(p.waitForStarted());
        QTest::qWait(delay);
        p.kill(); // SIGKILL to that child only, and only while it runs
        p.waitForFinished();
        // The next start clears what the restore left, putting back what it had moved.
        {
            // Cleanup takes the CleanUp job lock first, as the program does at start, and the lock
            // is released at the brace.
            const TMaintenanceJob job(MaintenanceJob::CleanUp);
            QVERIFY(job.Acquired());
            Leftovers::RemoveInDataFolder(DataPath);
        }
        // No ".kx" staging entry may remain after cleanup.
        QCOMPARE(QDir(DataPath).entryList({".kx*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        QString report;
        // The database file must pass its check whatever the kill moment; the report names the
        // delay that failed.
        QVERIFY2(Engine::VerifyFile(live, &report), qPrintable(QString("after %1 ms: %2").arg(QString::number(delay), report)));
        QVERIFY(Engine::Connect(DataPath));
        const QString mark = GetSQLString(kDatabaseName, "SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE");
        const int rows = archiveCount();
        Engine::Disconnect();
        // The mark and row count must both be old or both new; a mix fails.
        QVERIFY2((mark == "旧" && rows == 0) || (mark == "新" && rows == 5000), qPrintable(mark));
        // The files of one restore come with its database or not at all.
        QCOMPARE(QString::fromUtf8(ReadTestFile(tmpl)), mark);
        ++seen[mark];
    }
    // Only reported: neither count is required to be nonzero.
    qInfo() << "killed restores left the old database" << seen.value("旧") << "times, the restored one"
            << seen.value("新") << "times";
}

void TestMaintenance::damagedOrUncheckedBackupsFromTheCommandLine()
{
    ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','甲单位')");
    m_env->addArchives(1, 20);
    // A template of noise, which the backup stores as it is, chunk by chunk.
    QByteArray noise(100000, '\0');
    QRandomGenerator rng(7);
    for (char &c : noise)
        c = char(rng.bounded(256));
    WriteTestFile(QDir(DataPath).filePath("200700000099"), noise);
    const QString file = makeBackup();
    QString out;
    QCOMPARE(runCommand({"verify", file}, &out), 0);
    QVERIFY2(out.contains("备份文件完好:"), qPrintable(out));

    // One byte of the stored noise changed, as a failing disk would.
    QByteArray bytes = ReadTestFile(file);
    // Finds 32 bytes from the middle of the noise in the backup file. The header comes before
    // them, so a match must lie past offset 0. Flipping bit 0x20 there changes one stored byte.
    const qsizetype at = bytes.indexOf(noise.mid(50000, 32));
    QVERIFY(at > 0);
    bytes[at] = char(bytes[at] ^ 0x20);
    const QString damaged = QDir(backupFolder()).filePath("损坏的备份文件");
    WriteTestFile(damaged, bytes);
    QCOMPARE(runCommand({"verify", damaged}, &out), 1);
    QVERIFY2(out.contains("备份文件的校验值不符,备份文件已损坏,或者它的分卷不属于这个备份"), qPrintable(out));
    m_env->addArchives(100, 5);
    Engine::Disconnect();
    // The refused restore must leave the data folder exactly as it was.
    const QMap<QString, QByteArray> before = folderState(DataPath);
    QCOMPARE(runCommand({"restore", damaged}, &out), 1);
    QVERIFY2(out.contains("备份文件的校验值不符"), qPrintable(out));
    QCOMPARE(folderState(DataPath), before);

    // Written by another program, without the check: it restores, and verify says what it could
    // not check.
    TKXBackupFile peek;
    const QString peekFolder = QDir(m_env->root()).filePath("peek");
    // Takes the stored files out, so uncheckedBackupOf can pack them again without checks.
    QVERIFY(peek.Restore(file, peekFolder, NoProgress()));
    const QString other = QDir(backupFolder()).filePath("其它程序的备份文件");
    WriteTestFile(other, uncheckedBackupOf(peekFolder));
    QCOMPARE(runCommand({"verify", other}, &out), 0);
    // The seven chunks are the 100000-byte template: six of 16384 and one of 1696.
    QVERIFY2(out.contains("备份文件没有校验值(较早的程序或其它程序写的备份),这些部分不能检查：文件头、文件名、文件日期、"
                          "200700000099的7个数据块、kxarchive.sqlite的"),
             qPrintable(out));
    QVERIFY2(out.contains("备份文件可以恢复:" + other), qPrintable(out));
    QCOMPARE(runCommand({"restore", other}, &out), 0);
    QVERIFY2(out.contains("备份文件没有校验值") && out.contains("备份的数据库文件已成功恢复"), qPrintable(out));
    QVERIFY(Engine::Connect(DataPath));
    // 20 rows: the 5 added before the damaged restore are gone again.
    QCOMPARE(archiveCount(), 20);
}

void TestMaintenance::failedSwapBringsNothingIn()
{
    // The backup holds 3 rows and both files. The live data then gets 4 more rows (7), a changed
    // template and no report file.
    m_env->addArchives(1, 3);
    const QDir data(DataPath);
    WriteTestFile(data.filePath("200700000007"), "the backup's template");
    WriteTestFile(data.filePath("报表模板一.Rpt"), "the backup's report");
    const QString file = makeBackup();
    QVERIFY(!file.isEmpty());
    m_env->addArchives(10, 4);
    WriteTestFile(data.filePath("200700000007"), "the live template");
    QVERIFY(QFile::remove(data.filePath("报表模板一.Rpt")));
    Engine::Disconnect();
    // The old database's journal cannot be cleared away, so the database cannot be swapped.
    const QString blocker = Engine::DatabaseFile(DataPath) + "-wal";
    // A folder with a file in it under the journal's name cannot be deleted as a file, so the swap
    // fails.
    QVERIFY(QDir().mkpath(blocker));
    WriteTestFile(QDir(blocker).filePath("x"), "x");
    const QMap<QString, QByteArray> before = folderState(DataPath);

    QString error;
    QVERIFY(!BackupLogic::RestoreDatabase(file, NoProgress(), &error));
    QVERIFY2(error.startsWith("不能删除文件:"), qPrintable(error));
    // Nothing from the backup is brought in: the report stays absent and the template stays live.
    QCOMPARE(folderState(DataPath), before);
    // The blocker has to go before the database can open again; all 7 live rows remain.
    QVERIFY(QDir(blocker).removeRecursively());
    QVERIFY(Engine::Connect(DataPath));
    QCOMPARE(archiveCount(), 7);
}

void TestMaintenance::oneJobBetweenProgramAndCommandLine()
{
    m_env->addArchives(1, 5);
    const QString file = makeBackup();
    QVERIFY(!file.isEmpty());
    QString out;
    {
        // The program backs up (this test holds its lock): the command line waits its turn.
        const TMaintenanceJob job(MaintenanceJob::Backup);
        QVERIFY(job.Acquired());
        for (const QStringList &arguments : {QStringList{"backup", backupFolder()}, {"restore", file}, {"verify", file}}) {
            QCOMPARE(runCommand(arguments, &out), 1);
            QVERIFY2(out.contains("正在进行数据备份,请等它完成后再操作"), qPrintable(arguments.join(' ') + ": " + out));
        }
        // A second job in the same process is refused with the same text.
        const TMaintenanceJob second(MaintenanceJob::Restore);
        QVERIFY(!second.Acquired());
        QCOMPARE(second.Refusal(), QString("正在进行数据备份,请等它完成后再操作"));
    }
    {
        // The command line backs up (another process holds the lock): the program's commands wait.
        std::unique_ptr<QProcess> child = holdJobElsewhere(MaintenanceJob::CommandBackup);
        QCOMPARE(TMaintenanceJob::Running(), QString("命令行的数据备份"));
        QCOMPARE(TMaintenanceJob::RunningHere(), QString());
        m_env->ui.clear();
        QVERIFY(!BackupCommands::RunBackup(BackupCommands::TBackupStart::Menu));
        QVERIFY(!BackupCommands::RunRestore());
        // The menu backup and the restore both refuse, one message each, and no row changes.
        QCOMPARE(m_env->ui.texts(), QStringList(2, "正在进行命令行的数据备份,请等它完成后再操作"));
        QCOMPARE(archiveCount(), 5);
        child->kill();
        child->waitForFinished();
    }
    // However the job ended, the way is free again.
    QCOMPARE(TMaintenanceJob::Running(), QString());
    QCOMPARE(runCommand({"verify", file}, &out), 0);
}

void TestMaintenance::childHoldsAJob()
{
    // Skipped in an ordinary run. The environment value is set only by holdJobElsewhere.
    const QString held = qEnvironmentVariable(kHoldJob);
    if (held.isEmpty())
        QSKIP("runs in the child process only");
    // The lock is taken under the parent's AppPath so that both processes contend for it.
    AppPath = held.section('\n', 0, 0);
    const TMaintenanceJob job(held.section('\n', 1));
    // "held" is printed only after the lock is taken. The job stays in scope during the sleep, so
    // the lock lasts until the process is killed.
    QVERIFY(job.Acquired());
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    QThread::sleep(120); // until the test kills it
}

void TestMaintenance::leftoversOfKilledWorkGo_data()
{
    // inData picks the data folder or the backup folder. removed says whether cleanup must delete
    // the entry.
    QTest::addColumn<bool>("inData");
    QTest::addColumn<QString>("name"); // ending in XXXXXX: a folder made as the program makes it
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("removed");
    QTest::newRow("restore staging") << true << ".kxrestore-XXXXXX" << true << true;
    QTest::newRow("rebuild") << true << "KXArchive.sqlite.rebuild" << false << true;
    QTest::newRow("rebuild journal") << true << "KXArchive.sqlite.rebuild-journal" << false << true;
    QTest::newRow("snapshot") << false << ".kxsnapshot-XXXXXX" << true << true;
    QTest::newRow("verify scratch") << false << ".kxverify-XXXXXX" << true << true;
    QTest::newRow("repair copy on its way") << false << ".kxrepair-XXXXXX" << true << true;
    // Only the exact name a backup writer makes, ending in .partial, counts as unfinished.
    QTest::newRow("unfinished backup") << false << "甲单位zuze单机版2024-01-02 10.30备份文件.partial" << false << true;
    QTest::newRow("unfinished volume") << false << "甲单位zuze单机版2024-01-02 10.30备份文件.001.partial" << false << true;
    QTest::newRow("unfinished volume of an older writer") << false << "甲单位zuze单机版2024-01-02 10.001.partial" << false
                                                          << true;
    // Names the program does not make stay, whatever they look like.
    QTest::newRow("other staging name") << true << ".kxrestore-keep" << true << false;
    QTest::newRow("without the dot") << true << "kxrestore-AbCdEf" << true << false;
    QTest::newRow("other rebuild") << true << "报表.rebuild" << false << false;
    // A file rather than a folder, so it stays even though its name fits.
    QTest::newRow("a file named like a snapshot") << false << ".kxsnapshot-AbCdEf" << false << false;
    QTest::newRow("longer tail") << false << ".kxsnapshot-AbCdEfG" << true << false;
    QTest::newRow("finished backup") << false << "甲单位zuze单机版2024-01-02 10.30备份文件" << false << false;
    QTest::newRow("other partial") << false << "报表.partial" << false << false;
    QTest::newRow("partial of another name") << false << "甲单位zuze单机版2024-01-02 10.30备份文件.partial.txt" << false
                                             << false;
}

// Points the setting at the backup folder, where the rows with inData false create their entries.
void TestMaintenance::leftoversOfKilledWorkGo()
{
    QFETCH(bool, inData);
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, removed);
    WriteSetting("KXBArchivesData", backupFolder() + '/');
    // Removed at the next start, and by the next run of the command line.
    for (const char *by : {"start", "next run"}) {
        const QDir where(inData ? DataPath : backupFolder());
        QString path = where.filePath(name);
        if (name.endsWith("XXXXXX")) {
            // QTemporaryDir replaces the trailing XXXXXX with random characters, as the program
            // does. Auto-removal is off so the folder is left for cleanup, and a file is put
            // inside so it is not empty.
            QTemporaryDir made(path);
            made.setAutoRemove(false);
            path = made.path();
            WriteTestFile(QDir(path).filePath("KXArchive.sqlite"), "a copy");
        } else if (folder) {
            QVERIFY(where.mkpath(name));
        } else {
            WriteTestFile(path, "left behind");
        }
        if (qstrcmp(by, "start") == 0) {
            const TMaintenanceJob job(MaintenanceJob::CleanUp);
            QVERIFY(job.Acquired());
            Leftovers::RemoveAll();
        } else {
            Engine::Disconnect();
            QString out;
            QCOMPARE(runCommand({"backup", backupFolder()}, &out), 0);
            QVERIFY(Engine::Connect(DataPath));
        }
        // The entry must exist exactly when the row says it should stay.
        QVERIFY2(QFileInfo::exists(path) != removed, qPrintable(by + QString(": ") + path));
        // Entries that stay are removed by the test so the second round starts clean.
        if (!removed)
            QVERIFY(folder ? QDir(path).removeRecursively() : QFile::remove(path));
    }
}

void TestMaintenance::safetyCopyTakesItsNameWhenComplete()
{
    // 20000 rows make the copy take long enough to watch.
    m_env->addArchives(1, 20000);
    const QString name = RepairLogic::SafetyCopyName(backupFolder() + '/', QDateTime(QDate(2024, 1, 2), QTime(10, 30)));
    const QString copied = QDir(name).filePath("KXArchive.sqlite");
    const qint64 size = QFileInfo(Engine::DatabaseFile(DataPath)).size();
    // A folder of the copy's name that does not hold the whole database would look finished.
    std::atomic<bool> copying{true};
    std::atomic<bool> sawUnfinished{false};
    // Polls while the copy runs: if the folder's name exists before its database file has full
    // size, the copy would look finished too early.
    std::thread watcher([&] {
        while (copying)
            if (QFileInfo::exists(name) && QFileInfo(copied).size() != size)
                sawUnfinished = true;
    });
    const bool done = RepairLogic::SafetyCopy(name);
    copying = false;
    watcher.join();
    QVERIFY(done);
    QVERIFY(!sawUnfinished);
    QCOMPARE(QFileInfo(copied).size(), size);
    // Only the finished folder is left; no scratch entry remains.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(name).fileName()});
    // A second copy under the same name leaves the first as it was.
    QVERIFY(!RepairLogic::SafetyCopy(name));
    QCOMPARE(QFileInfo(copied).size(), size);
}

// Runs every slot in declaration order. The child started by holdJobElsewhere gets
// "childHoldsAJob" and runs only that slot.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
