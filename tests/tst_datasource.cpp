/*
 * Builds a small window around a query and its data source, then drives the query through its
 * states and checks how every bound control and command button follows. The data source receives
 * the query through SetDataSet and its command buttons as fields; controls carry tags that decide
 * how they react. The helper checkState holds the expected picture for browse and edit: which
 * controls switch, which stay fixed and which are left alone. Further tests cover user rights on
 * buttons, data-aware editing of the current row, the order of the window's own stateChanged
 * handler, and turning ActiveColor off.
 */
#include "controls/ControlTagUnit.h"
#include "controls/KXComboEditUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDBLookupUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXEditUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {

// Three distinct colour values, so a comparison shows which of the data source's colours a control
// received.
constexpr int kBrowse = 0xF0F0E0;
constexpr int kEdit = 0xFFFFFF;
constexpr int kFocus = 0x00FFFF;

// A user window in miniature: the query, its data source and one control of every kind and tag
// the state handling distinguishes.
struct Fixture {
    // Declared first, so the test environment (with its user table) exists before the query and
    // the controls are built.
    TestEnv env;
    QWidget window;
    TKXQuery query;
    TKXDataSource ds{&window};

    // Each control is parented to window, so window owns and deletes them. These initialisers rely
    // on window being declared above, because class members are built in declaration order.
    QTableView *grid = add<QTableView>("DBGrid1");
    QTableView *grid1 = add<QTableView>("DBGrid2", 1);
    TKXEdit *edit = add<TKXEdit>("KXEdit1");
    TKXEdit *edit2 = add<TKXEdit>("KXEdit2", 2);
    TKXEdit *edit100 = add<TKXEdit>("KXEdit3", 100);
    TKXDBEdit *dbEdit = add<TKXDBEdit>("KXDBEdit1");
    TKXDBEdit *dbEdit3 = add<TKXDBEdit>("KXDBEdit2", 3);
    TKXDBComboEdit *dbCombo = add<TKXDBComboEdit>("KXDBComboEdit1");
    TKXComboEdit *combo = add<TKXComboEdit>("KXComboEdit1");
    TKXComboEdit *combo6 = add<TKXComboEdit>("KXComboEdit2", 6);
    TKXComboEdit *combo7 = add<TKXComboEdit>("KXComboEdit3", 7);
    TKXListBox *list = add<TKXListBox>("KXListBox1");
    TKXListBox *list2 = add<TKXListBox>("KXListBox2", 2);
    TKXDBLookupListBox *lookup = add<TKXDBLookupListBox>("KXDBListBoxUser");
    TKXDBLookupListBox *lookup200 = add<TKXDBLookupListBox>("KXDBListBoxProgram", 200);
    QPushButton *button30 = add<QPushButton>("button_type", 30);
    QPushButton *button5 = add<QPushButton>("button_path", 5);

    QPushButton *add_ = button("button_add");
    QPushButton *edit_ = button("button_edit");
    QPushButton *delete_ = button("button_delete");
    QPushButton *print = button("button_print");
    QPushButton *check = button("button_check");
    QPushButton *find = button("button_find");
    QPushButton *close = button("button_close");
    QPushButton *save = button("button_save");
    QPushButton *cancel = button("button_cancel");
    // A toolbar action rather than a widget; enabled() handles both kinds.
    QAction *toolNew = new QAction("增加", &window);

    // A window opened from this one keeps its own state.
    QDialog *editor = new QDialog(&window);
    // Parented to the dialog rather than to window, so checkState can confirm that switching
    // states skips controls that belong to another window.
    TKXEdit *editorEdit = new TKXEdit(editor);

    Fixture()
    {
        // The single row that dataAwareEditFollowsRow reads back: USE_ID U01, with the user name
        // in USE_NAME.
        env.addUser("U01", "张三", "pw");
        query.SetDatabaseName(kDatabaseName);
        query.SetTableName("SYS_USER_TABLE");
        ds.BrowseColor = kBrowse;
        ds.EditColor = kEdit;
        ds.ColorOnFocus = kFocus;
        ds.Button_Add = add_;
        ds.ButtonNew = toolNew;
        ds.Button_Edit = edit_;
        ds.Button_Delete = delete_;
        ds.Button_Print = print;
        ds.Button_Check = check;
        ds.Button_Find = find;
        ds.Button_Close = close;
        ds.Button_Save = save;
        ds.Button_Cancel = cancel;
        // The buttons and colours are set before the dataset is attached, so the first state
        // change already finds them.
        ds.SetDataSet(&query);
        dbEdit->SetDataSource(&ds);
        dbEdit->SetDataField("USE_NAME");
        dbCombo->SetDataSource(&ds);
        dbCombo->SetDataField("USE_ID");
        // Given an unusual state and colour so checkState can prove the state switch leaves
        // tag-100 controls untouched.
        edit100->setEnabled(false);
        edit100->setColor(0x123456);
        // Any switch that recoloured this tag-3 edit would replace this value, which checkState
        // compares.
        dbEdit3->setColor(0x222222);
        editorEdit->setInputReadOnly(false);
    }

    template <class T> T *add(const QString &name, int tag = 0)
    {
        auto *control = new T(&window);
        control->setObjectName(name);
        // Tag 0 is the default, so untagged controls get the plain behaviour.
        SetControlTag(control, tag);
        return control;
    }
    QPushButton *button(const QString &name) { return add<QPushButton>(name); }

    // Buttons expected enabled only in browse state; editButtons lists the pair expected enabled
    // only while a row is edited.
    QList<QObject *> browseButtons() const { return {add_, toolNew, edit_, delete_, print, check, find, close}; }
    QList<QObject *> editButtons() const { return {save, cancel}; }
};

bool enabled(QObject *o)
{
    // QAction is not a QWidget, so it needs its own cast; any other object is assumed to be a
    // widget.
    if (auto *a = qobject_cast<QAction *>(o))
        return a->isEnabled();
    return qobject_cast<QWidget *>(o)->isEnabled();
}

// browse true expects browse state, false expects append or edit. Tagged controls show the
// exceptions: tag 1 and tag 2 keep grids and lists enabled, tag 2 keeps plain edits read-only, tag
// 6 inverts the combo button, tag 7 makes a combo read-only with the button following browse, and
// tag 200 never makes a lookup's input read-only.
void checkState(Fixture &f, bool browse)
{
    QCOMPARE(f.grid->isEnabled(), browse);
    QVERIFY(f.grid1->isEnabled());
    QCOMPARE(f.button30->isEnabled(), browse);
    QCOMPARE(f.button5->isEnabled(), browse);

    QCOMPARE(f.edit->isReadOnly(), browse);
    QCOMPARE(f.edit->color(), browse ? kBrowse : kEdit);
    // In browse state the focus colour is the browse colour, so focusing a read-only edit does not
    // change how it looks.
    QCOMPARE(f.edit->colorOnFocus(), browse ? kBrowse : kFocus);
    QVERIFY(f.edit2->isReadOnly());
    QCOMPARE(f.edit2->color(), browse ? kBrowse : kEdit);
    QCOMPARE(f.dbEdit->isReadOnly(), browse);

    // Always read-only, out of the Tab order, colour untouched.
    QVERIFY(f.dbEdit3->isReadOnly());
    QCOMPARE(f.dbEdit3->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(f.dbEdit3->color(), 0x222222);

    QCOMPARE(f.dbCombo->isReadOnly(), browse);
    QCOMPARE(f.dbCombo->buttonEnabled(), !browse);
    QCOMPARE(f.combo->isReadOnly(), browse);
    QCOMPARE(f.combo->buttonEnabled(), !browse);
    QCOMPARE(f.combo6->isReadOnly(), browse);
    QCOMPARE(f.combo6->buttonEnabled(), browse);
    QVERIFY(f.combo7->isReadOnly());
    QCOMPARE(f.combo7->buttonEnabled(), browse);

    QCOMPARE(f.list->isEnabled(), browse);
    QVERIFY(f.list2->isEnabled());
    QCOMPARE(f.list->color(), browse ? kBrowse : kEdit);
    QCOMPARE(f.lookup->inputReadOnly(), browse);
    QVERIFY(!f.lookup200->inputReadOnly());
    QCOMPARE(f.lookup->color(), browse ? kBrowse : kEdit);

    // Left alone.
    QVERIFY(!f.edit100->isEnabled());
    QCOMPARE(f.edit100->color(), 0x123456);
    QVERIFY(!f.editorEdit->isReadOnly());

    for (QObject *b : f.browseButtons())
        QVERIFY2(enabled(b) == browse, qPrintable(b->objectName()));
    for (QObject *b : f.editButtons())
        QVERIFY2(enabled(b) == !browse, qPrintable(b->objectName()));
}

} // namespace

class TestDataSource : public QObject {
    Q_OBJECT
private slots:
    void statesSwitchControlsAndButtons();
    void rightsDisableButtonsInEveryState_data();
    void rightsDisableButtonsInEveryState();
    void dataAwareEditFollowsRow();
    void windowHandlerRunsAfter();
    void inactiveColourChangesNothing();
};

void TestDataSource::statesSwitchControlsAndButtons()
{
    Fixture f;
    // Opening puts the query in browse state; append and edit both lead to edit state, and
    // cancelling each returns to browse.
    QVERIFY(f.query.OpenQuery());
    checkState(f, true);
    QVERIFY(f.query.AppendRecord());
    checkState(f, false);
    f.query.CancelRecord();
    checkState(f, true);
    QVERIFY(f.query.EditRecord());
    checkState(f, false);
    f.query.CancelRecord();
    checkState(f, true);
}

void TestDataSource::rightsDisableButtonsInEveryState_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("add") << "RightAdd" << QStringList{"button_add", "tool_new"};
    QTest::newRow("edit") << "RightEdit" << QStringList{"button_edit"};
    QTest::newRow("delete") << "RightDelete" << QStringList{"button_delete"};
    QTest::newRow("print") << "RightPrint" << QStringList{"button_print"};
    QTest::newRow("check") << "RightCheck" << QStringList{"button_check"};
}

void TestDataSource::rightsDisableButtonsInEveryState()
{
    QFETCH(QString, right);
    QFETCH(QStringList, buttons);
    Fixture f;
    // Gives the action the name listed in the RightAdd row, so the name check below matches it.
    f.toolNew->setObjectName("tool_new");
    bool *flags[] = {&f.ds.RightAdd, &f.ds.RightEdit, &f.ds.RightDelete, &f.ds.RightPrint, &f.ds.RightCheck};
    const QStringList names = {"RightAdd", "RightEdit", "RightDelete", "RightPrint", "RightCheck"};
    *flags[names.indexOf(right)] = false;

    auto verify = [&] {
        for (QObject *b : f.browseButtons()) {
            // A browse button is enabled only in browse state and only when its right is kept. A
            // withdrawn right keeps the button off after each state change as well.
            const bool expected = f.query.state() == TKXQuery::State::Browse && !buttons.contains(b->objectName());
            QVERIFY2(enabled(b) == expected, qPrintable(b->objectName()));
        }
    };
    QVERIFY(f.query.OpenQuery());
    verify();
    QVERIFY(f.query.AppendRecord());
    verify();
    f.query.CancelRecord();
    verify();
    QVERIFY(f.query.EditRecord());
    verify();
    f.query.CancelRecord();
    verify();
}

void TestDataSource::dataAwareEditFollowsRow()
{
    Fixture f;
    QVERIFY(f.query.OpenQuery());
    // On opening, the bound controls show the current row's USE_NAME and USE_ID.
    QCOMPARE(f.dbEdit->text(), QString("张三"));
    QCOMPARE(f.dbCombo->text(), QString("U01"));
    QVERIFY(f.dbEdit->isReadOnly());

    QVERIFY(f.query.EditRecord());
    QVERIFY(!f.dbEdit->isReadOnly());
    f.window.show();
    f.dbEdit->setFocus();
    f.dbEdit->selectAll();
    QTest::keyClicks(f.dbEdit, "Li");
    // Typing writes straight into the field without any explicit post.
    QCOMPARE(f.query.FieldText("USE_NAME"), QString("Li"));
    // The column holds 20 bytes of GBK: 20 letters or 10 Chinese characters, typed or pasted.
    f.dbEdit->selectAll();
    // 15 two-byte characters are 30 bytes; only the first 10 fit the 20 bytes, so the rest is
    // dropped.
    TypeText(f.dbEdit, QString(15, u'汉'));
    QCOMPARE(f.query.FieldText("USE_NAME"), QString(10, u'汉'));
    f.dbEdit->selectAll();
    QTest::keyClicks(f.dbEdit, QString(25, u'a'));
    QCOMPARE(f.query.FieldText("USE_NAME"), QString(20, u'a'));
    f.dbEdit->selectAll();
    // Eleven Chinese characters (22 bytes) do not fit, and the control's text stays as it was, as
    // the next check shows.
    f.dbEdit->insert(QStringLiteral("甲乙丙丁戊己庚辛壬癸子"));
    QCOMPARE(f.dbEdit->text(), QString(20, u'a'));
    f.dbEdit->selectAll();
    QTest::keyClicks(f.dbEdit, "Li");
    // A value the program writes (a picked date, a list value) shows in the control.
    QVERIFY(f.query.SetFieldText("USE_NAME", "王五"));
    QCOMPARE(f.dbEdit->text(), QString("王五"));
    // Cancelling restores the stored row in both bound controls.
    f.query.CancelRecord();
    QCOMPARE(f.dbEdit->text(), QString("张三"));
    QCOMPARE(f.dbCombo->text(), QString("U01"));
    QVERIFY(f.dbEdit->isReadOnly());

    // Tag 2 keeps a data-aware edit read-only while the row is edited.
    SetControlTag(f.dbEdit, 2);
    QVERIFY(f.query.EditRecord());
    QVERIFY(f.dbEdit->isReadOnly());
    f.query.CancelRecord();

    // A text longer than its box is read from its beginning, and whole in the tool tip.
    f.dbCombo->setFocus();
    f.dbEdit->setFixedWidth(60);
    // The row is changed behind the query, so closing and reopening it is what brings the new text
    // into the control.
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_USER_TABLE SET USE_NAME = '甲乙丙丁戊己庚辛壬癸' WHERE USE_ID = 'U01'"));
    f.query.CloseQuery();
    QVERIFY(f.query.OpenQuery());
    QCOMPARE(f.dbEdit->text(), QString("甲乙丙丁戊己庚辛壬癸"));
    QCOMPARE(f.dbEdit->cursorPosition(), 0);
    QCOMPARE(f.dbEdit->toolTip(), QString("甲乙丙丁戊己庚辛壬癸"));
}

void TestDataSource::windowHandlerRunsAfter()
{
    Fixture f;
    QVERIFY(f.query.OpenQuery());
    QList<bool> seenSaveEnabled;
    // Connected after the data source has done its own wiring; the handler records whether Save
    // was already switched when it ran.
    QObject::connect(&f.ds, &TKXDataSource::stateChanged, &f.window,
                     [&] { seenSaveEnabled << f.save->isEnabled(); });
    QVERIFY(f.query.AppendRecord());
    f.query.CancelRecord();
    QVERIFY(!seenSaveEnabled.isEmpty());
    // Append has already enabled Save when the handler runs, and cancel has already disabled it,
    // so the data source finishes its switching before the window's handler runs.
    QCOMPARE(seenSaveEnabled.first(), true);
    QCOMPARE(seenSaveEnabled.last(), false);
}

void TestDataSource::inactiveColourChangesNothing()
{
    Fixture f;
    // With ActiveColor off, append leaves Add enabled next to Save, which edit state normally
    // switches off.
    f.ds.ActiveColor = false;
    QVERIFY(f.query.OpenQuery());
    QVERIFY(f.query.AppendRecord());
    QVERIFY(!f.edit->isReadOnly());
    QVERIFY(f.save->isEnabled());
    QVERIFY(f.add_->isEnabled());
    f.query.CancelRecord();
}

QTEST_MAIN(TestDataSource)
#include "tst_datasource.moc"
