// The base window family driven on a real table through small concrete windows: rights on the
// record buttons, the add / edit / delete / save / cancel protocol on the function keys, the walk
// messages, the close refusals and the page-change refusals.
#include "controls/ControlTagUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "framework/KXAppPopFormUnit.h"
#include "framework/KXBasePopEditShowFormUnit.h"
#include "framework/KXChildUnit.h"
#include "framework/KXDFormUnit.h"
#include "framework/KXPageControlUnit.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Together with kProgram this is the rights key the windows are given; the rows SetRights writes
// carry group 1 and program 4, the numbers this key stands for here.
const QString kGroup = QStringLiteral("档案管理");
const QString kProgram = QStringLiteral("档案借阅记录查询管理"); // group 1, program 4

// Truncates whatever GetSQLNumber returns to int, which is enough for the COUNT(*) queries it is
// used with.
int Count(const QString &sql) { return int(GetSQLNumber(kDatabaseName, sql)); }
int LendNames() { return Count("SELECT COUNT(*) FROM KX_LEND_NAME_TABLE"); }

// Writes straight to the table, past any window's query, so an open window sees the row only after
// a Refresh, as walkMessages does; qFatal stops the whole test run rather than one test.
void AddLendName(const QString &name)
{
    if (!ExecSQL(kDatabaseName, "INSERT INTO KX_LEND_NAME_TABLE(LEND_NAME) VALUES(" + Engine::QuotedStr(name) + ")"))
        qFatal("insert failed");
}

// Gives the user one rights row for group 1, program 4, then sets each named column to '是'; the
// column names go into the SQL as they are, and the UPDATE matches every row of that user, so
// callers pass bare column names.
void SetRights(const QString &user, const QStringList &yes)
{
    ExecSQL(kDatabaseName, "INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID) VALUES(" + Engine::QuotedStr(user) + ",1,4)");
    for (const QString &column : yes)
        ExecSQL(kDatabaseName, "UPDATE SYS_RIGHT_TABLE SET " + column + " = '是' WHERE USE_ID = " + Engine::QuotedStr(user));
}

// The lending-person query as a window declares it.
void DescribeLendNames(TKXQuery *query)
{
    // Rows come back sorted by name, which is why walkMessages can rely on the order of 甲 and 乙.
    query->SetSql("SELECT * FROM KX_LEND_NAME_TABLE ORDER BY LEND_NAME");
    query->SetTableName("KX_LEND_NAME_TABLE", false);
    // Update and delete find the row by :OLD_LEND_NAME, so an edit that renames the row still
    // reaches the stored one; protocolOnFunctionKeys renames 王五 to 赵六 through it.
    query->SetUpdateSql("update KX_LEND_NAME_TABLE set LEND_NAME = :LEND_NAME, EDIT_NAME = :EDIT_NAME, "
                        "EDIT_DATE = :EDIT_DATE where LEND_NAME = :OLD_LEND_NAME",
                        "insert into KX_LEND_NAME_TABLE (LEND_NAME, CREATE_NAME, CREATE_DATE) "
                        "values (:LEND_NAME, :CREATE_NAME, :CREATE_DATE)",
                        "delete from KX_LEND_NAME_TABLE where LEND_NAME = :OLD_LEND_NAME");
    // Required with the label 借阅人: an empty save is refused with the text
    // saveTakesTextOfFocusedInput expects, which names this label.
    TFieldsData name;
    name.FieldName = "LEND_NAME";
    name.DisplayLabel = "借阅人";
    name.Required = true;
    query->SetFieldsData({name});
    // Checked when LEND_NAME changes: the SqlHead query is run for the new name and, with
    // FailWhenFound, any match refuses the save with Message and leaves the row open.
    TCheckData duplicate;
    duplicate.Terms = {TCheckTerm{"LEND_NAME", "LEND_NAME", {}, {}, "C"}};
    duplicate.TriggerField = "LEND_NAME";
    duplicate.SqlHead = "SELECT LEND_NAME FROM KX_LEND_NAME_TABLE WHERE ";
    duplicate.Message = "借阅人重复";
    duplicate.FailWhenFound = true;
    query->SetCheckData({duplicate});
    // New rows are stamped with the user and work date, edited rows with the editor and date; the
    // protocol test reads back CREATE_NAME and EDIT_NAME to prove both stamps.
    query->SetInsertData({{"CREATE_NAME", "建档人员", {}, 0, UserName, nullptr, "A", {}},
                          {"CREATE_DATE", "建档日期", {}, 0, WorkDate, nullptr, "A", {}}});
    query->SetEditData({{"EDIT_NAME", UserName}, {"EDIT_DATE", WorkDate}});
    // Names the edit by object name, so NameEdit must keep "KXEdit1" or the focus checks in
    // saveTakesTextOfFocusedInput fail.
    query->ActiveControl = "KXEdit1";
}

// The parent must already have a layout, since parent->layout() is used without a check; both
// callers create the QVBoxLayout first.
TKXDBEdit *NameEdit(QWidget *parent, TKXDataSource *source)
{
    auto *edit = new TKXDBEdit(parent);
    edit->setObjectName("KXEdit1");
    edit->SetDataSource(source);
    edit->SetDataField("LEND_NAME");
    parent->layout()->addWidget(edit);
    return edit;
}

// A single-table data window on KX_LEND_NAME_TABLE.
class TLendNameForm : public TKXDForm {
public:
    TKXDBEdit *KXEdit1;
    TKXNDBGrid *DBGrid1;
    // Without a rights key the window is left unrestricted: the "no rights key" row expects every
    // record button and print on.
    explicit TLendNameForm(bool withRightsKey)
    {
        setObjectName("LendNameForm");
        setWindowTitle("借阅人资料编辑窗口");
        if (withRightsKey)
            SetRightsKey(kGroup, kProgram);
        // The query is fully described before anything binds to it, and it is opened last, after
        // the edit and grid are attached; the result of OpenQuery is not checked here, so tests
        // assert IsActive themselves.
        DescribeLendNames(Query);
        new QVBoxLayout(Panel1);
        KXEdit1 = NameEdit(Panel1, DS);
        DBGrid1 = new TKXNDBGrid(Panel1);
        DBGrid1->setObjectName("DBGrid1");
        DBGrid1->SetDataSet(Query);
        Panel1->layout()->addWidget(DBGrid1);
        Query->OpenQuery();
    }
};

// Reads the state of the QAction behind the tool button rather than the button widget.
bool Enabled(QToolButton *button) { return TKXAppForm::ActionOf(button)->isEnabled(); }

// The windows map the function keys to the protocol: F5 add, F6 edit, F7 delete, F8 save, F9
// cancel, F12 close.
void Press(QWidget *target, Qt::Key key) { QTest::keyClick(target, key); }

} // namespace

class TestBaseForms : public QObject {
    Q_OBJECT
private slots:
    void rightsOnRecordButtons_data();
    void rightsOnRecordButtons();
    void protocolOnFunctionKeys();
    void saveTakesTextOfFocusedInput();
    void walkMessages();
    void closeRefusedWithUnsavedRow();
    void pageChangeRefusals();
    void masterDetailButtonsFollowPage();
    void popListPicksAndGuardsClose();
    void popEditorWorksOnCallersQuery();
};

// Columns: whether a rights key is set, which right columns are switched on, and the expected
// state of add/edit/delete and of print.
void TestBaseForms::rightsOnRecordButtons_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QStringList>("yes");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("print");
    QTest::newRow("no rights key") << false << QStringList() << true << true;
    QTest::newRow("edit right") << true << QStringList{"ADD_RIGHT"} << true << false;
    // The key is set but nothing is written for UserID, so every right is off and only find stays
    // on.
    QTest::newRow("no rights row") << true << QStringList() << false << false;
    QTest::newRow("browse and print only") << true << QStringList{"BROWSE_RIGHT", "PRINT_RIGHT"} << false << true;
    // Edit and delete follow the one "编辑" right, stored in ADD_RIGHT.
    QTest::newRow("edit and delete columns") << true << QStringList{"EDIT_RIGHT", "DELETE_RIGHT"} << false << false;
}

// Checks the buttons first, then that the keys obey the same rights rather than bypassing them.
void TestBaseForms::rightsOnRecordButtons()
{
    QFETCH(bool, withKey);
    QFETCH(QStringList, yes);
    QFETCH(bool, editing);
    QFETCH(bool, print);
    TestEnv env;
    // Grants go to U99; the tested user gets rights only through SetRights below.
    env.grant("U99", 1, 4);
    if (!yes.isEmpty())
        SetRights(UserID, yes);
    AddLendName("甲");
    QPointer<TLendNameForm> w = new TLendNameForm(withKey);
    w->show();
    QCOMPARE(w->Rights.Add, editing);

    auto checkBrowse = [&] {
        QCOMPARE(Enabled(w->button_add), editing);
        QCOMPARE(Enabled(w->button_edit), editing);
        QCOMPARE(Enabled(w->button_delete), editing);
        QCOMPARE(Enabled(w->button_print), print);
        QVERIFY(Enabled(w->button_find));
        QVERIFY(!Enabled(w->button_save));
        QVERIFY(!Enabled(w->button_cancel));
    };
    // In browse save and cancel are always off, whatever the rights.
    checkBrowse();
    // A row being edited (by the program, where the buttons cannot) keeps the record buttons off.
    QVERIFY(w->Query->EditRecord());
    QVERIFY(!Enabled(w->button_add) && !Enabled(w->button_edit) && !Enabled(w->button_delete));
    QVERIFY(Enabled(w->button_save) && Enabled(w->button_cancel));
    // F9 cancels the program's edit and the browse state must return exactly.
    Press(w, Qt::Key_F9);
    checkBrowse();
    // The keys follow the buttons.
    Press(w, Qt::Key_F5);
    // F5 starts an insert only when adding is allowed; otherwise the state stays Browse.
    QCOMPARE(w->Query->state() == TKXQuery::State::Insert, editing);
    w->Query->CancelRecord();
    // The queued Yes answers the delete question: with rights the row goes and one question is
    // logged, without rights F7 neither asks nor deletes.
    env.ui.answers.enqueue(true);
    Press(w, Qt::Key_F7);
    QCOMPARE(LendNames(), editing ? 0 : 1);
    QCOMPARE(env.ui.messages.size(), editing ? 1 : 0);
    delete w;
}

// Walks one row through add, refused duplicate, edit and delete, checking the stored table after
// each key.
void TestBaseForms::protocolOnFunctionKeys()
{
    TestEnv env;
    QPointer<TLendNameForm> w = new TLendNameForm(false);
    w->show();
    QVERIFY(w->Query->IsActive());

    // F7 and F6 on an empty list do nothing.
    Press(w, Qt::Key_F7);
    Press(w, Qt::Key_F6);
    QCOMPARE(w->Query->state(), TKXQuery::State::Browse);
    QVERIFY(env.ui.messages.isEmpty());

    Press(w, Qt::Key_F5);
    QCOMPARE(w->Query->state(), TKXQuery::State::Insert);
    // F5 while a row is being added does nothing: the add button is off.
    Press(w, Qt::Key_F5);
    QCOMPARE(w->Query->state(), TKXQuery::State::Insert);
    // setText does not emit textEdited, so the signal is sent by hand to run the edit's handling
    // of typed text.
    w->KXEdit1->setText("王五");
    emit w->KXEdit1->textEdited("王五");
    Press(w, Qt::Key_F8);
    QCOMPARE(w->Query->state(), TKXQuery::State::Browse);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT CREATE_NAME FROM KX_LEND_NAME_TABLE WHERE LEND_NAME = '王五'"), UserName);
    QVERIFY(env.ui.messages.isEmpty());

    // A second row with the same name is refused by the check and stays open.
    Press(w, Qt::Key_F5);
    // Sets the field through the query, past the edit, to trigger the duplicate check directly.
    w->Query->SetFieldText("LEND_NAME", "王五");
    Press(w, Qt::Key_F8);
    QCOMPARE(env.ui.texts(), QStringList{"借阅人重复"});
    QCOMPARE(w->Query->state(), TKXQuery::State::Insert);
    // Cancelling drops the refused row, leaving only 王五 stored.
    Press(w, Qt::Key_F9);
    QCOMPARE(LendNames(), 1);

    // Edit renames the row by its old key and stamps it.
    env.ui.clear();
    // F6 edits the current row, the one 王五 saved above.
    Press(w, Qt::Key_F6);
    QCOMPARE(w->Query->state(), TKXQuery::State::Edit);
    QVERIFY(w->Query->SetFieldText("LEND_NAME", "赵六"));
    Press(w, Qt::Key_F8);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT LEND_NAME || '/' || EDIT_NAME FROM KX_LEND_NAME_TABLE"),
             QString("赵六/") + UserName);

    // Delete asks; No keeps the row, Yes removes it.
    env.ui.answers << false << true;
    Press(w, Qt::Key_F7);
    QCOMPARE(LendNames(), 1);
    Press(w, Qt::Key_F7);
    QCOMPARE(LendNames(), 0);
    QCOMPARE(env.ui.messages.size(), 2);
    QCOMPARE(env.ui.messages[0].kind, TUiSeam::Kind::Question);

    // "确认" is hidden on the single-table window, and F12 closes it.
    QVERIFY(!TKXAppForm::ActionOf(w->button_check)->isVisible());
    // The window is deleted once closed, so the QPointer goes null; QTRY_VERIFY waits for that.
    Press(w, Qt::Key_F12);
    QTRY_VERIFY(!w);
}

void TestBaseForms::saveTakesTextOfFocusedInput()
{
    TestEnv env;
    QPointer<TLendNameForm> w = new TLendNameForm(false);
    w->show();
    // Waits until the window is active so focus checks are meaningful.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(w->button_add, Qt::LeftButton);
    // The new row focuses its ActiveControl; the text is typed and F8 pressed right there.
    QCOMPARE(QApplication::focusWidget(), w->KXEdit1);
    // Saved empty, the required name is refused and the focus comes back from the tool bar.
    QTest::keyClick(w->KXEdit1, Qt::Key_F8);
    QCOMPARE(env.ui.texts(), QStringList{"借阅人必须有一个值"});
    QCOMPARE(w->Query->state(), TKXQuery::State::Insert);
    QCOMPARE(QApplication::focusWidget(), w->KXEdit1);
    QTest::keyClicks(w->KXEdit1, "Li Si");
    QTest::keyClick(w->KXEdit1, Qt::Key_F8);
    QCOMPARE(w->Query->state(), TKXQuery::State::Browse);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT LEND_NAME FROM KX_LEND_NAME_TABLE"), QString("Li Si"));
    // After a successful save the focus sits on the tool bar rather than returning to the edit.
    QCOMPARE(QApplication::focusWidget(), w->ToolBar1);
    delete w;
}

// Calls the walk handlers directly, since their buttons are hidden.
void TestBaseForms::walkMessages()
{
    TestEnv env;
    QPointer<TLendNameForm> w = new TLendNameForm(false);
    w->show();
    // The walk buttons are hidden on the tool bar; their handlers still speak.
    QVERIFY(!w->button_next->isVisible());
    w->button_FirstClick();
    w->button_nextClick();
    QCOMPARE(env.ui.texts(), (QStringList{"没有数据记录", "没有数据记录"}));

    AddLendName("甲");
    AddLendName("乙");
    w->Query->Refresh();
    env.ui.clear();
    // Trace with two rows sorted 乙, 甲: First is silent, Prior at row 0 reports the first record,
    // the first next moves to row 1, the second reports the last, Last is silent; two messages,
    // ending on row 1.
    w->button_FirstClick();
    w->button_PriorClick();
    w->button_nextClick();
    w->button_nextClick();
    w->button_LastClick();
    QCOMPARE(env.ui.texts(), (QStringList{"已到第一个纪录", "已到最后一个纪录"}));
    QCOMPARE(w->Query->CurrentRow(), 1);

    // "确认" marks the window once there is a row.
    QVERIFY(!w->Confirmed);
    // Needs a current row, which exists after the refresh.
    w->button_checkClick();
    QVERIFY(w->Confirmed);
    delete w;
}

// An unsaved new row blocks every way out until it is cancelled.
void TestBaseForms::closeRefusedWithUnsavedRow()
{
    TestEnv env;
    QPointer<TLendNameForm> w = new TLendNameForm(false);
    w->show();
    Press(w, Qt::Key_F5);
    Press(w, Qt::Key_F12);
    QCOMPARE(env.ui.texts(), QStringList{"必须先保存或取消新增的数据或修改后的数据"});
    QVERIFY(w->isVisible());
    // Escape and the window's own close go through the same guard.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->close());
    // One refusal each for F12, Escape and close().
    QCOMPARE(env.ui.messages.size(), 3);
    QVERIFY(w->isVisible());
    Press(w, Qt::Key_F9);
    QVERIFY(w->close());
    QTRY_VERIFY(!w);
}

// The page control checks the master query before a page change and lets a window handler decide
// last.
void TestBaseForms::pageChangeRefusals()
{
    TestEnv env;
    QWidget window;
    auto *pages = new TKXPageControl(&window);
    pages->addTab(new QWidget, "主档");
    pages->addTab(new QWidget, "从档");
    TKXQuery master(&window);
    DescribeLendNames(&master);
    master.SetDatabaseName(kDatabaseName);
    QVERIFY(master.OpenQuery());
    TKXDataSource source(&window);
    source.SetDataSet(&master);
    pages->DataSources[2] = &source;
    pages->QyMaster = &master;
    window.resize(400, 300);
    window.show();
    // Clicks the tab bar so the change goes through the control's guard; setCurrentIndex, used
    // below, moves pages without any message.
    auto click = [pages](int index) {
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
    };

    // An empty master keeps the control on page 0 with a refusal.
    click(1);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(env.ui.texts(), QStringList{"没有主档数据记录，不能改变页面"});

    // With an empty master another page may still be left.
    env.ui.clear();
    pages->setCurrentIndex(1);
    click(0);
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(env.ui.messages.isEmpty());

    // An appended, unsaved master row also refuses the change; saving it gives the master a row
    // for the handler part.
    QVERIFY(master.AppendRecord());
    click(1);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(env.ui.texts(), QStringList{"必须先保存或取消新增的数据或修改后的数据"});
    QVERIFY(master.SetFieldText("LEND_NAME", "甲"));
    QVERIFY(master.SaveRecord());

    // The window's own handler has the last word.
    env.ui.clear();
    bool allow = false;
    // A handler returning false refuses silently; no message is logged.
    pages->OnChanging = [&allow] { return allow; };
    click(1);
    QCOMPARE(pages->currentIndex(), 0);
    allow = true;
    click(1);
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(env.ui.messages.isEmpty());
}

void TestBaseForms::masterDetailButtonsFollowPage()
{
    TestEnv env;
    QPointer<TKXMDForm> w = new TKXMDForm;
    // Only the master is fully described; the detail needs just a table name to open.
    DescribeLendNames(w->QyMaster);
    w->QyDetail->SetTableName("KX_ARCHIVE_LEND_TABLE");
    QVERIFY(w->QyMaster->OpenQuery());
    QVERIFY(w->QyDetail->OpenQuery());
    w->show();
    QCOMPARE(w->PageControl1->tabText(0), QString("主档"));
    QCOMPARE(w->PageControl1->tabText(1), QString("从档"));

    // On page 0 the keys act on the master query.
    Press(w, Qt::Key_F5);
    QCOMPARE(w->QyMaster->state(), TKXQuery::State::Insert);
    QVERIFY(!Enabled(w->button_add));
    w->QyMaster->SetFieldText("LEND_NAME", "甲");
    Press(w, Qt::Key_F8);
    QCOMPARE(LendNames(), 1);

    // Switching to page 1 makes the detail the active query, so F5 inserts there and leaves the
    // master in Browse.
    w->PageControl1->setCurrentIndex(1);
    QCOMPARE(w->ActiveQuery(), w->QyDetail);
    Press(w, Qt::Key_F5);
    QCOMPARE(w->QyDetail->state(), TKXQuery::State::Insert);
    QCOMPARE(w->QyMaster->state(), TKXQuery::State::Browse);
    // The tool bar now shows the detail's state.
    QVERIFY(Enabled(w->button_save));
    QVERIFY(!Enabled(w->button_add));
    // Cancelling the detail insert turns add back on.
    Press(w, Qt::Key_F9);
    QVERIFY(Enabled(w->button_add));
    delete w;
}

// A modal pick list: OK needs a chosen row and a saved one; close is refused while a row is being
// added.
void TestBaseForms::popListPicksAndGuardsClose()
{
    TestEnv env;
    TKXAppPopForm pick;
    DescribeLendNames(pick.Query);
    QVERIFY(pick.Query->OpenQuery());
    QCOMPARE(pick.button_Ok->text(), QString("确定[F3]"));
    QVERIFY(!pick.button_save->isEnabled() && !pick.button_cancel->isEnabled());

    bool done = false;
    int result = -1;
    // The callback runs inside the modal loop, so the keys act while ExecModal is waiting.
    OnNextModal([&](QDialog *dialog) {
        auto *form = static_cast<TKXAppPopForm *>(dialog);
        QTest::keyClick(form, Qt::Key_F3);
        QCOMPARE(env.ui.last(), QString("必须选择一个记录"));
        QTest::keyClick(form, Qt::Key_F5);
        form->Query->SetFieldText("LEND_NAME", "丙");
        // Neither OK nor close leaves a row half made.
        QTest::keyClick(form, Qt::Key_F3);
        QTest::keyClick(form, Qt::Key_F12);
        QVERIFY(form->isVisible());
        QTest::keyClick(form, Qt::Key_F8);
        QTest::keyClick(form, Qt::Key_F3);
        done = true;
    });
    result = ExecModal(&pick);
    QVERIFY(done);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(env.ui.texts().contains("必须先保存或取消新增的数据或修改后的数据"));
    // The caller still reads the chosen row.
    QCOMPARE(pick.Query->FieldText("LEND_NAME"), QString("丙"));
    QCOMPARE(LendNames(), 1);

    // A second run closed with F12 is rejected.
    OnNextModal([](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_F12); });
    QCOMPARE(ExecModal(&pick), int(QDialog::Rejected));
}

void TestBaseForms::popEditorWorksOnCallersQuery()
{
    TestEnv env;
    // Adding and browsing are allowed but not printing, which the disabled print button checks.
    SetRights(UserID, {"ADD_RIGHT", "BROWSE_RIGHT"});
    QWidget caller;
    new QVBoxLayout(&caller);
    TKXQuery query(&caller);
    query.SetDatabaseName(kDatabaseName);
    DescribeLendNames(&query);
    QVERIFY(query.OpenQuery());
    // The caller's host is recorded so the test can see the editor take the query over and give it
    // back.
    TKXQueryHost callerHost;
    query.Host = &callerHost;

    // The editor works on the caller's query rather than its own; the edit is bound through the
    // editor's data source and placed in its Body.
    TKXBasePopEditShowForm editor;
    editor.SetRightsKey(kGroup, kProgram);
    editor.SetDataSet(&query);
    auto *panel = new QWidget(&editor);
    new QVBoxLayout(panel);
    editor.Body->addWidget(panel);
    auto *source = editor.DS;
    TKXDBEdit *edit = NameEdit(panel, source);

    bool done = false;
    OnNextModal([&](QDialog *) {
        QTest::keyClick(&editor, Qt::Key_F3);
        QCOMPARE(env.ui.last(), QString("必须选择一个记录"));
        QVERIFY(editor.Button_add->isEnabled());
        QVERIFY(!editor.button_print->isEnabled()); // no print right
        QTest::keyClick(&editor, Qt::Key_F5);
        QCOMPARE(query.state(), TKXQuery::State::Insert);
        // While shown, the query speaks to this window's controls.
        QVERIFY(query.Host != &callerHost);
        QVERIFY(!edit->isReadOnly());
        // The editor's close refusal uses its own wording, different from the base windows' text.
        QVERIFY(!editor.close());
        QCOMPARE(env.ui.last(), QString("必须先按“保存”或“取消”按钮后才能关闭窗口"));
        edit->setText("丁");
        emit edit->textEdited("丁");
        QTest::keyClick(&editor, Qt::Key_F8);
        // Home followed by the prior handler on the first row reports the first record.
        QTest::keyClick(&editor, Qt::Key_Home);
        editor.button1_priorClick();
        QCOMPARE(env.ui.last(), QString("已到第一个纪录"));
        QTest::keyClick(&editor, Qt::Key_F3);
        done = true;
    });
    QCOMPARE(ExecModal(&editor), int(QDialog::Accepted));
    QVERIFY(done);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT LEND_NAME FROM KX_LEND_NAME_TABLE"), QString("丁"));
    // When the dialog ends the query speaks to the caller's host again and stays open.
    QCOMPARE(query.Host, &callerHost);
    // The caller's query stays open for the caller.
    QVERIFY(query.IsActive());
}

QTEST_MAIN(TestBaseForms)
#include "tst_baseforms.moc"
