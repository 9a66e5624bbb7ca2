/*
 * Checks program start end to end: TDM creating the database and its alias, the refusals for a
 * missing alias or a damaged file, logon by number or name with its retry limit, the enrolment of
 * the first administrator, the database choice window and starts against a server. Each case
 * builds its own TestEnv; TestEnv(false) is used where the case creates or configures the database
 * itself. Messages the program shows are collected in env.ui, so most checks compare env.ui.last()
 * with exact text, and windows are driven through their buttons and keys. Server cases skip
 * themselves unless TestEnv::OnServer() is true.
 */
#include "app/DatabaseChoiceFormUnit.h"
#include "app/EnrolFormUnit.h"
#include "controls/KXEditUnit.h"
#include "app/LogonCheckLogic.h"
#include "app/LogonFormUnit.h"
#include "app/MainFormUnit.h"
#include "app/ShowFormUnit.h"
#include "app/StartupUnit.h"
#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "framework/KXRightUnit.h"
#include "support/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSqlError>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {
// The missing-alias message as the user reads it.
const QString kMissingAlias = QStringLiteral(
    "1.没有找到软件设置的数据库连接参数，如果操作系统是Window7 或 以上的操作系统，用鼠标右键点桌面软件图标，在弹出的菜单里点属性，点兼容方式，把 以管理员身份运行此软件 打勾,然后重新打开软件。\n\r"
    "2.如果打勾后还提示此信息，或者是XP操作系统提示此信息，就要重新安装软件，如果有录入的数据，不要卸载和删除以前装的软件，换个盘重新安装，不要覆盖以前的软件，安装好后用最新的数据备份恢复数据");
} // namespace

// Each private slot is one case; a _data slot feeds the slot of the same name.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstStartInstallsDatabase();
    void missingAliasEndsStart();
    void damagedDatabaseEndsStartCleanly_data();
    void damagedDatabaseEndsStartCleanly();
    void logonByNumberOrName_data();
    void logonByNumberOrName();
    void logonFailuresEndAtFourth();
    void logonWindow();
    void enrolChecks_data();
    void enrolChecks();
    void enrolRightsOrNothing();
    void enrolWritesOrganisationUserAndRights();
    void enrolRightsForNumbersWithPercent();
    void enrolWindowCompletes();
    void startLeavesOtherFilesAlone();
    void databaseChoiceWindow();
    void serverStartAsksForThePassword();
    void serverStartFailsCleanly();
    void newServerDatabaseGetsItsTables();
    void splashHoldSleeps();
};

void TestStartup::firstStartInstallsDatabase()
{
    TestEnv env(false);
    // A place where no directory can be made: the failure is told, and no alias is left behind.
    QFile blocker(QDir(env.root()).filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // KX_INSTALL_DIR names the install directory TDM::Create uses; here it is the plain file made
    // above.
    qputenv("KX_INSTALL_DIR", blocker.fileName().toUtf8());
    TDM blocked;
    QVERIFY(!blocked.Create());
    QVERIFY(blocked.failed());
    QVERIFY(env.ui.last().startsWith("数据库建立过程发生错误\r\n不能建立数据目录:"));
    QVERIFY(!Engine::AliasExists());
    // Messages are cleared so the isEmpty check below covers only the second start.
    env.ui.clear();

    qputenv("KX_INSTALL_DIR", QDir(env.root()).filePath("install").toUtf8());
    TDM dm;
    QVERIFY(!Engine::AliasExists());
    // Only Create makes the alias; ConnectMainDatabase then sets DataPath to install/Data and
    // AppPath to install. A fresh database needs the first-run setup and holds ten program rows,
    // with no message shown.
    QVERIFY(dm.Create());
    QVERIFY(Engine::AliasExists());
    QVERIFY(dm.ConnectMainDatabase());
    QCOMPARE(DataPath, QDir(env.root()).filePath("install/Data"));
    QCOMPARE(AppPath, QDir(env.root()).filePath("install"));
    QVERIFY(NeedsFirstRunSetup());
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE"), 10.0);
    QVERIFY(env.ui.messages.isEmpty());
    // Unset so later cases do not install into this directory.
    qunsetenv("KX_INSTALL_DIR");
}

void TestStartup::missingAliasEndsStart()
{
    TestEnv env(false);
    // The alias points at a directory that does not exist.
    Engine::SetAliasPath(QDir(env.root()).filePath("gone"));
    TDM dm;
    QVERIFY(!dm.Create());
    QVERIFY(dm.failed());
    QCOMPARE(env.ui.last(), kMissingAlias);
    // A lost database is never silently replaced by an empty one.
    QVERIFY(!QDir(env.root()).exists("gone"));

    // Nor when it goes between the check and the connection.
    const QString empty = QDir(env.root()).filePath("empty");
    QVERIFY(QDir().mkpath(empty));
    Engine::SetAliasPath(empty);
    env.ui.clear();
    // This time the directory exists but is empty and ConnectMainDatabase runs without Create: it
    // refuses with the same message and makes no database file there.
    TDM connecting;
    QVERIFY(!connecting.ConnectMainDatabase());
    QCOMPARE(env.ui.last(), kMissingAlias);
    QVERIFY(!QFileInfo::exists(Engine::DatabaseFile(empty)));
}

void TestStartup::damagedDatabaseEndsStartCleanly_data()
{
    // keepHeader true keeps the first 100 bytes and scrambles the rest; false scrambles the whole
    // file.
    QTest::addColumn<bool>("keepHeader");
    QTest::newRow("not a database") << false;
    QTest::newRow("damaged after its header") << true;
}

void TestStartup::damagedDatabaseEndsStartCleanly()
{
    EMBEDDED_ONLY("a damaged database file; a server that cannot be reached is tst_concurrency's and "
                  "serverStartFailsCleanly's");
    QFETCH(bool, keepHeader);
    TestEnv env;
    const QString file = Engine::DatabaseFile(env.dataPath());
    // The connection is closed before the file is rewritten, and the alias is set again afterwards
    // so StartSession opens this file.
    Engine::Disconnect();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Each byte from the start index on becomes the low byte of i * 7919, a repeatable sequence.
    for (qsizetype i = keepHeader ? 100 : 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) & 0xFF);
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    Engine::SetAliasPath(env.dataPath());

    TMainForm main;
    // StartSession returns Failed after exactly one message, and the main window is never shown.
    QCOMPARE(StartSession(main), TStartResult::Failed);
    QCOMPARE(env.ui.messages.size(), 1);
    QVERIFY2(env.ui.last().startsWith("数据库打开过程发生错误"), qPrintable(env.ui.last()));
    QVERIFY(!main.isVisible());
}

void TestStartup::logonByNumberOrName_data()
{
    // A user is found by number (A01) or name (张三), both inputs are trimmed and the password is
    // case-sensitive; a disabled user, quote-laden text and empty input are refused.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::newRow("number") << "A01" << "secret" << true;
    QTest::newRow("name") << "张三" << "secret" << true;
    QTest::newRow("blanks trimmed") << " 张三 " << " secret " << true;
    QTest::newRow("wrong password") << "A01" << "secreT" << false;
    QTest::newRow("disabled user") << "B02" << "pw" << false;
    QTest::newRow("quote injection") << "' OR '1'='1" << "' OR '1'='1" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void TestStartup::logonByNumberOrName()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    TestEnv env;
    // After number, name and password come two flags: A01 added with false logs on as a
    // non-administrator in logonFailuresEndAtFourth, and logonWindow lists only users whose second
    // flag is true.
    env.addUser("A01", "张三", "secret");
    env.addUser("B02", "李四", "pw", true, false);
    TLogonUser found;
    // Find returns whether the pair matched and fills found with the user's number, name and
    // administrator flag.
    QCOMPARE(TLogonCheck::Find(user, password, &found), ok);
    if (ok) {
        QCOMPARE(found.id, QString("A01"));
        QCOMPARE(found.name, QString("张三"));
        QVERIFY(found.isSystemUser);
    }
    // A disabled administrator still counts, so logon (not setup) is shown.
    QVERIFY(!NeedsFirstRunSetup());
}

void TestStartup::logonFailuresEndAtFourth()
{
    TestEnv env;
    env.addUser("A01", "张三", "secret", false);
    // The failure count lives in the TLogonCheck object: three bad tries return Retry with the
    // same message, and the fourth returns Refused.
    TLogonCheck check;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(check.Try("A01", "bad"), TLogonCheck::Result::Retry);
        QCOMPARE(env.ui.last(), QString("错误的用户编号或错误的口令"));
    }
    QCOMPARE(check.Try("A01", "bad"), TLogonCheck::Result::Refused);
    QCOMPARE(env.ui.last(), QString("您可能是非法的用户,不能登陆系统"));

    // A new object starts counting from zero, and a successful Try by name sets the globals
    // UserID, UserName and IsSystemUser.
    TLogonCheck again;
    QCOMPARE(again.Try("A01", "bad"), TLogonCheck::Result::Retry);
    QCOMPARE(again.Try("张三", "secret"), TLogonCheck::Result::Ok);
    QCOMPARE(UserID, QString("A01"));
    QCOMPARE(UserName, QString("张三"));
    QVERIFY(!IsSystemUser);
}

void TestStartup::logonWindow()
{
    TestEnv env;
    env.addUser("A01", "张三", "secret");
    env.addUser("B02", "李四", "pw", false, false);
    TLogonForm form;
    QCOMPARE(form.windowTitle(), QString("用户登陆窗口"));
    QCOMPARE(form.UserIDBox->count(), 1); // only active users are listed
    form.UserIDBox->setCurrentText("张三");
    form.PasswordEdit->setText("wrong");
    // OK with a wrong password reports it and does not close the dialog as Accepted.
    form.ButtonOK->click();
    QCOMPARE(env.ui.last(), QString("错误的用户编号或错误的口令"));
    QCOMPARE(form.result(), int(QDialog::Rejected));
    // Shown and active so key clicks reach it; F3 acts as the OK button.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // After a wrong password the focus waits in the password, its text selected, so that retyping
    // replaces the password and not the user's name.
    form.UserIDBox->setFocus();
    QTest::keyClick(&form, Qt::Key_F3);
    QCOMPARE(env.ui.last(), QString("错误的用户编号或错误的口令"));
    QCOMPARE(QApplication::focusWidget(), form.PasswordEdit);
    QCOMPARE(form.PasswordEdit->selectedText(), QString("wrong"));
    QTest::keyClicks(QApplication::focusWidget(), "secret");
    QCOMPARE(form.PasswordEdit->text(), QString("secret"));
    QCOMPARE(form.UserIDBox->currentText(), QString("张三"));
    QTest::keyClick(&form, Qt::Key_F3);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(UserName, QString("张三"));
}

void TestStartup::enrolChecks_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");
    using F = TEnrolment::Field;
    // Inputs are company, user number, name, password and confirmation, in that order. A company
    // of one blank counts as empty, and a differing confirmation marks the password field.
    QTest::newRow("company") << QStringList{" ", "A1", "王", "p", "p"} << "必须输入单位名称" << int(F::Company);
    QTest::newRow("number") << QStringList{"单位", "", "王", "p", "p"} << "必须输入用户编号" << int(F::UserId);
    QTest::newRow("name") << QStringList{"单位", "A1", "", "p", "p"} << "必须输入用户姓名" << int(F::UserName);
    QTest::newRow("password") << QStringList{"单位", "A1", "王", "", "p"} << "必须输入用户口令" << int(F::Password);
    QTest::newRow("confirmation") << QStringList{"单位", "A1", "王", "p", ""} << "必须确认用户口令" << int(F::Confirmation);
    QTest::newRow("differ") << QStringList{"单位", "A1", "王", "p", "q"} << "口令确认错误" << int(F::Password);
    // Text the engine would not give back as typed; a NUL would also end the statements' text.
    QTest::newRow("NUL in the company") << QStringList{QString("单") + QChar(0) + "位", "A1", "王", "p", "p"}
                                        << "单位名称里有不能保存的特殊字符,请删除后再保存" << int(F::Company);
    QTest::newRow("NUL in the number") << QStringList{"单位", QString("A") + QChar(0) + "1", "王", "p", "p"}
                                       << "用户编号里有不能保存的特殊字符,请删除后再保存" << int(F::UserId);
    QTest::newRow("U+FFFF in the name") << QStringList{"单位", "A1", QString("王") + QChar(0xFFFF), "p", "p"}
                                        << "用户姓名里有不能保存的特殊字符,请删除后再保存" << int(F::UserName);
}

void TestStartup::enrolChecks()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, message);
    QFETCH(int, field);
    TestEnv env;
    TEnrolment enrol;
    // Run takes the five inputs and an empty sixth member.
    QVERIFY(!enrol.Run({inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], {}}));
    QCOMPARE(env.ui.last(), message);
    // failedField names the editor the refusal belongs to; the counts below show nothing was
    // written.
    QCOMPARE(int(enrol.failedField()), field);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_USER_TABLE"), 0.0);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_COMPANY_TABLE"), 0.0);
}

// Setup never reports success for an administrator without rights: user and rights come together.
void TestStartup::enrolRightsOrNothing()
{
    TestEnv env;
    // The database is made to refuse inserts into SYS_RIGHT_TABLE for PROGRAM_ID 5, so the
    // enrolment fails part way through the rights; afterwards no user and no right row may remain,
    // and FirstRun stays false.
    QVERIFY(RefuseChanges("NO_RIGHTS", "INSERT", "SYS_RIGHT_TABLE", "NEW.PROGRAM_ID = 5"));
    TEnrolment enrol;
    QVERIFY(!enrol.Run({"单位", "A01", "王五", "pw", "pw", {}}));
    QCOMPARE(env.ui.texts(), QStringList{"用户注册错误"});
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_USER_TABLE"), 0.0);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_RIGHT_TABLE"), 0.0);
    QVERIFY(!FirstRun);
}

void TestStartup::enrolWritesOrganisationUserAndRights()
{
    TestEnv env;
    // An organisation row, a user with the same number and another user's rights exist before the
    // enrolment.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000009','旧单位')"));
    env.addUser("A01", "旧用户", "old", false);
    env.grant("OTHER", 1, 1);
    TEnrolment enrol;
    // The company name contains a quote, which must be stored as typed.
    QVERIFY(enrol.Run({"新单位's", "A01", "王五", "pw1", "pw1", {}}));
    // The existing organisation row is renamed, not joined by a second one.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_COMPANY_TABLE"), 1.0);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE"), QString("新单位's"));
    // The user with the same number is replaced; the password is stored only as a hash.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_USER_TABLE"), 1.0);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT USE_NAME FROM SYS_USER_TABLE"), QString("王五"));
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT SYS_USER FROM SYS_USER_TABLE"), QString("是"));
    QVERIFY(GetSQLString(kDatabaseName, "SELECT USE_PASSWORD FROM SYS_USER_TABLE").startsWith("$argon2id$"));
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT CREATE_DATE FROM SYS_USER_TABLE"), WorkDate);
    // Rights: every old row gone, nine rows with every right for the new administrator, the
    // lendings' program among them.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_RIGHT_TABLE"), 9.0);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID='A01' AND DELETE_RIGHT='是' AND BROWSE_RIGHT='是'"), 9.0);
    TRightSet lending;
    // ReadRights finds the lending program among the new rows, with the add right set and Found
    // true.
    QVERIFY(ReadRights(kDatabaseName, "档案管理", "档案借阅管理", "A01", lending));
    QVERIFY(lending.Add && lending.Found);
    QVERIFY(IsSystemUser);
    QVERIFY(FirstRun);
    QCOMPARE(UserID, QString("A01"));
    TLogonUser user;
    // The stored hash accepts the plain password through the normal logon check.
    QVERIFY(TLogonCheck::Find("A01", "pw1", &user));
    // The confirmation text shown to the user does not contain the password.
    QVERIFY(!TEnrolment::ConfirmationText({"x", "A01", "王五", "pw1", "pw1", {}}).contains("pw1"));
}

void TestStartup::enrolRightsForNumbersWithPercent()
{
    // Two fresh environments, one per number; the number, name and company each contain a %1-style
    // sequence, the marker QString::arg replaces. The company must be stored as typed, and all
    // nine right rows must match the number by exact comparison.
    for (const QString &id : {QStringLiteral("b%2"), QStringLiteral("a%1")}) {
        TestEnv env;
        QVERIFY(TEnrolment().Run({"单位%1", id, "王%3", "pw", "pw", {}}));
        QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = " + Engine::QuotedStr(id)),
                 9.0);
        QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_RIGHT_TABLE"), 9.0);
        QCOMPARE(GetSQLString(kDatabaseName, "SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE"), QString("单位%1"));
    }
}

namespace {
// Records the captions of the windows shown while it lives.
class ShownWindows : public QObject {
public:
    // Installs itself as an application-wide event filter on construction; Qt removes a filter
    // object when it is destroyed, so recording ends with its scope.
    ShownWindows() { qApp->installEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only Show events of top-level widgets are recorded, and returning false lets every event
        // go on to its receiver.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            titles << static_cast<QWidget *>(watched)->windowTitle();
        return false;
    }
};
} // namespace

void TestStartup::enrolWindowCompletes()
{
    TestEnv env;
    // An empty file named 200700000007 is put into DataPath before the enrolment.
    QFile source(QDir(DataPath).filePath("200700000007"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    // A first-level category made before this setup, without templates.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) "
                                   "VALUES('001','G001','文书档案',1)"));
    TEnrolForm form;
    QCOMPARE(form.windowTitle(), QString("注册窗口"));
    // The number is uppercased as typed: "ab1" becomes "AB1".
    QTest::keyClicks(form.KXEdit4, "ab1");
    QCOMPARE(form.KXEdit4->text(), QString("AB1"));
    form.KXEdit1->setText("单位");
    form.KXEdit5->setText("管理员");
    form.KXEdit2->setText("pw");
    form.KXEdit3->setText("px");
    // The mismatched confirmation is refused and the form stays Rejected.
    form.button_ok->click();
    QCOMPARE(env.ui.last(), QString("口令确认错误"));
    QCOMPARE(form.result(), int(QDialog::Rejected));
    form.KXEdit3->setText("pw");
    bool numberingShown = false;
    // The numbering window opens modally during the enrolment; it is rejected, and the enrolment
    // still completes.
    OnNextModal([&numberingShown](QDialog *numbering) {
        numberingShown = numbering->windowTitle() == "编号方式设置窗口";
        numbering->reject();
    });
    // Created just before OK, so it records only windows shown by the enrolment.
    ShownWindows shown;
    form.button_ok->click();
    QVERIFY(numberingShown);
    // The report templates are made under the progress window, for the categories without any
    // (one row for this source); 201 to 204 are no categories.
    QVERIFY(shown.titles.contains("正在建立报表数据......"));
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE"), 1.0);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT PRINT_INDEX || PRINT_NAME FROM SYS_PRINT_NAME_TABLE"),
             QString("001档案资料"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The final message names the user and number, and exactly one .html file is opened, which
    // must exist on disk.
    QCOMPARE(env.ui.last(), QString("您的用户名称是：管理员\n\r用户编号是：AB1"));
    QCOMPARE(env.ui.opened.size(), 1);
    QVERIFY(env.ui.opened.first().endsWith(".html"));
    QVERIFY(QFile::exists(env.ui.opened.first()));
}

// This engine keeps no table files beside its data: whatever lies there belongs to someone else.
void TestStartup::startLeavesOtherFilesAlone()
{
    TestEnv env;
    const QDir app(AppPath);
    // Files with database-like names are made in AppPath before the main window is created; each
    // must still exist afterwards.
    for (const char *name : {"A.DB", "b.mb", "Paradox.db"}) {
        QFile f(app.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TMainForm main;
    QVERIFY(main.Create());
    for (const char *name : {"A.DB", "b.mb", "Paradox.db"})
        QVERIFY2(app.exists(name), name);
}

namespace {
// The test server's login that needs a password.
Engine::TServerAddress PasswordLogin(const QString &database)
{
    // Keeps host and port of TestEnv::TestServer and swaps in the user named by
    // KX_TEST_PG_PASSWORD_USER and the given database.
    Engine::TServerAddress s = TestEnv::TestServer();
    s.user = qEnvironmentVariable("KX_TEST_PG_PASSWORD_USER");
    s.database = database;
    return s;
}

// The settings file as it lies on the disk.
QByteArray SettingsFile(const TestEnv &env) { return ReadTestFile(QDir(env.root()).filePath("settings/RUDEZOREZI.ini")); }
} // namespace

// The first start's choice: this PC's database by default; a server only once it answered, with
// the server's reason when it does not; the password never in the settings.
void TestStartup::databaseChoiceWindow()
{
    TestEnv env(false);
    {
        // Left at its defaults, the window chooses the embedded edition on OK.
        TDatabaseChoiceForm form;
        QCOMPARE(form.windowTitle(), QString("数据库选择窗口"));
        QVERIFY(form.RadioLocal->isChecked());
        QVERIFY(!form.ServerBox->isEnabled());
        form.button_ok->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(Engine::ConfiguredEdition(), Engine::TEdition::Embedded);
    }
    TDatabaseChoiceForm form;
    form.RadioServer->click();
    QVERIFY(form.ServerBox->isEnabled());
    struct Refusal {
        QString host, port, database, user, message;
    };
    // Each row breaks one field and expects that field's message from the test button; port 70000
    // lies above 65535.
    for (const Refusal &r : {Refusal{"", "5432", "db", "u", "必须输入服务器地址"},
                             Refusal{"h", "70000", "db", "u", "端口必须是1到65535之间的数字"},
                             Refusal{"h", "5432", " ", "u", "必须输入数据库名称"},
                             Refusal{"h", "5432", "db", "", "必须输入用户名"}}) {
        form.EditHost->setText(r.host);
        form.EditPort->setText(r.port);
        form.EditDatabase->setText(r.database);
        form.EditUser->setText(r.user);
        form.button_test->click();
        QCOMPARE(env.ui.last(), r.message);
    }
    if (!TestEnv::OnServer())
        QSKIP("the rest needs the test server");
    // The database comes from createServerDatabase(true); the success message below shows it
    // already holds archive data.
    const Engine::TServerAddress server = PasswordLogin(env.createServerDatabase(true).database);
    form.EditHost->setText(server.host);
    form.EditPort->setText(QString::number(server.port));
    form.EditDatabase->setText(server.database);
    form.EditUser->setText(server.user);
    // A wrong password gives the login message followed by the server's own answer.
    form.EditPassword->setText("wrong");
    form.button_test->click();
    QVERIFY2(env.ui.last().startsWith("服务器数据库连接失败:用户名或口令错误\r\n服务器的回答: "), qPrintable(env.ui.last()));
    // Not kept half connected: the window stays and the settings name no server.
    form.button_ok->click();
    QVERIFY(form.isVisible() || form.result() != QDialog::Accepted);
    QCOMPARE(Engine::ConfiguredEdition(), Engine::TEdition::Embedded);
    // With the right password, a database name the server lacks gets its own message.
    form.EditDatabase->setText("kx_no_such_database");
    form.EditPassword->setText(qEnvironmentVariable("KX_TEST_PG_PASSWORD"));
    form.button_test->click();
    QVERIFY2(env.ui.last().startsWith("服务器数据库连接失败:服务器上没有这个数据库"), qPrintable(env.ui.last()));
    form.EditDatabase->setText(server.database);
    form.button_test->click();
    QCOMPARE(env.ui.last(), QString("连接成功。服务器上的这个数据库已有档案数据,确定后用其中的用户登录"));
    // With remember checked, OK stores the server edition and user, while the password stays out
    // of the settings file.
    form.CheckRemember->setChecked(true);
    form.button_ok->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(Engine::ConfiguredEdition(), Engine::TEdition::Server);
    QCOMPARE(Engine::ConfiguredServer().user, server.user);
    QVERIFY(!SettingsFile(env).contains(qEnvironmentVariable("KX_TEST_PG_PASSWORD").toUtf8()));
    // Kept where libpq reads it, for this user alone.
    QFile pgpass(qEnvironmentVariable("PGPASSFILE"));
    QVERIFY(pgpass.open(QIODevice::ReadOnly));
    QVERIFY(pgpass.readAll().contains(qEnvironmentVariable("KX_TEST_PG_PASSWORD").toUtf8()));
    QCOMPARE(pgpass.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// A login that needs a password and has none in libpq's password file: it is asked for, again
// after a wrong one; cancelled, the start ends with the server's reason.
void TestStartup::serverStartAsksForThePassword()
{
    if (!TestEnv::OnServer())
        QSKIP("server only: the embedded database needs no password");
    TestEnv env(false);
    const Engine::TServerAddress server = PasswordLogin(env.createServerDatabase(true).database);
    {
        // The program's login may work on the tables.
        Engine::TServerAddress admin = TestEnv::TestServer();
        // A second connection named "grant" logs in as the test server's own user, grants the
        // password login all rights on the public tables, and is then removed.
        admin.database = server.database;
        QVERIFY(Engine::OpenServerConnection("grant", admin));
        QVERIFY(QSqlQuery(QSqlDatabase::database("grant", false))
                    .exec("GRANT ALL ON ALL TABLES IN SCHEMA public TO " + server.user));
        Engine::RemoveConnection("grant");
    }
    Engine::SetAliasPath(env.dataPath());
    Engine::ConfigureServer(server);
    // Clearing the session password forces a prompt; env.ui.passwords supplies the answers in
    // order, the wrong one first.
    Engine::SetSessionPassword({});
    env.ui.passwords << "wrong" << qEnvironmentVariable("KX_TEST_PG_PASSWORD");
    TDM dm;
    QVERIFY(dm.Create());
    QVERIFY(dm.ConnectMainDatabase());
    QStringList asked;
    for (const auto &m : env.ui.messages)
        asked << m.caption;
    // Two prompts with the same caption, the second starting with the wrong-password notice.
    QCOMPARE(asked, (QStringList{"服务器数据库口令", "服务器数据库口令"}));
    QVERIFY(env.ui.messages[1].text.startsWith("口令错误。"));
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE"), 10.0);
    Engine::Disconnect();

    // Both queued answers were used above; this prompt is cancelled, so the connection fails with
    // the server's reason and stays closed.
    Engine::SetSessionPassword({});
    env.ui.clear();
    TDM cancelled;
    QVERIFY(!cancelled.ConnectMainDatabase());
    QVERIFY(cancelled.failed());
    QVERIFY2(env.ui.last().startsWith("服务器数据库连接失败:用户名或口令错误\r\n服务器的回答:"), qPrintable(env.ui.last()));
    QVERIFY(!QSqlDatabase::database(kDatabaseName, false).isOpen());
}

// A server that does not answer: the Chinese message with the server's reason, and the program
// does not go on half connected.
void TestStartup::serverStartFailsCleanly()
{
    if (!TestEnv::OnServer())
        QSKIP("server only: the embedded start's failures are checked above");
    TestEnv env(false);
    Engine::TServerAddress server = TestEnv::TestServer();
    // Port 1, where the case expects no server to answer.
    server.port = 1;
    Engine::SetAliasPath(env.dataPath());
    Engine::ConfigureServer(server);
    TMainForm main;
    // StartSession fails with the no-response message and the server's answer; the main connection
    // stays closed and the main window hidden.
    QCOMPARE(StartSession(main), TStartResult::Failed);
    QVERIFY2(env.ui.last().startsWith("服务器数据库连接失败:服务器没有响应,请检查服务器地址、端口和网络\r\n服务器的回答: "),
             qPrintable(env.ui.last()));
    QVERIFY(!QSqlDatabase::database(kDatabaseName, false).isOpen());
    QVERIFY(!main.isVisible());
}

// An empty server database gets every table and the shipped rows; the first-run setup follows.
void TestStartup::newServerDatabaseGetsItsTables()
{
    if (!TestEnv::OnServer())
        QSKIP("server only: the embedded first start is firstStartInstallsDatabase");
    TestEnv env(false);
    // createServerDatabase(false) gives an empty database; Create fills it, and the install
    // directory gets its Data folder holding 200700000007.
    const Engine::TServerAddress server = env.createServerDatabase(false);
    qputenv("KX_INSTALL_DIR", QDir(env.root()).filePath("install").toUtf8());
    Engine::ConfigureServer(server);
    TDM dm;
    QVERIFY(dm.Create());
    QVERIFY(dm.ConnectMainDatabase());
    QCOMPARE(DataPath, QDir(env.root()).filePath("install/Data"));
    QVERIFY(QFile::exists(QDir(DataPath).filePath("200700000007")));
    QVERIFY(NeedsFirstRunSetup());
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE"), 10.0);
    QVERIFY(env.ui.messages.isEmpty());
    qunsetenv("KX_INSTALL_DIR");
}

void TestStartup::splashHoldSleeps()
{
    TShowForm splash;
    // A 400 ms tick keeps the hold short while still long enough to tell sleeping from polling.
    splash.tmMainTimer->setInterval(400);
    // Each pass of the event loop wakes the dispatcher or lets it sleep: a hold that sleeps until
    // the timer ticks passes a few times, one that polls thousands of times.
    int passes = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const auto counted = [&passes] { ++passes; };
    // awake and aboutToBlock each count one pass; the connections are dropped right after the hold
    // so later events are not counted.
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, counted);
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, counted);
    splash.ShowAndWait();
    disconnect(dispatcher, nullptr, this, nullptr);
    // After the hold the timer is stopped and the splash is still visible; fewer than 100 passes
    // shows the loop waited in the dispatcher rather than spinning.
    QVERIFY(!splash.tmMainTimer->isActive());
    QVERIFY(splash.isVisible());
    QVERIFY2(passes < 100, qPrintable(QString::number(passes)));
}

// QTEST_MAIN creates the application object these widget cases need and runs every slot; the moc
// include is required for the Q_OBJECT class in this .cpp.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
