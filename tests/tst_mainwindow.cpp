#include "app/AppErrorUnit.h"
#include "app/CompanyFormUnit.h"
#include "app/MainFormUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryTypes.h"
#include "data/SessionUnit.h"
#include "fields/DetailTitleLogic.h"
#include "framework/KXMainUnit.h"
#include "records/QueryArchiveLendFormUnit.h"
#include "search/FullTextFormUnit.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace {

// Changes a property of window's and waits a moment, so that the program has heard of a newer
// server time (under a window manager; nothing offscreen).
void freshServerTime(QWidget *window)
{
    const QString title = window->windowTitle();
    window->setWindowTitle(title + u' ');
    window->setWindowTitle(title);
    QTest::qWait(20);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openingSequence();
    void refusedWithoutRight();
    void refusedWhileMaintenanceOpen();
    void closeGuard();
    void refusalGivesTheFocusBack();
    void organisationWindow();
    void startupOffers();
    void reminderPlacesLendingsAsTheMenuDoes();
    void iconsFollowTheirCommands();
    void numberingCommand();
    void detailTitleRenamesCommand();
    void fullTextCommand();
    void helpSaysWhereThePageIs();

private:
    TestEnv *m_env = nullptr;
    TMainForm *m_main = nullptr;
    QWidget *openCompany();
};

void TestMainWindow::init()
{
    m_env = new TestEnv;
    m_env->addUser("A01", "管理员", "pw");
    UserID = "A01";
    UserName = "管理员";
    m_env->grant("A01", 1, 6);
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','甲单位')"));
    m_main = new TMainForm;
    QVERIFY(m_main->Create());
}

void TestMainWindow::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != m_main && w->isVisible())
            w->close();
    delete m_main;
    delete m_env;
}

QWidget *TestMainWindow::openCompany()
{
    m_main->RunCommand("单位名称录入编辑");
    return m_main->findChild<TCompanyForm *>();
}

void TestMainWindow::openingSequence()
{
    QCOMPARE(m_main->windowTitle(), QString("甲单位zuze管理系统"));
    QWidget *first = openCompany();
    QVERIFY(first);
    QCOMPARE(m_main->KXMain()->OpenForms(), QStringList{"CompanyForm"});
    QMenu *open = m_main->KXMain()->MainMenu();
    QCOMPARE(open->title(), QString("打开的窗口"));
    QCOMPARE(open->actions().size(), 1);
    // Running the command again raises the same window; no second copy, no rights question.
    ExecSQL(kDatabaseName, "DELETE FROM SYS_RIGHT_TABLE");
    m_main->RunCommand("单位名称录入编辑");
    QCOMPARE(m_main->findChildren<TCompanyForm *>().size(), 1);
    QVERIFY(m_env->ui.messages.isEmpty());
    first->close();
    QTRY_COMPARE(m_main->KXMain()->OpenCount(), 0);
}

void TestMainWindow::refusedWithoutRight()
{
    ExecSQL(kDatabaseName, "DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID='A01'");
    m_env->grant("OTHER", 1, 6);
    QVERIFY(!openCompany());
    QCOMPARE(m_env->ui.last(), QString("您没有在程序\"单位名称录入编辑\"中的权限"));
}

void TestMainWindow::refusedWhileMaintenanceOpen()
{
    m_main->KXMain()->BackupOpen = true;
    QVERIFY(!openCompany());
    QCOMPARE(m_env->ui.last(), QString("当数据备份与恢复窗口打开时,不能打开其它的窗口"));
}

void TestMainWindow::closeGuard()
{
    m_main->show();
    QWidget *company = openCompany();
    QVERIFY(company);
    QVERIFY(!m_main->close());
    QCOMPARE(m_env->ui.last(), QString("请先关闭打开的全部子程序后,才能退出系统"));
    company->close();
    QTRY_COMPARE(m_main->KXMain()->OpenCount(), 0);
    QVERIFY(m_main->close());
}

void TestMainWindow::refusalGivesTheFocusBack()
{
    FirstRun = true; // no backup offer at the first showing
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    auto *company = qobject_cast<TCompanyForm *>(openCompany());
    QVERIFY(company);
    QVERIFY(QTest::qWaitForWindowActive(company));
    company->KXDBEdit1->setFocus();
    // Each command the main window refuses while a data window is open, and closing it.
    const QList<std::pair<QString, QString>> refusals{
        {"N_Repair", "请先关闭其它的窗口"}, {"N_Restore", "请先关闭其它的窗口"},
        {"N_Numbering", "请先关闭其它的窗口"}, {"", "请先关闭打开的全部子程序后,才能退出系统"}};
    for (const auto &[command, message] : refusals) {
        // The user went to the main window's menu. A window manager takes a request for the
        // focus only when it is newer than the one that gave the data window the focus: a
        // property changed brings the program a newer server time, as a click would.
        QTRY_VERIFY(m_main->isActiveWindow() || (freshServerTime(m_main), m_main->activateWindow(), false));
        if (command.isEmpty())
            QVERIFY(!m_main->close());
        else
            m_main->findChild<QAction *>(command)->trigger();
        QCOMPARE(m_env->ui.last(), message);
        // The keys go to the data window again, to the input that had them.
        QTRY_VERIFY2(company->isActiveWindow(), qPrintable(command));
        QCOMPARE(QApplication::focusWidget(), company->KXDBEdit1);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    QTRY_COMPARE(m_main->KXMain()->OpenCount(), 0);
}

void TestMainWindow::organisationWindow()
{
    auto *form = qobject_cast<TCompanyForm *>(openCompany());
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QString("单位资料编辑窗口"));
    QTRY_VERIFY(form->Query->IsActive());
    // A second organisation is refused.
    form->button_add->click();
    QCOMPARE(m_env->ui.last(), QString("单位名称只能有一个"));
    QVERIFY(!form->Query->IsEditing());
    // Renaming renews the caption.
    form->button_edit->click();
    QVERIFY(form->Query->IsEditing());
    form->KXDBEdit1->setFocus();
    form->KXDBEdit1->selectAll();
    QTest::keyClicks(form->KXDBEdit1, "Yi Org");
    QTest::keyClick(form, Qt::Key_F8);
    QVERIFY(!form->Query->IsEditing());
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE"), QString("Yi Org"));
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT EDIT_NAME FROM SYS_COMPANY_TABLE"), QString("管理员"));
    QCOMPARE(CompanyName, QString("Yi Org"));
    QCOMPARE(m_main->windowTitle(), QString("Yi Orgzuze管理系统"));
}

void TestMainWindow::startupOffers()
{
    int backups = 0;
    QStringList filters;
    m_main->RunBackup = [&backups] { ++backups; };
    m_main->OpenOverdueLendings = [&filters](const QString &filter) { filters << filter; };
    ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID) VALUES('A1')");
    ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,RETURN_LIMIT_DATE) VALUES('L1','A1','2000-01-01')");
    SaveSetting("过期未还提醒", "是");

    // A user who may not back up is not asked to.
    m_main->RunStartupOffers();
    QVERIFY(m_env->ui.messages.isEmpty());
    QCOMPARE(backups, 0);

    // No lending-query right: only the backup question (a server's backups are not made here).
    m_env->grant("A01", 2, 1);
    m_main->RunStartupOffers();
    QCOMPARE(m_env->ui.texts(), TestEnv::OnServer() ? QStringList() : QStringList{"是否备份数据 ?"});
    QCOMPARE(backups, TestEnv::OnServer() ? 0 : 1);

    m_env->grant("A01", 1, 4);
    m_env->ui.clear();
    SaveSetting("不自动数据备份", "是");
    m_main->RunStartupOffers();
    QCOMPARE(m_env->ui.messages.size(), 1);
    QVERIFY(m_env->ui.last().contains("有 1 个借阅档案过借阅期限未归还"));
    QCOMPARE(filters.size(), 1);
    QVERIFY(filters[0].startsWith("(A.RETURN_DATE IS NULL) AND (A.RETURN_LIMIT_DATE < '"));

    m_env->ui.clear();
    FirstRun = true;
    SaveSetting("不自动数据备份", "否");
    ExecSQL(kDatabaseName, "DELETE FROM KX_ARCHIVE_LEND_TABLE");
    m_main->RunStartupOffers();
    QVERIFY(m_env->ui.messages.isEmpty());
    FirstRun = false;
}

void TestMainWindow::reminderPlacesLendingsAsTheMenuDoes()
{
    m_env->grant("A01", 1, 4);
    ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID) VALUES('A1')");
    ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,RETURN_LIMIT_DATE) VALUES('L1','A1','2000-01-01')");
    SaveSetting("过期未还提醒", "是");
    // Shown as the program shows it after the logon; the reminder is answered yes, the sort
    // order taken as offered.
    const auto sortAsOffered = [](QDialog *d) {
        auto *sort = qobject_cast<TSelectItemForm *>(d);
        QVERIFY2(sort, qPrintable(d->windowTitle()));
        sort->button_okClick();
    };
    OnNextModal(sortAsOffered);
    m_main->showMaximized();
    QTRY_VERIFY(m_main->findChild<TQueryArchiveLendForm *>());
    QWidget *reminded = m_main->findChild<TQueryArchiveLendForm *>();
    QVERIFY(m_env->ui.last().contains("有 1 个借阅档案过借阅期限未归还"));
    QTRY_VERIFY(reminded->isVisible());
    QTest::qWait(100);
    const QRect fromReminder = reminded->frameGeometry();
    reminded->close();
    QTRY_COMPARE(m_main->KXMain()->OpenCount(), 0);
    QTRY_VERIFY(!m_main->findChild<TQueryArchiveLendForm *>());

    m_main->RunCommand("档案借阅记录查询管理");
    QWidget *fromMenu = m_main->findChild<TQueryArchiveLendForm *>();
    QVERIFY(fromMenu);
    QTRY_VERIFY(fromMenu->isVisible());
    QTest::qWait(100);
    // Where and as large as from the menu (it was sized and placed before the window manager had
    // maximised the main window, over its menu).
    QCOMPARE(fromReminder, fromMenu->frameGeometry());
    fromMenu->close();
}

void TestMainWindow::iconsFollowTheirCommands()
{
    // Every centre icon's command has its window; an icon of a disabled menu item says so.
    for (int i = 0; i < 5; ++i)
        QVERIFY2(m_main->CommandAction(m_main->PanelArchives->item(i)->text())->isEnabled(), qPrintable(QString::number(i)));
    m_main->CommandAction("档案明细资料查询管理")->setEnabled(false);
    emit m_main->PanelArchives->itemDoubleClicked(m_main->PanelArchives->item(2));
    QCOMPARE(m_env->ui.last(), QString("请先关闭打开的其它窗口"));
}

void TestMainWindow::numberingCommand()
{
    IsSystemUser = false;
    m_main->N_NumberingClick();
    QCOMPARE(m_env->ui.last(), QString("只有系统管理员才能有设置修改编号方式的权限"));
    IsSystemUser = true;
    QVERIFY(openCompany());
    m_main->N_NumberingClick();
    QCOMPARE(m_env->ui.last(), QString("请先关闭其它的窗口"));
    m_main->findChild<TCompanyForm *>()->close();
    QTRY_COMPARE(m_main->KXMain()->OpenCount(), 0);
    QString shown;
    OnNextModal([&shown](QDialog *d) {
        shown = d->windowTitle();
        d->reject();
    });
    m_main->N_NumberingClick();
    QCOMPARE(shown, QString("编号方式设置窗口"));
}

void TestMainWindow::detailTitleRenamesCommand()
{
    QCOMPARE(DetailTitle::Save("卷内文件"), DetailTitle::SaveResult::Saved);
    QVERIFY(m_main->CommandAction("卷内文件查询管理"));
    QCOMPARE(m_main->PanelArchives->item(2)->text(), QString("卷内文件查询管理"));
    QVERIFY(!m_main->CommandAction("档案明细资料查询管理"));
}

void TestMainWindow::fullTextCommand()
{
    QAction *command = m_main->CommandAction("全文检索");
    QVERIFY(command);
    QVERIFY(command->isEnabled());
    QCOMPARE(qobject_cast<QMenu *>(command->parent())->title(), QString("档案管理"));
    // The register's right admits to it.
    m_main->RunCommand("全文检索");
    QCOMPARE(m_env->ui.last(), QString("您没有在程序\"档案资料录入编辑管理\"中的权限"));
    QVERIFY(!m_main->findChild<TFullTextForm *>());

    m_env->grant("A01", 1, 2);
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,"
                                   "ARCHIVE_NAME) VALUES('K1','001','WS-1','会议通知')"));
    if (TestEnv::OnServer()) {
        // The index is the embedded engine's: the server edition says so and opens nothing.
        m_env->ui.clear();
        m_main->OpenFullText("通知");
        QCOMPARE(m_env->ui.texts(), QStringList{"服务器数据库版暂不提供全文检索,请用各窗口的查找功能查找资料"});
        QVERIFY(!m_main->findChild<TFullTextForm *>());
        return;
    }
    // What the register's search box does: the window opens and looks the words up.
    m_main->OpenFullText("通知");
    auto *form = m_main->findChild<TFullTextForm *>();
    QVERIFY(form);
    QCOMPARE(form->Label_Count->text(), QString("共找到 1 条，第 1/1 页"));
    QCOMPARE(m_main->KXMain()->OpenForms(), QStringList{"FullTextForm"});
    m_main->OpenFullText("会议");
    QCOMPARE(m_main->findChildren<TFullTextForm *>().size(), 1);
    QCOMPARE(form->Edit_Words->text(), QString("会议"));
    QCOMPARE(form->Hits().size(), 1);
    // Closed and asked again at once: the new window looks the words up.
    form->close();
    m_main->OpenFullText("通知");
    int shown = 0;
    for (TFullTextForm *f : m_main->findChildren<TFullTextForm *>()) {
        if (f->isVisible()) {
            ++shown;
            QCOMPARE(f->Edit_Words->text(), QString("通知"));
        }
    }
    QCOMPARE(shown, 1);
}

void TestMainWindow::helpSaysWhereThePageIs()
{
    QAction *help = nullptr;
    for (QAction *a : m_main->findChildren<QAction *>())
        if (a->text() == "帮助")
            help = a;
    QVERIFY(help);
    help->trigger();
    QCOMPARE(m_env->ui.opened.size(), 1);
    QVERIFY(m_env->ui.messages.isEmpty());

    // No program on this desktop opens the page: the user is told so and may keep a copy.
    m_env->ui.desktopOpens = false;
    const QString kept = m_env->root() + "/帮助.html";
    m_env->ui.saveFiles << kept;
    help->trigger();
    const QString page = m_env->ui.opened.last();
    QCOMPARE(m_env->ui.texts(), QStringList({"本机没有可以打开此类文件(.html)的程序。\r\n是否将文件另存到您选择的位置 ?",
                                             "文件已保存到：" + kept}));
    QCOMPARE(m_env->ui.messages.last().kind, TUiSeam::Kind::Done);
    QCOMPARE(ReadTestFile(kept), ReadTestFile(page));
    QVERIFY(ReadTestFile(kept).contains("<html"));
}

int main(int argc, char *argv[])
{
    TKXApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
