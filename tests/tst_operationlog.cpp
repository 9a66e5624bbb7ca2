// The operations log: one entry per change with its old and new values, written with the change
// or not at all, and a hash chain that names the first entry changed, removed or inserted behind
// the program's back. Runs on both engines; the tampering goes through sqlite3 on the embedded
// engine and through a plain connection on the server.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/MigrationUnit.h"
#include "data/SchemaUnit.h"
#include "data/OperationLogUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "maintenance/BackupLogic.h"
#include "maintenance/RepairLogic.h"
#include "records/ArchiveCascadeLogic.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <QtEndian>
#include <functional>
#include <memory>

namespace {

QString Cell(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

qint64 Entries() { return Cell("SELECT COUNT(*) FROM SYS_OPERATION_LOG_TABLE").toLongLong(); }

// The columns of the newest log entry that the tests compare field by field.
struct LastEntry {
    QString action, table, key, archiveId, archiveName, changes;
};

// Sorting by LOG_SEQ descending and reading one row gives the newest entry. If the query fails or
// the log is empty, every field comes back empty.
LastEntry Last()
{
    QSqlQuery q(Engine::Database());
    if (!q.exec("SELECT LOG_ACTION, TABLE_NAME, RECORD_KEY, ARCHIVE_ID, ARCHIVE_NAME, LOG_CHANGES "
                "FROM SYS_OPERATION_LOG_TABLE ORDER BY LOG_SEQ DESC")
        || !q.next())
        return {};
    // A SQL NULL becomes a null QString, which QString compares equal to the empty expectations
    // such as "" for an entry with no archive.
    auto text = [&q](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
    return {text(0), text(1), text(2), text(3), text(4), text(5)};
}

bool Exec(const QString &sql) { return ExecSQL(kDatabaseName, sql); }

// Declaring the data set as a writer of the master table keyed by ARCHIVE_RECORD_ID sends
// EditRecord, AppendRecord and SaveRecord through the program's own save path, as a window would.
// The order by ID keeps A00000001 as the first row that EditRecord works on.
std::unique_ptr<TKXQuery> ArchiveQuery()
{
    auto q = std::make_unique<TKXQuery>();
    q->SetDatabaseName(kDatabaseName);
    QuerySetup::WritesTable(*q, "KX_ARCHIVE_MASTER_TABLE", {"ARCHIVE_RECORD_ID"});
    q->SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID");
    return q;
}

// Changes the log outside the program: its guard triggers dropped first, as someone would.
void Tamper(const TestEnv &env, const QString &sql)
{
    // On the server the triggers are dropped and the statement is run on the test's own live
    // connection.
    if (TestEnv::OnServer()) {
        QSqlQuery q(Engine::Database());
        QVERIFY(q.exec("DROP TRIGGER IF EXISTS KXLOG_KEEP_U ON SYS_OPERATION_LOG_TABLE"));
        QVERIFY(q.exec("DROP TRIGGER IF EXISTS KXLOG_KEEP_D ON SYS_OPERATION_LOG_TABLE"));
        QVERIFY2(q.exec(sql), qPrintable(sql));
        return;
    }
    // The connection is closed first so that the separate sqlite3 process can write the file, and
    // it is reopened afterwards so that Verify reads what sqlite3 left.
    Engine::Disconnect();
    QProcess p;
    // Dropping the guard triggers and running the statement in one sqlite3 call means the triggers
    // are gone before the statement touches the log.
    p.start("sqlite3", {Engine::DatabaseFile(env.dataPath()),
                        "DROP TRIGGER IF EXISTS KXLOG_KEEP_U; DROP TRIGGER IF EXISTS KXLOG_KEEP_D; " + sql});
    QVERIFY(p.waitForFinished(30000));
    // A non-zero exit fails the test with sqlite3's own error text.
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QVERIFY(Engine::Connect(env.dataPath()));
}

// The entry hash computed from the documented layout, apart from the program's code.
QString IndependentHash(const QStringList &fields)
{
    // Each field is fed to SHA-256 as a 4-byte big-endian byte count followed by its UTF-8 bytes.
    // The prefix keeps field boundaries: "ab","c" hashes 00000002 'a' 'b' 00000001 'c', while
    // "a","bc" hashes 00000001 'a' 00000002 'b' 'c'.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &f : fields) {
        // The count is of UTF-8 bytes, not characters, so "张三" is prefixed with 6, not 2.
        const QByteArray bytes = f.toUtf8();
        char length[4];
        qToBigEndian<quint32>(quint32(bytes.size()), length);
        h.addData(QByteArrayView(length, 4));
        h.addData(bytes);
    }
    // toHex gives lowercase ASCII hex, which is what the stored ENTRY_HASH column is compared
    // against.
    return QString::fromLatin1(h.result().toHex());
}

} // namespace

class TestOperationLog : public QObject {
    Q_OBJECT
private slots:
    void eachActionWritesOneEntry();
    void failedChangeLeavesNoEntry();
    void entryHashFollowsTheLayout();
    void tamperingIsNamed_data();
    void tamperingIsNamed();
    void logCannotBeChangedByStatements();
    void commandLineNamesTheEntry();
    void chainSurvivesBackupRestoreAndRepair();
    void chainSurvivesMigration();
};

void TestOperationLog::eachActionWritesOneEntry()
{
    TestEnv env;
    // The two archives and the detail row inserted next make up the three entries checked before
    // any action runs.
    env.addArchives(1, 2);
    Exec("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID) "
         "VALUES('A00000001', 'D1', '明细1')");
    // The user name is set after the fixture rows are written, so those three entries carry
    // another name. The check at the end counts exactly three entries whose name is not "张三".
    UserName = QStringLiteral("张三");
    const qint64 before = Entries();
    QCOMPARE(before, qint64(3)); // the fixture's rows are logged too
    auto archives = ArchiveQuery();
    QVERIFY(archives->OpenQuery());

    // what labels failures and also picks the two-entry cases below; run reports success; expected
    // is the newest entry the action must leave.
    struct Action {
        const char *what;
        std::function<bool()> run;
        LastEntry expected;
    };
    // The fixture's name for archive 1: "档案名称1 " followed by 40 '文'. It is the old value in the
    // first action's change text.
    const QString name1 = QStringLiteral("档案名称1 ") + QString(40, QChar(u'文'));
    // The order matters. The first action's rename to 新名称 is the archive name expected on the
    // detail, lending and picture entries. The archive A9 appended second is the one deleted near
    // the end.
    const QList<Action> actions{
        {"archive edited in its window",
         [&] { return archives->EditRecord() && archives->SetFieldText("ARCHIVE_NAME", "新名称") && archives->SaveRecord(); },
         {"修改", "KX_ARCHIVE_MASTER_TABLE", "A00000001", "编号1", "新名称", "ARCHIVE_NAME: " + name1 + " → 新名称\n"}},
        {"archive added in its window",
         [&] {
             // An insertion's expected changes are "", which any logged text starts with, so only
             // the header fields are really checked here.
             return archives->AppendRecord() && archives->SetFieldText("ARCHIVE_RECORD_ID", "A9")
                    && archives->SetFieldText("ARCHIVE_ID", "编号9") && archives->SetFieldText("ARCHIVE_NAME", "第九")
                    && archives->SaveRecord();
         },
         {"增加", "KX_ARCHIVE_MASTER_TABLE", "A9", "编号9", "第九", ""}},
        {"item edited",
         [] { return Exec("UPDATE KX_ARCHIVE_DETAIL_TABLE SET DETAIL_ARCHIVE_NAME = '明细名' WHERE DETAIL_RECORD_ID = 'D1'"); },
         {"修改", "KX_ARCHIVE_DETAIL_TABLE", "D1", "编号1", "新名称", "DETAIL_ARCHIVE_NAME:  → 明细名\n"}},
        {"lending added",
         [] { return Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME) VALUES('L1', 'A00000001', '李四')"); },
         {"增加", "KX_ARCHIVE_LEND_TABLE", "L1/A00000001", "编号1", "新名称", ""}},
        {"picture of an item added",
         [] { return Exec("INSERT INTO KX_DARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID, DETAIL_RECORD_ID) VALUES('P1', 'D1')"); },
         {"增加", "KX_DARCHIVE_MASTER_PICTURE_TABLE", "P1", "编号1", "新名称", ""}},
        {"category renamed",
         [] {
             // The category row is inserted and then renamed, giving two entries; the newest one
             // is the rename.
             return Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME) VALUES('001', '文书')")
                    && Exec("UPDATE KX_ARCHIVE_TYPE_TABLE SET ARCHIVE_TYPE_NAME = '文书档案' WHERE ARCHIVE_TYPE_ID = '001'");
         },
         {"修改", "KX_ARCHIVE_TYPE_TABLE", "001", "", "", "ARCHIVE_TYPE_NAME: 文书 → 文书档案\n"}},
        {"numbering switched",
         [] {
             // Switching numbering is expected to log an insertion into SYS_ID_TABLE keyed by the
             // setting's name.
             SaveSetting("档案编号", "是");
             return true;
         },
         {"增加", "SYS_ID_TABLE", "档案编号", "", "", ""}},
        {"password changed: no hash in the log",
         [&] {
             // Adding the user logs its own insertion before the password update, so this action
             // also leaves two entries.
             env.addUser("U1", "王五", "old");
             return Exec("UPDATE SYS_USER_TABLE SET USE_PASSWORD = 'x' WHERE USE_ID = 'U1'");
         },
         {"修改", "SYS_USER_TABLE", "U1", "", "", "USE_PASSWORD: (已修改)\n"}},
        {"archive moved to another category",
         [] { return ArchiveCascade::MoveArchives({"A00000002"}, "002", NoProgress()); },
         {"修改", "KX_ARCHIVE_MASTER_TABLE", "A00000002", "编号2", QStringLiteral("档案名称2 ") + QString(40, QChar(u'文')),
          "ARCHIVE_TYPE_ID: 001 → 002\n"}},
        {"archive deleted: what it held",
         [] { return ArchiveCascade::DeleteArchives({"A9"}, NoProgress()); },
         {"删除", "KX_ARCHIVE_MASTER_TABLE", "A9", "编号9", "第九", "ARCHIVE_RECORD_ID: A9\nARCHIVE_ID: 编号9\nARCHIVE_NAME: 第九\n"}},
        {"backup run",
         [] { return OperationLog::Note("备份", "备份到 x.bak"); },
         {"备份", "", "", "", "", "备份到 x.bak"}},
    };
    // Counting restarts from the current total, so each step is checked only for the entries it
    // adds.
    qint64 count = Entries();
    for (const Action &a : actions) {
        // Some actions need a row of their own first (the category, the user): counted from there.
        const bool ok = a.run();
        QVERIFY2(ok, a.what);
        const qint64 now = Entries();
        const LastEntry got = Last();
        // The two-entry cases are found by their label prefix; renaming either label would break
        // the count check.
        const bool twoStep = QByteArray(a.what).startsWith("category") || QByteArray(a.what).startsWith("password");
        QVERIFY2(now == count + (twoStep ? 2 : 1), a.what);
        count = now;
        QCOMPARE(got.action, a.expected.action);
        QCOMPARE(got.table, a.expected.table);
        QCOMPARE(got.key, a.expected.key);
        QCOMPARE(got.archiveId, a.expected.archiveId);
        QCOMPARE(got.archiveName, a.expected.archiveName);
        // An empty expectation always passes through startsWith; contains lets a deletion's field
        // list match even if other text comes around it.
        QVERIFY2(got.changes.startsWith(a.expected.changes) || got.changes.contains(a.expected.changes),
                 qPrintable(QString(a.what) + ": " + got.changes));
    }
    QCOMPARE(Cell("SELECT COUNT(*) FROM SYS_OPERATION_LOG_TABLE WHERE USE_NAME <> '张三'"), QString("3"));
    // The password update must log only a marker, never text containing "$argon".
    QVERIFY(!Cell("SELECT LOG_CHANGES FROM SYS_OPERATION_LOG_TABLE WHERE TABLE_NAME = 'SYS_USER_TABLE'").contains("$argon"));
    const OperationLog::TVerifyResult verified = OperationLog::Verify(Engine::Database());
    QVERIFY2(verified.whole, qPrintable(verified.message));
    QCOMPARE(verified.entries, Entries());
    // Every entry must be sealed into the chain, none left waiting, and Verify must count the same
    // rows as the table holds.
    QCOMPARE(verified.unsealed, qint64(0));
}

// A change that does not happen leaves no entry, and no noted row waits for a later commit.
void TestOperationLog::failedChangeLeavesNoEntry()
{
    TestEnv env;
    env.addArchives(1, 1);
    const qint64 before = Entries();
    auto archives = ArchiveQuery();
    QVERIFY(archives->OpenQuery());
    // A refusal named NO_NAMES on updates of the master table makes the window's save fail. It is
    // removed right after so that the next step can run.
    QVERIFY(RefuseChanges("NO_NAMES", "UPDATE", "KX_ARCHIVE_MASTER_TABLE"));
    QVERIFY(archives->EditRecord() && archives->SetFieldText("ARCHIVE_NAME", "改不了"));
    QVERIFY(!archives->SaveRecord());
    QVERIFY(AllowChanges("NO_NAMES", "KX_ARCHIVE_MASTER_TABLE"));
    {
        // The transaction goes out of scope without commit. The deletion succeeds inside it, and
        // it is rolled back together with any log rows it caused.
        Engine::TTransaction abandoned;
        QVERIFY(Exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE"));
    }
    QCOMPARE(Entries(), before);
    // Nothing may stay in the pending table either, where it could be sealed by a later commit.
    QCOMPARE(Cell("SELECT COUNT(*) FROM SYS_OPERATION_LOG_PENDING_TABLE"), QString("0"));
    QVERIFY(OperationLog::Verify(Engine::Database()).whole);
}

void TestOperationLog::entryHashFollowsTheLayout()
{
    TestEnv env;
    env.addArchives(1, 2);
    QSqlQuery q(Engine::Database());
    // The first twelve columns, in this order, are the hash input; the thirteenth is the stored
    // hash.
    QVERIFY(q.exec("SELECT LOG_SEQ, LOG_TIME, USE_NAME, PC_NAME, LOG_ACTION, TABLE_NAME, RECORD_KEY, ARCHIVE_RECORD_ID, "
                   "ARCHIVE_ID, ARCHIVE_NAME, LOG_CHANGES, PREV_HASH, ENTRY_HASH FROM SYS_OPERATION_LOG_TABLE ORDER BY LOG_SEQ"));
    QString prev;
    int rows = 0;
    while (q.next()) {
        QStringList fields;
        // NULL columns enter the hash as empty strings.
        for (int i = 0; i < 12; ++i)
            fields << (q.value(i).isNull() ? QString() : q.value(i).toString());
        // Each PREV_HASH must equal the previous row's ENTRY_HASH. For the first row, prev is
        // still a null QString, which compares equal to an empty column.
        QCOMPARE(fields.at(11), prev);
        QCOMPARE(q.value(12).toString(), IndependentHash(fields));
        // PC_NAME is expected to be this machine's host name.
        QCOMPARE(fields.at(3), QSysInfo::machineHostName());
        prev = q.value(12).toString();
        ++rows;
    }
    QCOMPARE(rows, 2);
    // The head table's LAST_HASH must equal the newest entry's hash.
    QCOMPARE(Cell("SELECT LAST_HASH FROM SYS_OPERATION_LOG_HEAD_TABLE"), prev);
}

void TestOperationLog::tamperingIsNamed_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("firstBad");
    QTest::addColumn<QString>("said");
    // Editing any field of entry 3 breaks its hash, and Verify names entry 3 as changed.
    QTest::newRow("entry edited") << "UPDATE SYS_OPERATION_LOG_TABLE SET ARCHIVE_NAME = '别的' WHERE LOG_SEQ = 3"
                                  << qint64(3) << "被修改了";
    QTest::newRow("entry removed") << "DELETE FROM SYS_OPERATION_LOG_TABLE WHERE LOG_SEQ = 2" << qint64(2) << "被删除了";
    QTest::newRow("first entry removed") << "DELETE FROM SYS_OPERATION_LOG_TABLE WHERE LOG_SEQ = 1" << qint64(1)
                                         << "被删除了";
    // After entry 5 is removed, entries 1 to 4 still link one to the next, yet the expected first
    // bad entry is 5, reported as removed.
    QTest::newRow("last entry removed") << "DELETE FROM SYS_OPERATION_LOG_TABLE WHERE LOG_SEQ = 5" << qint64(5)
                                        << "被删除了";
    // The copy of entry 5 takes entry 5's ENTRY_HASH as its PREV_HASH, so the link holds. Its own
    // ENTRY_HASH is also entry 5's, which does not match its fields, so entry 6 is named as
    // changed.
    QTest::newRow("entry inserted at the end")
        << "INSERT INTO SYS_OPERATION_LOG_TABLE(LOG_SEQ, LOG_TIME, USE_NAME, LOG_ACTION, PREV_HASH, ENTRY_HASH) "
           "SELECT 6, LOG_TIME, USE_NAME, LOG_ACTION, ENTRY_HASH, ENTRY_HASH FROM SYS_OPERATION_LOG_TABLE WHERE LOG_SEQ = 5"
        << qint64(6) << "被修改了";
    // Entries 3, 4 and 5 become 13, 14 and 15. The gap starting at 3 is named as a removal.
    QTest::newRow("entries renumbered") << "UPDATE SYS_OPERATION_LOG_TABLE SET LOG_SEQ = LOG_SEQ + 10 WHERE LOG_SEQ >= 3"
                                         << qint64(3) << "被删除了";
}

void TestOperationLog::tamperingIsNamed()
{
    QFETCH(QString, sql);
    QFETCH(qint64, firstBad);
    QFETCH(QString, said);
    TestEnv env;
    // Five archives give the five entries, numbered 1 to 5, that the data rows refer to.
    env.addArchives(1, 5);
    QCOMPARE(Entries(), qint64(5));
    // The chain is checked as whole before tampering, so the failure after it comes from the
    // tampering alone.
    QVERIFY(OperationLog::Verify(Engine::Database()).whole);
    Tamper(env, sql);
    const OperationLog::TVerifyResult r = OperationLog::Verify(Engine::Database());
    QVERIFY(!r.whole);
    QCOMPARE(r.firstBad, firstBad);
    QVERIFY2(r.message.contains(said), qPrintable(r.message));
}

// No statement of the program (a deletion of outdated data, a window) changes the log.
void TestOperationLog::logCannotBeChangedByStatements()
{
    TestEnv env;
    env.addArchives(1, 2);
    // Through the program's connection the guard triggers refuse both statements, and the two
    // fixture entries stay in place.
    QVERIFY(!Exec("DELETE FROM SYS_OPERATION_LOG_TABLE"));
    QVERIFY(!Exec("UPDATE SYS_OPERATION_LOG_TABLE SET USE_NAME = 'x'"));
    QCOMPARE(Entries(), qint64(2));
    QVERIFY(OperationLog::Verify(Engine::Database()).whole);
}

// kxarchive audit verify: 0 and the count when whole, 1 naming the entry otherwise.
void TestOperationLog::commandLineNamesTheEntry()
{
    TestEnv env;
    env.addArchives(1, 4);
    // Runs the built program with "audit verify", waiting up to 60 s, and keeps both output
    // streams. It returns the exit code, or -1 if the process did not exit normally.
    auto run = [](QString *said) {
        QProcess p;
        p.start(QStringLiteral(KX_PROGRAM), {"audit", "verify"});
        p.waitForFinished(60000);
        *said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString said;
    // The test's own connection is closed while the separate process reads the database.
    Engine::Disconnect();
    QCOMPARE(run(&said), 0);
    QVERIFY2(said.contains("操作日志完整,共 4 条"), qPrintable(said));
    // The connection is reopened because Tamper works through it on the server and disconnects it
    // on the embedded engine.
    QVERIFY(Engine::Connect(env.dataPath()));
    // Changing entry 2's user name breaks that entry's hash, so exit code 1 is expected with entry
    // 2 named.
    Tamper(env, "UPDATE SYS_OPERATION_LOG_TABLE SET USE_NAME = '别人' WHERE LOG_SEQ = 2");
    Engine::Disconnect();
    QCOMPARE(run(&said), 1);
    QVERIFY2(said.contains("操作日志第 2 条被修改了"), qPrintable(said));
    QProcess wrong;
    wrong.start(QStringLiteral(KX_PROGRAM), {"audit", "check"});
    wrong.waitForFinished(60000);
    // An unknown subcommand such as "check" is expected to end with exit code 2.
    QCOMPARE(wrong.exitCode(), 2);
}

// The log is in the database file: a backup carries it, a restore brings it back with an entry
// of its own, a repair keeps it whole.
void TestOperationLog::chainSurvivesBackupRestoreAndRepair()
{
    EMBEDDED_ONLY("backup, restore and repair work on the embedded database file");
    TestEnv env;
    // 3000 archives give the backup, restore and repair a file of some size.
    env.addArchives(1, 3000);
    const QString folder = QDir(env.root()).filePath("backups");
    QVERIFY(QDir().mkpath(folder));
    // The backup file's name holds non-ASCII characters.
    const QString file = QDir(folder).filePath("b备份文件");
    QVERIFY(BackupLogic::BackupDatabase(file, 0, NoProgress()).ok);
    // Counted after the backup, so the total includes the backup's own entry, checked on the next
    // line.
    const qint64 atBackup = Entries();
    QCOMPARE(Last().action, QString("备份"));
    // Two archives added after the backup are lost by the restore, along with their entries. The
    // total therefore comes back as the backup's count plus one entry for the restore.
    env.addArchives(5000, 2);
    Engine::Disconnect();
    QString error;
    QVERIFY2(BackupLogic::RestoreDatabase(file, NoProgress(), &error), qPrintable(error));
    QVERIFY(Engine::Connect(env.dataPath()));
    QCOMPARE(Entries(), atBackup + 1);
    QCOMPARE(Last().action, QString("恢复"));
    QVERIFY(OperationLog::Verify(Engine::Database()).whole);

    // Damaging a page of this index gives the repair something to rebuild. The repair then adds
    // one more entry, checked as "修复".
    env.damagePage("IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_TYPE_ID", 2);
    const RepairLogic::TRepairOutcome repaired = RepairLogic::RepairTables("/备份/修复前", NoProgress());
    QVERIFY(repaired.error.isEmpty());
    QCOMPARE(Entries(), atBackup + 2);
    QCOMPARE(Last().action, QString("修复"));
    const OperationLog::TVerifyResult r = OperationLog::Verify(Engine::Database());
    QVERIFY2(r.whole, qPrintable(r.message));
}

// The copy to the server brings the log as it is, adds no entry for the rows it copies, and the
// server goes on with the chain.
void TestOperationLog::chainSurvivesMigration()
{
    if (!TestEnv::OnServer())
        QSKIP("server only: the migration copies the embedded database to a server");
    TestEnv env;
    const QString file = env.root() + "/source.sqlite";
    // A separate named connection to a new embedded file serves as the migration's source.
    QVERIFY(Engine::OpenConnection("migrate_source", file));
    QSqlDatabase source = Engine::Connection("migrate_source");
    QVERIFY(Schema::Create(source));
    {
        Engine::TTransaction work(source);
        QSqlQuery q(source);
        // Two insertions and one update in one committed transaction give the three entries
        // checked after the copy.
        QVERIFY(q.exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID, ARCHIVE_ID) VALUES('A1', '编号1'), ('A2', '编号2')"));
        QVERIFY(q.exec("UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '名' WHERE ARCHIVE_RECORD_ID = 'A1'"));
        QVERIFY(work.commit());
    }
    QVERIFY(OperationLog::Verify(source).whole);
    QString error;
    QVERIFY2(Engine::OpenServerConnection("migrate_target", env.createServerDatabase(false), &error), qPrintable(error));
    QSqlDatabase target = Engine::Connection("migrate_target");
    // The progress callback ignores its messages.
    const Migration::TResult copied = Migration::Copy(source, target, [](const QString &) {});
    QVERIFY2(copied.ok, qPrintable(copied.error));
    OperationLog::TVerifyResult r = OperationLog::Verify(target);
    QVERIFY2(r.whole, qPrintable(r.message));
    // Still three entries after the copy, so copying rows logs nothing of its own.
    QCOMPARE(r.entries, qint64(3));
    {
        Engine::TTransaction more(target);
        QSqlQuery q(target);
        // A deletion on the server adds a fourth entry, which must extend the copied chain.
        QVERIFY(q.exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A2'"));
        QVERIFY(more.commit());
    }
    r = OperationLog::Verify(target);
    QVERIFY2(r.whole, qPrintable(r.message));
    QCOMPARE(r.entries, qint64(4));
    // The local handles are dropped before the named connections are removed, so no copy of them
    // is still held at that point.
    source = target = QSqlDatabase();
    Engine::RemoveConnection("migrate_source");
    Engine::RemoveConnection("migrate_target");
}

QTEST_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
