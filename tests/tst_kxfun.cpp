/*
 * Tests the shared helpers against a fresh TestEnv in each case: SQL value readers and what they
 * return on missing rows, bad text and errors; archive category code ranges and the category path;
 * text, money and rounding helpers; id-table and registry settings; the backup folder choice;
 * clean-up of temporary folders; and saving a file whole or not at all. Most cases check results
 * together with the messages that TestEnv's ui seam records, and they script the user's answers
 * and folder choices by queueing them on that seam before each call.
 */
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTest>
#include <cmath>
#include <csignal>
#include <functional>
#include <sys/resource.h>

class TestKXFun : public QObject {
    Q_OBJECT
private slots:
    void sqlValueHelpers();
    void sqlErrors();
    void typeCodes();
    void archiveTypePath();
    void textHelpers_data();
    void textHelpers();
    void formatRounded_data();
    void formatRounded();
    void idSettings();
    void programNames();
    void registrySettings();
    void backupFolder();
    void temporaryFoldersOfEndedRuns();
    void savedFileWholeOrNotAtAll();
};

// GetSQLNumber drops the commas of "1,234.50" to give 1234.5 and gives 0 for text like "abc" and
// for no row at all; GetSQLString gives an empty string when there is no row.
void TestKXFun::sqlValueHelpers()
{
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_ID_TABLE(NAME_ID,AUTO_ID) VALUES('a','1,234.50')"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_ID_TABLE(NAME_ID,AUTO_ID) VALUES('b','abc')"));
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID='a'"), 1234.5);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID='b'"), 0.0);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID='none'"), 0.0);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID='none'"), QString());
    // One column gives its value directly; two columns give the first row as a list, here the row
    // of "a" because of ORDER BY NAME_ID.
    QCOMPARE(GetSQLRow(kDatabaseName, "SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID='b'").toString(), QString("abc"));
    const QVariantList row = GetSQLRow(kDatabaseName, "SELECT NAME_ID, AUTO_ID FROM SYS_ID_TABLE ORDER BY NAME_ID").toList();
    QCOMPARE(row, (QVariantList{"a", "1,234.50"}));
    QVERIFY(!GetSQLRow(kDatabaseName, "SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID='none'").isValid());
}

// ExecSQL reports a failure through its return value, while GetSQLString and OpenSQL throw
// EDBEngineError.
void TestKXFun::sqlErrors()
{
    TestEnv env;
    QVERIFY(!ExecSQL(kDatabaseName, "SELECT * FROM NO_SUCH_TABLE"));
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, GetSQLString(kDatabaseName, "SELECT * FROM NO_SUCH_TABLE"));
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, OpenSQL(kDatabaseName, "SELECT * FROM NO_SUCH_TABLE"));
}

void TestKXFun::typeCodes()
{
    // The condition is a half-open range: the code is the lower bound, and the upper bound is the
    // code with its last character raised by one, e.g. 001002 gives 001003 and 009 gives 00:
    // because ':' follows '9'.
    QCOMPARE(TypeCodeConditionOf("001002", "A"), QString(" (A.ARCHIVE_TYPE_ID >= '001002' AND A.ARCHIVE_TYPE_ID < '001003')"));
    QCOMPARE(TypeCodeCondition("009", 0), QString(" (ARCHIVE_TYPE_ID >= '009' AND ARCHIVE_TYPE_ID < '00:')"));
    // The root is the first three characters of the code.
    QCOMPARE(TypeCodeRoot("001002003"), QString("001"));

    // The range selects what the first characters' comparison selected, for every code.
    TestEnv env;
    // The stored codes cover neighbours around each bound, longer and shorter codes, letters, the
    // empty code and, below, a NULL code.
    const QStringList stored{"001", "001001", "001001001", "001001001001", "0010020", "001:", "002", "009",
                             "00:", "0019", "00", "G001", "G0011", "999", "9999", ""};
    for (const QString &code : stored)
        QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID) VALUES(" + Engine::QuotedStr(code) + ")"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID, ORDER_ID) VALUES(NULL, 1)"));
    auto selected = [](const QString &where) {
        QStringList codes;
        QSqlQuery q(Engine::Database());
        if (q.exec("SELECT ARCHIVE_TYPE_ID FROM KX_ARCHIVE_TYPE_TABLE T WHERE " + where + " ORDER BY 1"))
            while (q.next())
                codes << q.value(0).toString();
        return codes;
    };
    for (const char *text : {"", "001", "001001", "001001001", "001001001001", "002", "009", "999", "G001", "0"}) {
        const QString code = text;
        // The old prefix length is the code length rounded to the nearest multiple of three, e.g.
        // 001001 gives (2 - 1) * 3 + 3 = 6, and both "0" and "" give 0.
        const int length = (int(std::lround(code.size() / 3.0)) - 1) * 3 + 3;
        const QString before = "substr(T.ARCHIVE_TYPE_ID, 1, " + QString::number(length) + ") = " + Engine::QuotedStr(code);
        QCOMPARE(selected(TypeCodeConditionOf(code, "T")), selected(before));
    }
    // Codes starting with 001 are 001, 001001, 001001001, 001001001001, 0010020, 001: and 0019,
    // which makes seven.
    QCOMPARE(selected(TypeCodeConditionOf("001", "T")).size(), 7);
    // The empty code selects every stored code, the empty one included, but not the NULL row.
    QCOMPARE(selected(TypeCodeConditionOf("", "T")).size(), stored.size()); // every category
}

void TestKXFun::archiveTypePath()
{
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) VALUES('001','文书','G001')"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) VALUES('001001','合同','001')"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) VALUES('001001001','2026','001001')"));
    // The names are joined with spaces from the root down through PRIOR_ID, and an unknown code
    // gives an empty path.
    QCOMPARE(ArchiveTypePath("001001001"), QString("文书 合同 2026"));
    QCOMPARE(ArchiveTypePath("001"), QString("文书"));
    QCOMPARE(ArchiveTypePath("999"), QString());
}

void TestKXFun::textHelpers_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // ZeroPad pads on the left to the width, and a longer text keeps its rightmost characters,
    // e.g. 12345 at width 3 gives 345.
    QTest::newRow("ZeroPad 12/4") << ZeroPad("12", 4) << "0012";
    QTest::newRow("ZeroPad longer") << ZeroPad("12345", 3) << "345";
    // GetToken counts from 0, -1 means the last token, and an index past the end or a text without
    // the separator gives an empty string.
    QTest::newRow("GetToken 1") << GetToken("a/b/c", "/", 1) << "b";
    QTest::newRow("GetToken 2") << GetToken("a/b/c", "/", 2) << "c";
    QTest::newRow("GetToken -1") << GetToken("a/b/c", "/", -1) << "c";
    QTest::newRow("GetToken 3") << GetToken("a/b/c", "/", 3) << "";
    QTest::newRow("GetToken none") << GetToken("abc", "/", -1) << "";
    // MoneyToNumber trims spaces and drops commas; any other text, a currency sign, empty text,
    // inf and nan all give 0.
    QTest::newRow("Money commas") << QString::number(MoneyToNumber(" 1,234.50 ")) << "1234.5";
    QTest::newRow("Money text") << QString::number(MoneyToNumber("abc")) << "0";
    QTest::newRow("Money currency") << QString::number(MoneyToNumber("￥12")) << "0";
    QTest::newRow("Money empty") << QString::number(MoneyToNumber("")) << "0";
    QTest::newRow("Money inf") << QString::number(MoneyToNumber("inf")) << "0";
    QTest::newRow("Money nan") << QString::number(MoneyToNumber("nan")) << "0";
}

void TestKXFun::textHelpers()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestKXFun::formatRounded_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ordinary") << 2 << "" << 1.234 << "1.23";
    // With 三舍四入 the digit after the kept decimals rounds up from 4, so 1.234 gives 1.24 and 1.233
    // gives 1.23; 五舍六入 keeps 1.235 at 1.23.
    QTest::newRow("three-four up") << 2 << "三舍四入" << 1.234 << "1.24";
    QTest::newRow("three-four down") << 2 << "三舍四入" << 1.233 << "1.23";
    QTest::newRow("five-six keeps five") << 2 << "五舍六入" << 1.235 << "1.23";
    QTest::newRow("five-six six") << 2 << "五舍六入" << 1.236 << "1.24";
    QTest::newRow("two-three") << 1 << "二舍三入" << 1.03 << "1.1";
    QTest::newRow("one-two") << 0 << "一舍二入" << 7.2 << "8";
    QTest::newRow("negative adds the same step") << 2 << "三舍四入" << -1.234 << "-1.23";
    // Twelve decimals is out of range, and 3.6 comes out as 4 with no decimals.
    QTest::newRow("decimals out of range") << 12 << "" << 3.6 << "4";
    QTest::newRow("large, ordinary") << 2 << "" << 1e17 << "100000000000000000.00";
    // Too large to count in units of the extra decimal: refused (empty), not wrapped negative.
    QTest::newRow("too large for a rule") << 2 << "三舍四入" << 1e17 << "";
    QTest::newRow("too small for a rule") << 0 << "五舍六入" << -1e17 << "";
}

void TestKXFun::formatRounded()
{
    QFETCH(int, decimals);
    QFETCH(QString, rule);
    QFETCH(double, value);
    QFETCH(QString, expected);
    bool ok = false;
    // ok must be true exactly when a text comes back, so a refused value is told apart from a
    // valid result.
    QCOMPARE(FormatRounded(decimals, rule, value, &ok), expected);
    QCOMPARE(ok, !expected.isEmpty());
}

void TestKXFun::idSettings()
{
    TestEnv env;
    // A setting that was never saved reads as empty and is not yes.
    QVERIFY(!IsSettingYes("过期未还提醒"));
    QCOMPARE(ReadIdSetting("过期未还提醒"), QString());
    SaveSetting("过期未还提醒", "是");
    QVERIFY(IsSettingYes("过期未还提醒"));
    SaveSetting("过期未还提醒", "否");
    QVERIFY(!IsSettingYes("过期未还提醒"));
    // Saving the same name twice keeps one row, updated in place.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_ID_TABLE"), 1.0);
    // Quotes in the name and the value are kept when saved and read back.
    SaveSetting("it's", "x'y");
    QCOMPARE(ReadIdSetting("it's"), QString("x'y"));
    SaveSetting("分类编号", "3");
    // LoadTypeDigits reads TypeDigits from the "分类编号" setting, here 3.
    LoadTypeDigits();
    QCOMPARE(TypeDigits, 3);
    QVERIFY(env.ui.messages.isEmpty());
}

void TestKXFun::programNames()
{
    TestEnv env;
    QCOMPARE(GetProgramName("1", "3", "查询管理"), QString("档案明细资料"));
    // Renaming an existing entry changes the name read back.
    QVERIFY(RenameProgram("卷内文件", "1", "3", "查询管理"));
    QCOMPARE(GetProgramName("1", "3", "查询管理"), QString("卷内文件"));
    // An unknown entry cannot be renamed, and reading it still gives an empty name.
    QVERIFY(!RenameProgram("x", "9", "9", ""));
    QCOMPARE(GetProgramName("9", "9", ""), QString());
}

void TestKXFun::registrySettings()
{
    TestEnv env(false);
    QCOMPARE(ReadSetting("KXArchivesImes"), QString());
    WriteSetting("KXArchivesColor", "255");
    QCOMPARE(ReadIntSetting("KXArchivesColor"), QString("255"));
    WriteSetting("KXArchivesColor", "red");
    // ReadIntSetting gives an empty string when the stored value is not a number.
    QCOMPARE(ReadIntSetting("KXArchivesColor"), QString());
    DeleteSetting("KXArchivesColor");
    QCOMPARE(ReadSetting("KXArchivesColor"), QString());
}

void TestKXFun::backupFolder()
{
    TestEnv env(false);
    const QString folder = QDir(env.root()).filePath("backups");
    QDir().mkpath(folder);

    // Nothing stored and not asking: tell, then choose.
    env.ui.folders.enqueue(folder);
    // Nothing stored and not asking: the message comes first, then the queued folder is chosen and
    // returned.
    QCOMPARE(GetBackupFolder("KXBArchivesData", false), folder);
    QCOMPARE(env.ui.last(), QString("必须选择数据备份保存位置"));
    // Stored and not asking: used without a question.
    env.ui.clear();
    QCOMPARE(GetBackupFolder("KXBArchivesData", false), folder);
    QVERIFY(env.ui.messages.isEmpty());
    // Asking, answered No: choose another.
    env.ui.answers.enqueue(false);
    env.ui.folders.enqueue(env.root());
    QCOMPARE(GetBackupFolder("KXBArchivesData", true), env.root());
    // The folder chosen after the No answer replaces the stored one.
    QCOMPARE(ReadSetting("KXBArchivesData"), env.root());

    // The folder is the path without its last component.
    QCOMPARE(CheckBackupFolder("KXBArchivesData", folder + "/file.bak", false), folder + "/");
    // Without a trailing separator the last component counts as a file name, so the folder gives
    // its parent, env.root() with a slash.
    QCOMPARE(CheckBackupFolder("KXBArchivesData", folder, false), env.root() + "/");
    // The folder chooser answers with a trailing separator: that folder itself, not its parent.
    QCOMPARE(CheckBackupFolder("KXBArchivesData", folder + "/", false), folder + "/");
    env.ui.clear();
    QCOMPARE(CheckBackupFolder("KXBArchivesData", "/no/such/dir/x", false), QString());
    QVERIFY(env.ui.last().endsWith("此路径不存在,不能保存数据备份文件"));
    env.ui.answers.enqueue(false);
    // When asking, a No answer refuses the backup with a message, and a Yes answer takes the
    // folder from the chooser.
    QCOMPARE(CheckBackupFolder("KXBArchivesData", "/no/such/dir/x", true), QString());
    QCOMPARE(env.ui.last(), QString("没有指定新的保存数据备份文件的路径\n\r不能备份数据"));
    env.ui.answers.enqueue(true);
    env.ui.folders.enqueue(folder);
    QCOMPARE(CheckBackupFolder("KXBArchivesData", "/no/such/dir/x", true), folder + "/");
}

// At start the folders earlier runs left go: this program's names only, and not those of a run
// that still goes on; at the end this run's own folder goes.
void TestKXFun::temporaryFoldersOfEndedRuns()
{
    TestEnv env(false);
    const QDir dir(TempPath);
    QProcess ended;
    // The finished process gives a process id whose folder counts as left by an ended run.
    ended.start("true");
    QVERIFY(ended.waitForFinished());
    const QString endedRun = "kxarchive-" + QString::number(ended.processId()) + "-Ab3dEf";
    // Process 1 runs for the whole life of a Unix system, so its folder counts as belonging to a
    // live run; when this test is itself process 1 it uses 2.
    const QString running = "kxarchive-" + QString::number(QCoreApplication::applicationPid() == 1 ? 2 : 1) + "-Zz9yXw";
    const QStringList gone{endedRun + "/inner", "kxarchive-q1W2e3", "KXExcel-Xy12Ab"};
    // The kept names differ from the removed ones in prefix or suffix, or have no suffix at all.
    const QStringList kept{running, "kxarchive-notours", "kxarchive", "other-q1W2e3", "KXExcel-toolong1"};
    for (const QString &name : gone + kept)
        QVERIFY(dir.mkpath(name));
    // A plain file with a removable name stays, because only folders are removed.
    WriteTestFile(dir.filePath("kxarchive-f1l2e3"), "a file, not a folder");
    // The private folder carries this run's process id, so the clean-up below leaves it and its
    // file alone.
    const QString mine = PrivateTempFolder();
    QVERIFY(QFileInfo(mine).fileName().startsWith("kxarchive-" + QString::number(QCoreApplication::applicationPid()) + "-"));
    WriteTestFile(QDir(mine).filePath("报告.txt"), "copy");

    RemoveLeftTempFolders();
    QVERIFY(!dir.exists(endedRun));
    for (const QString &name : gone)
        QVERIFY2(!dir.exists(name.section(u'/', 0, 0)), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(dir.exists(name), qPrintable(name));
    QVERIFY(QFile::exists(dir.filePath("kxarchive-f1l2e3")));
    QVERIFY(QFile::exists(QDir(mine).filePath("报告.txt")));

    // Removing the private folder deletes it with its content.
    RemovePrivateTempFolder();
    QVERIFY(!QFileInfo::exists(mine));
    // The next copy makes a new one.
    QVERIFY(QFileInfo(PrivateTempFolder()).isDir());
}

// A disk that fills while the last bytes are written keeps the old file, through the whole-file
// save and through a save file the caller fills itself.
void TestKXFun::savedFileWholeOrNotAtAll()
{
    TestEnv env(false);
    const QString path = QDir(env.root()).filePath("saved");
    const QByteArray old = "old content";
    const QByteArray fresh(6000, 'n');
    const auto throughSaveFile = [&](const QByteArray &bytes) {
        QSaveFile out(path);
        return out.open(kSaveFileMode) && out.write(bytes) == bytes.size() && out.commit();
    };
    for (const auto &save : {std::function<bool(const QByteArray &)>([&](const QByteArray &b) { return SaveFileWhole(path, b); }),
                             std::function<bool(const QByteArray &)>(throughSaveFile)}) {
        WriteTestFile(path, old);
        // SIGXFSZ is ignored so that writing past the limit returns an error instead of killing
        // the test.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // The limit allows 4096 bytes, fewer than the 6000 being written, and is restored before
        // the checks so the second save can succeed.
        const rlimit full{4096, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
        const bool saved = save(fresh);
        setrlimit(RLIMIT_FSIZE, &limit);
        QVERIFY(!saved);
        QCOMPARE(ReadTestFile(path), old);
        QVERIFY(save(fresh));
        QCOMPARE(ReadTestFile(path), fresh);
    }
    // Neither save leaves a temporary or hidden file next to the saved one.
    QCOMPARE(QDir(env.root()).entryList({"saved*"}, QDir::Files | QDir::Hidden), QStringList{"saved"});
}

QTEST_GUILESS_MAIN(TestKXFun)
#include "tst_kxfun.moc"
