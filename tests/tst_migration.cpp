// Moving an archive between the embedded engine and a server database: the round trip keeps every
// table equal, a target that holds tables is refused, and the command line's exit codes. The copy
// needs both engines, so most of it runs in the suite's server pass.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/MigrationUnit.h"
#include "data/PasswordUnit.h"
#include "data/SchemaUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace {

// An archive with something in every kind of column and table the program keeps.
void FillArchive(QSqlDatabase db)
{
    // The statements cover doubled quotes, backslashes, a percent sign, a leap day, NULL next to
    // an empty string, a character outside the basic plane, a negative number and a multi-row
    // insert; the last two change and remove rows instead of adding them, so the copy must carry
    // those changes too.
    QSqlQuery q(db);
    const QStringList statements{
        "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','某某档案馆')",
        "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ORDER_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) VALUES('001',1,'文书','G001')",
        "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,DATE_FIELD1,"
        "NUMBER_FIELD1,NUMBER_FIELD2,TEXT_NOTE,CREATE_DATE) VALUES('A1','001','2024000001','会议纪要 it''s \\\\ 100%',"
        "'2024-02-29',12.5,NULL,'',NULL)",
        "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,NUMBER_FIELD1) "
        "VALUES('A2','001',NULL,'𠀀 extended',-3)",
        "INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID,DETAIL_ARCHIVE_NAME) "
        "VALUES('A1','C1','0001','明细')",
        "INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME,LEND_DATE,RETURN_LIMIT_DATE) "
        "VALUES('202400000001','A1','张三','2024-03-01','2024-04-01')",
        "INSERT INTO SYS_ID_TABLE(NAME_ID,AUTO_ID) VALUES('档案编号','是'),('分类编号','2')",
        "INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,ADD_RIGHT,BROWSE_RIGHT) VALUES('A01',1,2,'是','是')",
        "INSERT INTO KX_TEXT_FIELD1_TABLE(ARCHIVE_TYPE_ID,TEXT_FIELD1) VALUES('001','秘密')",
        "UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = '卷内文件查询管理' WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3",
        "DELETE FROM SYS_COMPOSE_TABLE WHERE COMPOSE_ID = 2",
    };
    // A failing statement stops the whole test process with the SQL in the message, so the digests
    // are never taken over a partly filled archive.
    for (const QString &sql : statements) {
        if (!q.exec(sql))
            qFatal("fill: %s", qPrintable(sql));
    }
    // The password hash goes in as a bound value. A failing QVERIFY here returns only from
    // FillArchive, and the calling test then goes on with the rest of the fill missing.
    q.prepare("INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME,USE_PASSWORD,SYS_USER,STOP_RIGHT) VALUES('A01','管理员',?,'是','有效')");
    q.addBindValue(HashPassword("pw"));
    QVERIFY(q.exec());
    q.prepare("INSERT INTO SYS_PRINT_DATA_TABLE(PRINT_ID,PRINT_TABLE) VALUES('P1',?)");
    // Converting i * 7 to char wraps modulo 256, and 7 shares no factor with 256, so each run of
    // 256 bytes holds every byte value once, including zero at i = 0 (i = 37 gives 259, stored as
    // 3). The 3000 bytes repeat that cycle about eleven times.
    QByteArray blob;
    for (int i = 0; i < 3000; ++i)
        blob.append(char(i * 7));
    q.addBindValue(blob);
    QVERIFY(q.exec());
}

// Every table's row count and content hash.
QList<Migration::TDigest> Digests(const QSqlDatabase &db)
{
    // The list follows the order of Schema::Tables(), so two lists compare table by table. A
    // digest that cannot be taken ends the process instead of returning a short list.
    QList<Migration::TDigest> all;
    for (const Schema::Table &t : Schema::Tables()) {
        Migration::TDigest d;
        QString error;
        if (!Migration::Digest(db, t, &d, &error))
            qFatal("digest: %s", qPrintable(error));
        all << d;
    }
    return all;
}

// Runs the built program as a separate process. Merging the channels puts error text into the same
// output the tests search. A run longer than 120000 ms returns -1, which differs from the exit
// codes 0, 1 and 2 the tests expect, and leaves output untouched.
int Run(const QStringList &arguments, QString *output = nullptr)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KX_PROGRAM), arguments);
    if (!program.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(program.readAll());
    return program.exitCode();
}

} // namespace

class TestMigration : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void wrongArguments_data();
    void wrongArguments();
    void digestIgnoresOrderAndEngine();
    void roundTripKeepsEveryTable();
    void nonEmptyTargetRefused();
    void commandMovesTheArchiveAndSwitches();
};

// Runs after each test function, so a connection name that a failed test left open can be opened
// again by the next one.
void TestMigration::cleanup()
{
    for (const char *name : {"mig_server", "mig_back", "mig_file"})
        Engine::RemoveConnection(QString::fromLatin1(name));
}

// Each row is a command line that must be rejected as wrong usage: a missing or doubled direction,
// an address that is not a server or names no database, an unknown option, a file where none
// belongs or none given, and --switch when coming from the server.
void TestMigration::wrongArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{"migrate"};
    QTest::newRow("no direction") << QStringList{"migrate", "postgresql://u@h:5432/db"};
    QTest::newRow("not a server address") << QStringList{"migrate", "--to", "/tmp/x.sqlite"};
    QTest::newRow("no database") << QStringList{"migrate", "--to", "postgresql://u@h:5432/"};
    QTest::newRow("unknown option") << QStringList{"migrate", "--to", "postgresql://u@h:5432/db", "--now"};
    QTest::newRow("from without file") << QStringList{"migrate", "--from", "postgresql://u@h:5432/db"};
    QTest::newRow("to with a file") << QStringList{"migrate", "--to", "postgresql://u@h:5432/db", "x.sqlite"};
    QTest::newRow("both directions") << QStringList{"migrate", "--to", "postgresql://u@h:5432/db", "--from",
                                                    "postgresql://u@h:5432/db", "x.sqlite"};
    QTest::newRow("switch from the server") << QStringList{"migrate", "--from", "postgresql://u@h:5432/db", "--switch",
                                                           "x.sqlite"};
}

// Exit code 2 with the usage text marks a bad command line. A migration that is tried and fails
// ends with 1 instead, as commandMovesTheArchiveAndSwitches checks.
void TestMigration::wrongArguments()
{
    QFETCH(QStringList, arguments);
    TestEnv env(false);
    QString output;
    QCOMPARE(Run(arguments, &output), 2);
    QVERIFY2(output.contains("kxarchive migrate"), qPrintable(output));
}

// The same rows in another order and through the other engine give the same digest; any change
// of a value does not.
void TestMigration::digestIgnoresOrderAndEngine()
{
    // The rows go in as b then a, are deleted, and go in again as a then b. Equal digests show
    // that row order does not count. Adding a trailing space to one name must change the digest,
    // so whitespace is not trimmed away.
    TestEnv env;
    const Schema::Table &users = *Schema::FindTable("SYS_USER_TABLE");
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME,CREATE_DATE) VALUES('b','乙',NULL),"
                                   "('a','甲','2024-01-02')"));
    Migration::TDigest first;
    QVERIFY(Migration::Digest(Engine::Database(), users, &first, nullptr));
    QCOMPARE(first.rows, 2);
    QVERIFY(ExecSQL(kDatabaseName, "DELETE FROM SYS_USER_TABLE"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME,CREATE_DATE) VALUES('a','甲','2024-01-02'),"
                                   "('b','乙',NULL)"));
    Migration::TDigest again;
    QVERIFY(Migration::Digest(Engine::Database(), users, &again, nullptr));
    QCOMPARE(again, first);
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_USER_TABLE SET USE_NAME = '乙 ' WHERE USE_ID = 'b'"));
    Migration::TDigest changed;
    QVERIFY(Migration::Digest(Engine::Database(), users, &changed, nullptr));
    QVERIFY(!(changed == first));
}

// Embedded → server → embedded: every table equal to the start, by rows and content.
void TestMigration::roundTripKeepsEveryTable()
{
    // The start and back files use the embedded engine and the middle hop uses the server, so the
    // test cannot run without both.
    if (!TestEnv::OnServer())
        QSKIP("needs the test server: the copy goes from one engine to the other");
    TestEnv env(false);
    const QString file = QDir(env.root()).filePath("start.sqlite");
    QVERIFY(Engine::OpenConnection("mig_file", file));
    QSqlDatabase start = QSqlDatabase::database("mig_file", false);
    QVERIFY(Schema::Create(start));
    FillArchive(start);
    // Taken once from the filled file and compared after each hop, so a loss on either hop shows.
    const QList<Migration::TDigest> before = Digests(start);

    QVERIFY(Engine::OpenServerConnection("mig_server", env.createServerDatabase(false)));
    QSqlDatabase server = QSqlDatabase::database("mig_server", false);
    QStringList lines;
    // The callback collects progress lines. The master table line must report the two rows that
    // FillArchive put there (A1 and A2).
    const Migration::TResult there = Migration::Copy(start, server, [&lines](const QString &l) { lines << l; });
    QVERIFY2(there.ok, qPrintable(there.error));
    QCOMPARE(there.tables.size(), Schema::Tables().size());
    QVERIFY(lines.contains("复制 KX_ARCHIVE_MASTER_TABLE: 2 行"));
    QCOMPARE(Digests(server), before);

    const QString back = QDir(env.root()).filePath("back.sqlite");
    QVERIFY(Engine::OpenConnection("mig_back", back));
    // Copies back into a new file and ignores progress.
    const Migration::TResult home = Migration::Copy(server, QSqlDatabase::database("mig_back", false), [](const QString &) {});
    QVERIFY2(home.ok, qPrintable(home.error));
    QCOMPARE(Digests(QSqlDatabase::database("mig_back", false)), before);
    // What the program reads back is what went in, to the byte.
    QSqlQuery q(QSqlDatabase::database("mig_back", false));
    // Digests compare whole tables; these reads check single values as text. The doubled quote
    // comes back as one quote, the backslashes come back as given, the date stays 2024-02-29 and
    // the number stays 12.5.
    QVERIFY(q.exec("SELECT ARCHIVE_NAME, DATE_FIELD1, NUMBER_FIELD1 FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("会议纪要 it's \\\\ 100%"));
    QCOMPARE(q.value(1).toString(), QString("2024-02-29"));
    QCOMPARE(q.value(2).toDouble(), 12.5);
}

// A target that holds tables is refused before anything is written to it.
void TestMigration::nonEmptyTargetRefused()
{
    // The source is the test's own archive. The target gets one table of its own with one row,
    // which is the count the error message must report.
    TestEnv env;
    const QString file = QDir(env.root()).filePath("other.sqlite");
    QVERIFY(Engine::OpenConnection("mig_file", file));
    QSqlDatabase target = QSqlDatabase::database("mig_file", false);
    QVERIFY(QSqlQuery(target).exec("CREATE TABLE SOMETHING (X INTEGER)"));
    QVERIFY(QSqlQuery(target).exec("INSERT INTO SOMETHING VALUES (7)"));
    const Migration::TResult result = Migration::Copy(Engine::Database(), target, [](const QString &) {});
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QString("目标数据库不是空的(已有 1 个表),不能迁移到这里"));
    // The target still lists only its own table, so no schema table was created before the
    // refusal.
    QCOMPARE(Engine::ListTables(target), QStringList{"SOMETHING"});
}

// The command as the user runs it: the archive moves to the server, the settings name the server,
// the file stays under another name (so a second run finds no archive to move); back again into a
// new file, which is never written over.
void TestMigration::commandMovesTheArchiveAndSwitches()
{
    if (!TestEnv::OnServer())
        QSKIP("needs the test server");
    TestEnv env(false);
    const QString dataPath = env.dataPath();
    // Builds and fills the embedded archive where the command will look for it. The connection is
    // then closed before the separate process runs.
    Engine::SetAliasPath(dataPath);
    Engine::ConfigureEmbedded();
    QVERIFY(Engine::Connect(dataPath));
    QVERIFY(Schema::Create(Engine::Database()));
    FillArchive(Engine::Database());
    const QList<Migration::TDigest> before = Digests(Engine::Database());
    Engine::Disconnect();

    const Engine::TServerAddress server = env.createServerDatabase(false);
    const QString url = server.Url();
    QString output;
    // --switch moves the archive and also changes the settings, which are read back below: the
    // edition is now the server and the server's database is the one just created.
    QCOMPARE(Run({"migrate", "--to", url, "--switch"}, &output), 0);
    QVERIFY2(output.contains("数据迁移成功,每个表的行数和内容都相同"), qPrintable(output));
    QVERIFY(output.contains("KX_ARCHIVE_MASTER_TABLE: 原有 2 行, 复制后 2 行, 内容相同"));
    QCOMPARE(Engine::ConfiguredEdition(), Engine::TEdition::Server);
    QCOMPARE(Engine::ConfiguredServer().database, server.database);
    // The original file name is gone, and exactly one renamed copy matching the pattern is left in
    // the data folder.
    QVERIFY(!QFileInfo::exists(Engine::DatabaseFile(dataPath)));
    QCOMPARE(QDir(dataPath).entryList({"KXArchive-已迁移到服务器-*.sqlite"}, QDir::Files).size(), 1);

    // With no local file left the command fails with 1, not 2: the arguments are valid, but there
    // is nothing to move.
    QCOMPARE(Run({"migrate", "--to", url}, &output), 1);
    QVERIFY2(output.contains("没有找到本机数据库"), qPrintable(output));

    const QString file = QDir(env.root()).filePath("back.sqlite");
    // Moving back needs a target file name. Its content must equal the digests taken before the
    // archive left the embedded engine.
    QCOMPARE(Run({"migrate", "--from", url, file}, &output), 0);
    QVERIFY(Engine::OpenConnection("mig_back", file));
    QCOMPARE(Digests(QSqlDatabase::database("mig_back", false)), before);
    Engine::RemoveConnection("mig_back");
    // The connection to the file was removed first. A second run into the same, now existing file
    // is refused with 1 instead of writing over it.
    QCOMPARE(Run({"migrate", "--from", url, file}, &output), 1);
    QVERIFY2(output.contains("目标文件已经存在"), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestMigration)
#include "tst_migration.moc"
