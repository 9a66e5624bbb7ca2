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
#include <QComboBox>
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
    void splashHoldSleeps();
};

void TestStartup::firstStartInstallsDatabase()
{
    TestEnv env(false);
    // A place where no directory can be made: the failure is told, and no alias is left behind.
    QFile blocker(QDir(env.root()).filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("KX_INSTALL_DIR", blocker.fileName().toUtf8());
    TDM blocked;
    QVERIFY(!blocked.Create());
    QVERIFY(blocked.failed());
    QVERIFY(env.ui.last().startsWith("数据库建立过程发生错误\r\n不能建立数据目录:"));
    QVERIFY(!Engine::AliasExists());
    env.ui.clear();

    qputenv("KX_INSTALL_DIR", QDir(env.root()).filePath("install").toUtf8());
    TDM dm;
    QVERIFY(!Engine::AliasExists());
    QVERIFY(dm.Create());
    QVERIFY(Engine::AliasExists());
    QVERIFY(dm.ConnectMainDatabase());
    QCOMPARE(DataPath, QDir(env.root()).filePath("install/Data"));
    QCOMPARE(AppPath, QDir(env.root()).filePath("install"));
    QVERIFY(NeedsFirstRunSetup());
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE"), 9.0);
    QVERIFY(env.ui.messages.isEmpty());
    qunsetenv("KX_INSTALL_DIR");
}

void TestStartup::missingAliasEndsStart()
{
    TestEnv env(false);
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
    TDM connecting;
    QVERIFY(!connecting.ConnectMainDatabase());
    QCOMPARE(env.ui.last(), kMissingAlias);
    QVERIFY(!QFileInfo::exists(Engine::DatabaseFile(empty)));
}

void TestStartup::damagedDatabaseEndsStartCleanly_data()
{
    QTest::addColumn<bool>("keepHeader");
    QTest::newRow("not a database") << false;
    QTest::newRow("damaged after its header") << true;
}

void TestStartup::damagedDatabaseEndsStartCleanly()
{
    QFETCH(bool, keepHeader);
    TestEnv env;
    const QString file = Engine::DatabaseFile(env.dataPath());
    Engine::Disconnect();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    for (qsizetype i = keepHeader ? 100 : 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) & 0xFF);
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    Engine::SetAliasPath(env.dataPath());

    TMainForm main;
    QCOMPARE(StartSession(main), TStartResult::Failed);
    QCOMPARE(env.ui.messages.size(), 1);
    QVERIFY2(env.ui.last().startsWith("数据库打开过程发生错误"), qPrintable(env.ui.last()));
    QVERIFY(!main.isVisible());
}

void TestStartup::logonByNumberOrName_data()
{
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
    env.addUser("A01", "张三", "secret");
    env.addUser("B02", "李四", "pw", true, false);
    TLogonUser found;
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
    TLogonCheck check;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(check.Try("A01", "bad"), TLogonCheck::Result::Retry);
        QCOMPARE(env.ui.last(), QString("错误的用户编号或错误的口令"));
    }
    QCOMPARE(check.Try("A01", "bad"), TLogonCheck::Result::Refused);
    QCOMPARE(env.ui.last(), QString("您可能是非法的用户,不能登陆系统"));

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
    form.ButtonOK->click();
    QCOMPARE(env.ui.last(), QString("错误的用户编号或错误的口令"));
    QCOMPARE(form.result(), int(QDialog::Rejected));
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
    QVERIFY(!enrol.Run({inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], {}}));
    QCOMPARE(env.ui.last(), message);
    QCOMPARE(int(enrol.failedField()), field);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_USER_TABLE"), 0.0);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_COMPANY_TABLE"), 0.0);
}

// Setup never reports success for an administrator without rights: user and rights come together.
void TestStartup::enrolRightsOrNothing()
{
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "CREATE TRIGGER NO_RIGHTS BEFORE INSERT ON SYS_RIGHT_TABLE WHEN NEW.PROGRAM_ID = 5 "
                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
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
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000009','旧单位')"));
    env.addUser("A01", "旧用户", "old", false);
    env.grant("OTHER", 1, 1);
    TEnrolment enrol;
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
    QVERIFY(ReadRights(kDatabaseName, "档案管理", "档案借阅管理", "A01", lending));
    QVERIFY(lending.Add && lending.Found);
    QVERIFY(IsSystemUser);
    QVERIFY(FirstRun);
    QCOMPARE(UserID, QString("A01"));
    TLogonUser user;
    QVERIFY(TLogonCheck::Find("A01", "pw1", &user));
    QVERIFY(!TEnrolment::ConfirmationText({"x", "A01", "王五", "pw1", "pw1", {}}).contains("pw1"));
}

void TestStartup::enrolRightsForNumbersWithPercent()
{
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
    ShownWindows() { qApp->installEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            titles << static_cast<QWidget *>(watched)->windowTitle();
        return false;
    }
};
} // namespace

void TestStartup::enrolWindowCompletes()
{
    TestEnv env;
    QFile source(QDir(DataPath).filePath("200700000007"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    // A first-level category made before this setup, without templates.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) "
                                   "VALUES('001','G001','文书档案',1)"));
    TEnrolForm form;
    QCOMPARE(form.windowTitle(), QString("注册窗口"));
    QTest::keyClicks(form.KXEdit4, "ab1");
    QCOMPARE(form.KXEdit4->text(), QString("AB1"));
    form.KXEdit1->setText("单位");
    form.KXEdit5->setText("管理员");
    form.KXEdit2->setText("pw");
    form.KXEdit3->setText("px");
    form.button_ok->click();
    QCOMPARE(env.ui.last(), QString("口令确认错误"));
    QCOMPARE(form.result(), int(QDialog::Rejected));
    form.KXEdit3->setText("pw");
    bool numberingShown = false;
    OnNextModal([&numberingShown](QDialog *numbering) {
        numberingShown = numbering->windowTitle() == "编号方式设置窗口";
        numbering->reject();
    });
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
    for (const char *name : {"A.DB", "b.mb", "Paradox.db"}) {
        QFile f(app.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TMainForm main;
    QVERIFY(main.Create());
    for (const char *name : {"A.DB", "b.mb", "Paradox.db"})
        QVERIFY2(app.exists(name), name);
}

void TestStartup::splashHoldSleeps()
{
    TShowForm splash;
    splash.tmMainTimer->setInterval(400);
    // Each pass of the event loop wakes the dispatcher or lets it sleep: a hold that sleeps until
    // the timer ticks passes a few times, one that polls thousands of times.
    int passes = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const auto counted = [&passes] { ++passes; };
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, counted);
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, counted);
    splash.ShowAndWait();
    disconnect(dispatcher, nullptr, this, nullptr);
    QVERIFY(!splash.tmMainTimer->isActive());
    QVERIFY(splash.isVisible());
    QVERIFY2(passes < 100, qPrintable(QString::number(passes)));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
