// The window manager and the rights gate: rights lookup, the open-window list and its menu, the
// close guards, placement and keyboard movement of data windows.
#include "controls/ControlTagUnit.h"
#include "controls/KXEditUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "framework/KXBaseFormUnit.h"
#include "framework/KXChildUnit.h"
#include "framework/KXMainUnit.h"
#include "framework/KXRightUnit.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

// Qt Test case class: QTest runs each private slot as one test, and calls a slot named X_data
// before X to supply the rows that X reads with QFETCH.
class TestFramework : public QObject {
    Q_OBJECT
private slots:
    void rightsLookup_data();
    void rightsLookup();
    void rightsOfUnknownCatalogueNames();
    void singleRightsReadAndWrite();
    void registerListsWindowsInMenu();
    void registerWithoutMenuTellsIt();
    void dataWindowsStayAboveMainWindow();
    void isOpenRaisesAndDropsFreedWindows();
    void mainCloseRefusedWhileWindowsOpen();
    void childCloseRefusedWithUnsavedRow();
    void oneManagerPerWindow();
    void secondInstanceRefused();
    void secondInstanceBeforeLogonRaisesOnlyWhatIsShown();
    void showChildPlacement();
    void enterMovesFocus();
    void enterPressesFocusedButton();
};

namespace {

// Catalogue names that the rights lookups resolve to ids; setRight writes by ids directly
// (COMPOSE_ID 1, PROGRAM_ID 6), so these names and those ids must stay paired.
const QString kGroup = QStringLiteral("档案管理");
const QString kProgram = QStringLiteral("单位名称录入编辑"); // group 1, program 6

// Sets one right column of the user's row for group 1, program 6. When the count finds no row it
// inserts one first, so calls for several columns update that single row instead of adding one row
// per column.
void setRight(const QString &user, const QString &column, const QString &value)
{
    const QString where = QStringLiteral(" WHERE USE_ID = %1 AND COMPOSE_ID = 1 AND PROGRAM_ID = 6").arg(Engine::QuotedStr(user));
    if (GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_RIGHT_TABLE" + where) == 0)
        QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID) VALUES("
                                           + Engine::QuotedStr(user) + ",1,6)"));
    // The column name goes into the statement as written and must be a real column of
    // SYS_RIGHT_TABLE; only the user and the value are quoted.
    QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("UPDATE SYS_RIGHT_TABLE SET %1 = %2").arg(column, Engine::QuotedStr(value)) + where));
}

// A main window with its manager and the "打开的窗口" menu.
struct MainFixture {
    // Declared first so it is destroyed last; the manager and every window opened through open()
    // are its children and go with it.
    QMainWindow main;
    QMenu *menu;
    TKXMain *manager;
    MainFixture()
    {
        // A menu ahead of the managed one, so the managed menu is not the only entry on the bar.
        main.menuBar()->addMenu("档案管理");
        // Starts with an empty title; registerListsWindowsInMenu checks that the manager sets the
        // title and visibility itself.
        menu = main.menuBar()->addMenu(QString());
        manager = new TKXMain(&main);
        manager->DataBaseName = kDatabaseName;
        manager->SetMainMenu(menu);
        main.resize(1000, 800);
    }
    // A data window owned by the main window, shown and registered as the main window does.
    TKXBaseForm *open(const QString &formName, const QString &caption, int *clicks = nullptr)
    {
        // Parented to the main window, so the window system treats it as owned by it (see
        // dataWindowsStayAboveMainWindow).
        auto *w = new TKXBaseForm(&main);
        w->setObjectName(formName);
        w->resize(300, 200);
        // Without NotTopShow the window gets the stay-on-top hint, as showChildPlacement shows.
        w->KXChild->NotTopShow = true;
        // 90 is the most the window may sit below the main frame's top.
        w->KXChild->ShowChild(90);
        // The lambda holds the pointer by value and counts a menu trigger only when a counter was
        // passed.
        manager->RegisterChild(formName, w, [clicks] { if (clicks) ++*clicks; }, caption);
        return w;
    }
    QStringList menuTexts() const
    {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        return texts;
    }
};

} // namespace

void TestFramework::rightsLookup_data()
{
    // Each row lists the columns set to 是 for U01, the expected browse right, and whether a row
    // for U01 exists at all.
    QTest::addColumn<QStringList>("yes");    // columns set to 是 for the user
    QTest::addColumn<bool>("browse");
    QTest::addColumn<bool>("found");
    QTest::newRow("no row") << QStringList() << false << false;
    QTest::newRow("row without browse") << QStringList{"ADD_RIGHT", "PRINT_RIGHT"} << false << true;
    QTest::newRow("browse only") << QStringList{"BROWSE_RIGHT"} << true << true;
}

void TestFramework::rightsLookup()
{
    QFETCH(QStringList, yes);
    QFETCH(bool, browse);
    QFETCH(bool, found);
    TestEnv env;
    // Another user's full rights must not leak to this one.
    env.grant("U99", 1, 6);
    for (const QString &column : yes)
        setRight("U01", column, "是");

    // The manager is attached to a main window even though only lookups run here.
    QMainWindow main;
    TKXMain manager(&main);
    manager.DataBaseName = kDatabaseName;
    QCOMPARE(manager.HasBrowseRight(kGroup, kProgram, "U01"), browse);
    TRightSet rights;
    // GetRights returns true in the "no row" case too, so its result reports that the lookup ran;
    // Found is what tells whether the user has a row.
    QVERIFY(manager.GetRights(kGroup, kProgram, rights, "U01"));
    QCOMPARE(rights.Found, found);
    QCOMPARE(rights.Browse, browse);
    QCOMPARE(rights.Add, yes.contains("ADD_RIGHT"));
    QCOMPARE(rights.Print, yes.contains("PRINT_RIGHT"));
    // Rights that setRight never wrote stay false in every row.
    QVERIFY(!rights.Edit && !rights.Delete && !rights.Verify && !rights.Currency);
    // No row shows the user a message; a missing rights row is not an error.
    QVERIFY(env.ui.messages.isEmpty());

    // U99's full grant is still read as U99's, so the lookup is by user and not by group and
    // program alone.
    QVERIFY(manager.HasBrowseRight(kGroup, kProgram, "U99"));
}

// An unknown group or program name makes ReadRights return false, show one message and leave the
// set without Found or Browse.
void TestFramework::rightsOfUnknownCatalogueNames()
{
    TestEnv env;
    env.grant("U01", 1, 6);
    TRightSet rights;
    QVERIFY(!ReadRights(kDatabaseName, "没有的组", kProgram, "U01", rights));
    // The message is the group name the caller gave, followed by fixed text.
    QCOMPARE(env.ui.texts(), QStringList{"没有的组程序组找不到"});
    QVERIFY(!rights.Found && !rights.Browse);

    env.ui.clear();
    QVERIFY(!ReadRights(kDatabaseName, kGroup, "没有的程序", "U01", rights));
    QCOMPARE(env.ui.texts(), QStringList{kGroup + "程序找不到"});
    QVERIFY(!rights.Found && !rights.Browse);

    // Names and the user travel as quoted values, never as SQL.
    env.ui.clear();
    // A group name carrying a quote and an OR clause is just an unknown name, so the lookup fails.
    QVERIFY(!ReadRights(kDatabaseName, kGroup + "' OR '1'='1", kProgram, "U01", rights));
    // Group and program exist, so the call succeeds, but no row has that literal user, so Found
    // stays false.
    QVERIFY(ReadRights(kDatabaseName, kGroup, kProgram, "X' OR '1'='1", rights));
    QVERIFY(!rights.Found);
}

void TestFramework::singleRightsReadAndWrite()
{
    TestEnv env;
    QWidget window;
    TKXChild child(&window);
    child.DataBaseName = kDatabaseName;
    // With no row yet, a right reads as 否.
    QCOMPARE(child.GetRight("U01", "1", "6", riBrowse), QString("否"));

    // A new row carries the one right written; the others stay empty, which reads as 否.
    QVERIFY(child.SetRight("U01", "1", "6", riBrowse, "是"));
    QCOMPARE(child.GetRight("U01", "1", "6", riBrowse), QString("是"));
    QCOMPARE(child.GetRight("U01", "1", "6", riAdd), QString("否"));
    QVERIFY(child.SetRight("U01", "1", "6", riAdd, "是"));
    QVERIFY(child.SetRight("U01", "1", "6", riBrowse, "否"));
    // Three writes for the same user and ids leave exactly one row.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'U01'"), 1.0);
    // The concatenation ADD_RIGHT || BROWSE_RIGHT reads 是否, so both writes landed in that single
    // row.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ADD_RIGHT || BROWSE_RIGHT FROM SYS_RIGHT_TABLE"), QString("是否"));

    // Ids are numbers and indexes name a right column, or nothing is done.
    QVERIFY(!child.SetRight("U01", "1 OR 1=1", "6", riAdd, "否"));
    // riCount is refused like an id that is not a number.
    QVERIFY(!child.SetRight("U01", "1", "6", riCount, "否"));
    // A non-numeric id reads as 否 instead of reaching the table.
    QCOMPARE(child.GetRight("U01", "1", "6 OR 1=1", riAdd), QString("否"));
    // The refused writes changed nothing: ADD_RIGHT still holds 是.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ADD_RIGHT FROM SYS_RIGHT_TABLE"), QString("是"));

    // With no database name SetRight writes nothing and reports it through a message.
    child.DataBaseName.clear();
    QVERIFY(!child.SetRight("U01", "1", "6", riAdd, "否"));
    QCOMPARE(env.ui.last(), QString("DataBaseName必须有一个值"));
}

void TestFramework::registerListsWindowsInMenu()
{
    TestEnv env;
    MainFixture f;
    // Before any window is registered the managed menu is hidden.
    QVERIFY(!f.menu->menuAction()->isVisible());

    int clicksA = 0;
    QPointer<TKXBaseForm> a = f.open("ArchiveForm", "档案资料录入编辑管理", &clicksA);
    QPointer<TKXBaseForm> b = f.open("CompanyForm", "单位名称录入编辑");
    // OpenForms lists the newest window first, while the menu below keeps the order of opening.
    QCOMPARE(f.manager->OpenForms(), (QStringList{"CompanyForm", "ArchiveForm"}));
    QCOMPARE(f.menu->title(), QString("打开的窗口"));
    QVERIFY(f.menu->menuAction()->isVisible());
    QCOMPARE(f.menuTexts(), (QStringList{"档案资料录入编辑管理", "单位名称录入编辑"}));

    // The menu item runs the command that opened the window.
    f.menu->actions().first()->trigger();
    QCOMPARE(clicksA, 1);

    // Closing a registered window removes both its entry and its menu item.
    QVERIFY(a->close());
    QCOMPARE(f.manager->OpenForms(), QStringList{"CompanyForm"});
    QCOMPARE(f.menuTexts(), QStringList{"单位名称录入编辑"});
    QVERIFY(b->close());
    QCOMPARE(f.manager->OpenCount(), 0);
    QVERIFY(f.menu->actions().isEmpty());
    QVERIFY(!f.menu->menuAction()->isVisible());
    // When the last window goes the menu is hidden and its title cleared again.
    QCOMPARE(f.menu->title(), QString());
    // QTRY_VERIFY spins the event loop until both QPointers read null, so the freeing may come
    // after close() returns.
    QTRY_VERIFY(!a && !b); // freed on close
}

void TestFramework::registerWithoutMenuTellsIt()
{
    TestEnv env;
    QMainWindow main;
    TKXMain manager(&main);
    auto *w = new TKXBaseForm(&main);
    // Without SetMainMenu the window is still recorded; only the missing menu is reported.
    manager.RegisterChild("ArchiveForm", w, {}, "档案");
    QCOMPARE(env.ui.texts(), QStringList{"没有主菜单索引"});
    QCOMPARE(manager.OpenForms(), QStringList{"ArchiveForm"});
    // Freed by hand here, before the manager and main window leave scope.
    delete w;
}

void TestFramework::dataWindowsStayAboveMainWindow()
{
    TestEnv env;
    MainFixture f;
    f.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.main));
    TKXBaseForm *w = f.open("ArchiveForm", "档案");
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Owned by the main window as the window system sees it, so kept above it.
    QCOMPARE(w->windowHandle()->transientParent(), f.main.windowHandle());
    QCOMPARE(w->windowHandle()->type(), Qt::Dialog);
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Stacking can only be checked with a running window manager; without one the test ends after
    // the flag checks.
    if (!WindowManagerRuns())
        return;
    // A click on the main window brings it forward; the data window stays above it.
    f.main.activateWindow();
    f.main.raise();
    QTRY_VERIFY(f.main.isActiveWindow());
    // A fixed wait gives the window manager time to restack before the order is read.
    QTest::qWait(200);
    const QList<WId> order = StackingOrder();
    QVERIFY(order.contains(f.main.winId()) && order.contains(w->winId()));
    // A higher index in StackingOrder is higher in the stack, so the data window must come after
    // the main window.
    QVERIFY(order.indexOf(w->winId()) > order.indexOf(f.main.winId()));
    w->close();
}

void TestFramework::isOpenRaisesAndDropsFreedWindows()
{
    TestEnv env;
    MainFixture f;
    QVERIFY(!f.manager->IsOpen("ArchiveForm"));
    TKXBaseForm *a = f.open("ArchiveForm", "档案");
    // Minimized first so the test can see IsOpen bring it back.
    a->showMinimized();
    // IsOpen on an open window returns true and also restores and shows it.
    QVERIFY(f.manager->IsOpen("ArchiveForm"));
    QVERIFY(!a->isMinimized());
    QVERIFY(a->isVisible());
    QCOMPARE(f.manager->OpenCount(), 1);

    // A window freed without closing leaves no entry behind.
    delete a;
    // Deleting the window removes its entry and menu item just as closing does.
    QVERIFY(!f.manager->IsOpen("ArchiveForm"));
    QCOMPARE(f.manager->OpenCount(), 0);
    QVERIFY(f.menu->actions().isEmpty());
}

void TestFramework::mainCloseRefusedWhileWindowsOpen()
{
    TestEnv env;
    MainFixture f;
    f.main.show();
    TKXBaseForm *a = f.open("ArchiveForm", "档案");
    // The main window refuses to close while any registered window is open, shows the message and
    // stays visible.
    QVERIFY(!f.main.close());
    QCOMPARE(env.ui.texts(), QStringList{"请先关闭打开的全部子程序后,才能退出系统"});
    QVERIFY(f.main.isVisible());

    env.ui.clear();
    QVERIFY(a->close());
    // Once the last data window is closed the main window closes without a message.
    QVERIFY(f.main.close());
    QVERIFY(env.ui.messages.isEmpty());
}

void TestFramework::childCloseRefusedWithUnsavedRow()
{
    TestEnv env;
    MainFixture f;
    QPointer<TKXBaseForm> w = f.open("LendForm", "借阅人");
    // Parented to the window, so it goes when the window is freed; its default tag makes its
    // unsaved rows block the close.
    auto *query = new TKXQuery(w);
    query->SetDatabaseName(kDatabaseName);
    query->SetTableName("KX_LEND_NAME_TABLE");
    QVERIFY(query->OpenQuery());
    // A query with another tag (a lookup list) is not the window's business.
    auto *lookup = new TKXQuery(w);
    // Tag 1 keeps this query out of the unsaved-row check, so its appended row below does not
    // block the close.
    SetControlTag(lookup, 1);
    lookup->SetDatabaseName(kDatabaseName);
    lookup->SetTableName("KX_LEND_NAME_TABLE");
    QVERIFY(lookup->OpenQuery());
    QVERIFY(lookup->AppendRecord());

    // An appended, unsaved row in the untagged query makes close() return false.
    QVERIFY(query->AppendRecord());
    QVERIFY(!w->close());
    QCOMPARE(env.ui.texts(), QStringList{"必须先保存或取消新增的数据或修改后的数据"});
    // A refused close leaves the manager's entry in place.
    QCOMPARE(f.manager->OpenCount(), 1);

    // Cancelling the row removes the only thing that blocked the close.
    query->CancelRecord();
    QVERIFY(w->close());
    QCOMPARE(f.manager->OpenCount(), 0);
    QVERIFY(f.menu->actions().isEmpty());
    QTRY_VERIFY(!w);
}

void TestFramework::oneManagerPerWindow()
{
    QMainWindow main;
    TKXMain first(&main);
    // A second manager on the same main window throws std::logic_error from its constructor.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, TKXMain second(&main));
    QWidget window;
    TKXChild child(&window);
    try {
        TKXChild again(&window);
        QFAIL("a second TKXChild was accepted");
    } catch (const std::logic_error &e) {
        // The child guard throws with its own fixed text.
        QCOMPARE(QString::fromUtf8(e.what()), QString("TKXChild控件只能有一个"));
    }
    // The refused constructor leaves no second TKXChild among the window's children.
    QCOMPARE(window.findChildren<TKXChild *>().size(), 1);
}

void TestFramework::secondInstanceRefused()
{
    TestEnv env(false);
    QMainWindow running;
    TKXMain first(&running);
    // Start succeeds for the first copy.
    QVERIFY(first.Start());
    // Minimized so the test can see the second Start bring it back.
    running.showMinimized();

    QMainWindow second;
    TKXMain other(&second);
    // A second Start fails and shows the message.
    QVERIFY(!other.Start());
    QCOMPARE(env.ui.texts(), QStringList{"程序已经运行"});
    // The running one is asked to come forward.
    QTRY_VERIFY(!running.isMinimized());
}

void TestFramework::secondInstanceBeforeLogonRaisesOnlyWhatIsShown()
{
    TestEnv env(false);
    // The first copy is still at its logon window: the main window is made but not shown.
    QMainWindow running;
    TKXMain first(&running);
    QVERIFY(first.Start());
    QDialog logon;
    logon.setWindowTitle("用户登陆窗口");
    logon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logon));
    // The logon window is minimized so its restoring can be checked.
    logon.showMinimized();

    QMainWindow second;
    TKXMain other(&second);
    QVERIFY(!other.Start());
    QCOMPARE(env.ui.texts(), QStringList{"程序已经运行"});
    QTRY_VERIFY(!logon.isMinimized());
    // Activation needs a window manager; without one only the restoring is checked.
    if (WindowManagerRuns())
        QTRY_VERIFY(logon.isActiveWindow());
    // After a short wait the unshown main window must still be hidden: bringing the copy forward
    // does not show it.
    QTest::qWait(100);
    QVERIFY(!running.isVisible());
}

void TestFramework::showChildPlacement()
{
    TestEnv env(false);
    QMainWindow main;
    main.setGeometry(0, 0, 1000, 800);
    // Read after setGeometry, since placement is computed from the frame.
    const QRect frame = main.frameGeometry();

    TKXBaseForm centred(&main);
    centred.resize(400, 300);
    centred.KXChild->NotTopShow = true;
    // ShowChild returns the window it placed and shows it.
    QCOMPARE(centred.KXChild->ShowChild(90), &centred);
    QVERIFY(centred.isVisible());
    // Centred across, at most 90 pixels down.
    QCOMPARE(centred.frameGeometry().topLeft(), frame.topLeft() + QPoint(qRound((frame.width() - 400) / 2.0 - 1), 90));
    QVERIFY(!(centred.windowFlags() & Qt::WindowStaysOnTopHint));

    TKXBaseForm corner(&main);
    SetControlTag(&corner, 10);
    // Tag 10 selects the corner placement: top-left at (-4, -4) instead of centring on the main
    // frame.
    corner.KXChild->ShowChild(90);
    QCOMPARE(corner.frameGeometry().topLeft(), QPoint(-4, -4));
    // Without NotTopShow the window stays above the others.
    QVERIFY(corner.windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestFramework::enterMovesFocus()
{
    TestEnv env(false);
    TKXBaseForm w;
    // Created first, so it comes before second in the focus chain.
    auto *first = new TKXEdit(&w);
    auto *second = new TKXEdit(&w);
    first->move(0, 0);
    second->move(0, 30);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    first->setFocus();
    // Return in an input moves focus to the next input, and Up moves it back.
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), first);

    // With Enter-moving off, Return leaves focus where it is.
    w.KXChild->SetEnterMove(false);
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), first);
    w.KXChild->SetEnterMove(true);
    w.KXChild->SetOptions(2); // arrows only
    // With options 2, Return no longer moves focus, but Down still does.
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), second);
}

void TestFramework::enterPressesFocusedButton()
{
    TestEnv env(false);
    // A data window (Enter moves between its inputs), a plain dialog and a plain window.
    TKXBaseForm data;
    QDialog dialog;
    QWidget plain;
    // The same checks run on a data window, a plain dialog and a plain widget.
    for (QWidget *window : std::initializer_list<QWidget *>{&data, &dialog, &plain}) {
        auto *edit = new TKXEdit(window);
        auto *button = new QPushButton("确定[F3]", window);
        // With autoDefault off, QDialog's own default-button handling does not press this button,
        // so the counted clicks come from the key handling being tested.
        button->setAutoDefault(false);
        edit->move(0, 0);
        button->move(0, 30);
        int clicks = 0;
        connect(button, &QPushButton::clicked, window, [&clicks] { ++clicks; });
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        // Keypad Enter counts the same as Return.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicks, 2);
        // Enter in an input does not press it.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(clicks, 2);
        // A disabled button is not pressed by Return.
        button->setEnabled(false);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicks, 2);
        // Hidden so the next window in the loop can become active.
        window->hide();
    }
}

// QTEST_MAIN builds the main() that creates the QApplication and runs every slot of TestFramework.
QTEST_MAIN(TestFramework)
#include "tst_framework.moc"
