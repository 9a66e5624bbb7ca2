/*
 * Drives the archive field windows through their widgets: the layout window of slot buttons and
 * previews, the per-slot dialog it opens, the detail layout with its title dialog, the numbering
 * window, and the two pick-list windows. Each test builds a TestEnv, then either constructs a form
 * directly or registers a callback with OnNextModal before the click that opens a modal dialog.
 * That callback runs while the dialog is open and has to end it with OK, a reject or a close.
 * Outcomes are checked on the widgets, in stored rows read back through Stored, Find and SQL, and
 * for refusals in env.ui.last().
 */
#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/KXEditUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryTypes.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "fields/PickListLogic.h"
#include "fields/SelectArchiveFieldFormUnit.h"
#include "fields/SelectEditFormUnit.h"
#include "fields/SelectNewEditFormUnit.h"
#include "fields/SetArchiveDetailFieldFormUnit.h"
#include "fields/SetAutoIDFormUnit.h"
#include "fields/SetTitleNameFormUnit.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>

using namespace FieldDefinitions;

namespace {

// Finds a descendant of the given type by object name; on a miss it logs the name and returns
// null, so a following QVERIFY fails with a clue in the output.
template <typename T> T *Child(QObject *parent, const char *name)
{
    T *child = parent->findChild<T *>(QLatin1String(name));
    if (!child)
        qWarning("no child %s", name);
    return child;
}

// Collects the SpeedButtons captions in button order, so index n is the title shown for slot n+1
// (index 0 is 档案编号, the key slot 1).
QStringList ButtonTexts(const TSetArchiveFieldForm &form)
{
    QStringList texts;
    for (const QPushButton *b : form.SpeedButtons)
        texts << b->text();
    return texts;
}

} // namespace

class TestFieldForms : public QObject {
    Q_OBJECT
private slots:
    void layoutWindowShowsSlotsAndSavesThroughDialog();
    void slotDialogStatesAndRefusals();
    void layoutWindowOnlyForAdministrators();
    void detailLayoutRenamesItems();
    void numberingWindow();
    void pickListWindowAddsAndReturnsValue();
    void borrowerWindowSearches();
};

void TestFieldForms::layoutWindowShowsSlotsAndSavesThroughDialog()
{
    TestEnv env;
    TSetArchiveFieldForm form("001");
    QCOMPARE(form.windowTitle(), QString("字段设置窗口"));
    // Button indices start at 0 while stored orders start at 1: button 8 is slot 9, which is why
    // the row saved through it has Order 9.
    QStringList titles = ButtonTexts(form);
    QCOMPARE(titles.at(0), QString("档案编号"));
    QCOMPARE(titles.at(5), QString("保密等级"));
    QCOMPARE(titles.at(8), QString("未定义"));
    QCOMPARE(form.Previews.at(5)->text(), QString("1字符字段"));
    // A freshly opened layout window counts as unchanged until a slot dialog has been opened from
    // it.
    QVERIFY(!form.Changed());

    bool shown = false;
    // Registered before the click because the slot button opens the dialog modally; this callback
    // fills it in and confirms it with OK, otherwise the click would not return.
    OnNextModal([&](QDialog *d) {
        auto *dialog = qobject_cast<TSelectArchiveFieldForm *>(d);
        QVERIFY(dialog);
        shown = true;
        QCOMPARE(dialog->KXEdit1->text(), QString());
        QVERIFY(dialog->KXComboBox1->isEnabled());
        dialog->KXEdit1->setText("文号");
        dialog->KXComboBox1->setCurrentIndex(PoolIndex("TEXT_FIELD3"));
        // The change handler is called explicitly after setting the column, since the enabled
        // state of the input-kind list checked next is what it computes.
        dialog->KXComboBox1Change();
        QVERIFY(dialog->KXComboBox2->isEnabled());
        // Choosing by-list input for a text column is what makes the saved FindType DT, checked
        // after the dialog closes.
        dialog->KXComboBox2->setCurrentIndex(TInputKindRule::ByList);
        QTest::mouseClick(dialog->button_ok, Qt::LeftButton);
    });
    QTest::mouseClick(form.SpeedButtons.at(8), Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY(form.Changed());
    QCOMPARE(form.SpeedButtons.at(8)->text(), QString("文号"));
    QCOMPARE(form.Previews.at(8)->text(), QString("3字符字段"));
    // Stored reads only the rows written to the table, not the defaults, so finding TEXT_FIELD3
    // there shows that OK wrote it.
    const TFieldDefinition *d = Find(Stored("001", false), "TEXT_FIELD3");
    QVERIFY(d);
    QCOMPARE(d->FindType, QString("DT"));
    QCOMPARE(d->Order, 9);
    QVERIFY(env.ui.messages.isEmpty());

    // Closing the dialog without OK still marks the window changed and writes nothing.
    TSetArchiveFieldForm again("001");
    OnNextModal([](QDialog *d) { d->reject(); });
    QTest::mouseClick(again.SpeedButtons.at(9), Qt::LeftButton);
    QVERIFY(again.Changed());
    // Seven rows are the six defaults written by the first save above plus TEXT_FIELD3; the
    // rejected dialog added none.
    QCOMPARE(Stored("001", false).size(), 7);
}

void TestFieldForms::slotDialogStatesAndRefusals()
{
    TestEnv env;
    // Writes the defaults as rows first, so the slots used below hold known columns: 1 the key
    // ARCHIVE_ID, 5 DATE_FIELD1, 6 TEXT_FIELD1 by list, 7 TEXT_FIELD2.
    QVERIFY(EnsureStored("001", false));
    TFieldSlotEditor editor("001", false);

    // A key slot: column and input kind fixed.
    TSelectArchiveFieldForm key("001", 1, editor.Definition(1));
    QVERIFY(!key.KXComboBox1->isEnabled());
    QVERIFY(!key.KXComboBox2->isEnabled());
    QCOMPARE(key.KXComboBox2->currentText(), QString("直接输入"));
    // A title of only blanks counts as empty, so the key-slot rule refuses OK and the dialog is
    // left with result Rejected.
    key.KXEdit1->setText(" ");
    key.button_okClick();
    QCOMPARE(env.ui.last(), QString("该字段是关键字段,必须输入字段名称"));
    QCOMPARE(key.result(), int(QDialog::Rejected));

    // A date slot: picked, no repeat question offered.
    TSelectArchiveFieldForm date("001", 5, editor.Definition(5));
    QCOMPARE(date.KXComboBox2->currentText(), QString("选择输入"));
    QVERIFY(!date.KXComboBox2->isEnabled());
    // Date columns are always picked from a list, so the repeat question CheckBox2 is hidden and
    // CheckBox1 starts checked.
    QVERIFY(date.CheckBox2->isHidden());
    QVERIFY(date.CheckBox1->isChecked());

    // A list text slot: shows "选择输入", offers the repeat question; changing the column to a
    // number forces typed input, to the remark is refused.
    TSelectArchiveFieldForm text("001", 6, editor.Definition(6));
    QCOMPARE(text.KXComboBox2->currentText(), QString("选择输入"));
    QVERIFY(text.KXComboBox2->isEnabled());
    QVERIFY(!text.CheckBox2->isHidden());
    // Switching this slot to a number column forces direct input and locks the input-kind list.
    text.KXComboBox1->setCurrentIndex(PoolIndex("NUMBER_FIELD2"));
    text.KXComboBox1Change();
    QCOMPARE(text.KXComboBox2->currentText(), QString("直接输入"));
    QVERIFY(!text.KXComboBox2->isEnabled());
    text.KXComboBox1->setCurrentIndex(PoolIndex("TEXT_NOTE"));
    text.KXComboBox1Change();
    // TEXT_NOTE may only sit in the last slot, so OK is refused and slot 6 keeps its stored
    // TEXT_FIELD1 at order 6.
    text.button_okClick();
    QCOMPARE(env.ui.last(), QString("最后一个字段才能是\"备注字段\""));
    QCOMPARE(Find(Stored("001", false), "TEXT_FIELD1")->Order, 6);

    // A text column stored with the date kind opens as picked, like one stored as list.
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_FIND_TYPE = 'D' "
                                   "WHERE ARCHIVE_TYPE_ID = '001' AND FIELD_NAME = 'TEXT_FIELD2'"));
    // TEXT_FIELD2 now carries FindType D, yet it opens like a by-list column and its kind stays
    // changeable.
    TSelectArchiveFieldForm dated("001", 7, editor.Definition(7));
    QCOMPARE(dated.KXComboBox2->currentText(), QString("选择输入"));
    QVERIFY(dated.KXComboBox2->isEnabled());

    // An empty slot opens with nothing chosen.
    TSelectArchiveFieldForm empty("001", 12, editor.Definition(12));
    // An index of -1 in both lists means nothing is chosen; OK then checks the column before the
    // input kind.
    QCOMPARE(empty.KXComboBox1->currentIndex(), -1);
    QCOMPARE(empty.KXComboBox2->currentIndex(), -1);
    QVERIFY(empty.CheckBox2->isHidden());
    empty.KXEdit1->setText("页数");
    empty.button_okClick();
    QCOMPARE(env.ui.last(), QString("必须选择一个字段"));
    empty.KXComboBox1->setCurrentIndex(PoolIndex("TEXT_FIELD9"));
    empty.KXComboBox1Change();
    empty.button_okClick();
    QCOMPARE(env.ui.last(), QString("必须选择输入方式"));
    empty.KXComboBox2->setCurrentIndex(TInputKindRule::Direct);
    empty.button_okClick();
    QCOMPARE(empty.result(), int(QDialog::Accepted));
    // Result().saved holds the row that was written; a text column with direct input gets FindType
    // T.
    QCOMPARE(empty.Result().saved.FieldName, QString("TEXT_FIELD9"));
    QCOMPARE(empty.Result().saved.FindType, QString("T"));
}

void TestFieldForms::layoutWindowOnlyForAdministrators()
{
    TestEnv env;
    // IsSystemUser is the global flag ShowFor checks first, before any window is built.
    IsSystemUser = false;
    QVERIFY(!TSetArchiveFieldForm::ShowFor(nullptr, "001"));
    QCOMPARE(env.ui.last(), QString("只有系统管理员才能设置"));
    IsSystemUser = true;
    // An empty category code is refused with a message before any dialog opens.
    QVERIFY(!TSetArchiveDetailFieldForm::ShowFor(nullptr, ""));
    QCOMPARE(env.ui.last(), QString("必须选择一个档案类别节点"));
    OnNextModal([](QDialog *d) {
        QCOMPARE(d->objectName(), QString("SetArchiveDetailFieldForm"));
        d->accept();
    });
    // Even after the detail window is accepted, ShowFor reports false here.
    QVERIFY(!TSetArchiveDetailFieldForm::ShowFor(nullptr, "001002"));
}

void TestFieldForms::detailLayoutRenamesItems()
{
    TestEnv env;
    TSetArchiveDetailFieldForm form("001");
    // The detail layout shows item titles, so slot 2 reads 资料名称 instead of 档案名称.
    QCOMPARE(ButtonTexts(form).at(1), QString("资料名称"));

    // The slot dialog works on the item columns.
    OnNextModal([](QDialog *d) {
        auto *dialog = qobject_cast<TSelectArchiveFieldForm *>(d);
        QVERIFY(dialog);
        // The same dialog class serves item columns, told apart by its object name; NUMBER_FIELD1
        // chosen here is saved as DETAIL_NUMBER_FIELD1.
        QCOMPARE(dialog->objectName(), QString("SelectArchiveDetailFieldForm"));
        dialog->KXEdit1->setText("页号");
        dialog->KXComboBox1->setCurrentIndex(PoolIndex("NUMBER_FIELD1"));
        dialog->KXComboBox1Change();
        dialog->button_okClick();
    });
    form.SpeedButtonClick(3);
    QVERIFY(Find(Stored("001", true), "DETAIL_NUMBER_FIELD1"));

    // An empty title is refused and the dialog stays; a new one reaches the program row.
    OnNextModal([&](QDialog *d) {
        auto *title = qobject_cast<TSetTitleNameForm *>(d);
        QVERIFY(title);
        QCOMPARE(title->windowTitle(), QString("标题编辑修改窗口"));
        QCOMPARE(title->KXEdit1->text(), QString("档案明细资料"));
        title->KXEdit1->setText("");
        // Saving an empty title shows a message and leaves the dialog open, so the same callback
        // can go on and save a valid one.
        QTest::mouseClick(title->button_save, Qt::LeftButton);
        QCOMPARE(env.ui.last(), QString("必须输入标题"));
        QVERIFY(title->isVisible());
        title->KXEdit1->setText("卷内文件");
        QTest::mouseClick(title->button_save, Qt::LeftButton);
    });
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QCOMPARE(DetailName, QString("卷内文件"));
    // The program row's name is the new title followed by 查询管理.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND "
                                         "PROGRAM_ID = 3"),
             QString("卷内文件查询管理"));
    // Windows opened afterwards use the new word.
    TSetAutoIDForm numbering;
    // DetailName is read when a window is built, so a numbering window made after the rename shows
    // the new word in its caption.
    QCOMPARE(numbering.CheckBox2->text(), QString("系统自动填写卷内文件编号"));
}

void TestFieldForms::numberingWindow()
{
    TestEnv env;
    // 档案借阅编号 is a different key from 档案编号, which CheckBox1 stands for, so CheckBox1 still opens
    // unchecked.
    SaveSetting("档案借阅编号", "是");
    SaveSetting("不自动数据备份", "是");
    SaveSetting("分类编号", "1");
    TSetAutoIDForm form;
    QCOMPARE(form.windowTitle(), QString("编号方式设置窗口"));
    QVERIFY(!form.CheckBox1->isChecked());
    QVERIFY(form.CheckBox3->isChecked());
    QVERIFY(!form.CheckBox4->isChecked());
    // The radio index follows the stored 分类编号: "1" opens item 1, and choosing item 2 stores "2"
    // and sets TypeDigits to 2.
    QCOMPARE(form.ItemIndex(), 1);
    QCOMPARE(form.RadioGroup1->title(), QString("档案编号方式及重复检查设置"));
    QCOMPARE(form.RadioItems.at(3)->text(), QString("不检查重复编号"));

    form.CheckBox1->setChecked(true);
    // CheckBox1 maps to 档案编号 and CheckBox4 to 不自动数据备份 inverted: checking it turns the stored 是
    // into 否.
    form.CheckBox4->setChecked(true);
    form.RadioItems.at(2)->setChecked(true);
    QTest::mouseClick(form.button_ok, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(IsSettingYes("档案编号"));
    QCOMPARE(ReadIdSetting("不自动数据备份"), QString("否"));
    QCOMPARE(ReadIdSetting("分类编号"), QString("2"));
    QCOMPARE(TypeDigits, 2);
    QVERIFY(env.ui.messages.isEmpty());
}

void TestFieldForms::pickListWindowAddsAndReturnsValue()
{
    TestEnv env;
    // A value stored under category 002 must not show in the list for 001, which opens empty.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_TEXT_FIELD2_TABLE(ARCHIVE_TYPE_ID,TEXT_FIELD2) VALUES('002','乙库')"));
    QString value = "unchanged";
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TSelectNewEditForm *>(d);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("存放位置数据选择编辑窗口"));
        QCOMPARE(form->Query->RecordCount(), 0); // 002's value is not 001's
        form->button_OkClick();
        QCOMPARE(env.ui.last(), QString("必须选择一个记录"));

        QCOMPARE(form->button_add->text(), QString("增加[F5]"));
        // Waiting for activation lets the F5 key event reach the form instead of being dropped.
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->DBGrid->setFocus();
        QTest::keyClick(form, Qt::Key_F5);
        QVERIFY(form->Query->IsEditing());
        QVERIFY(!form->button_Ok->isEnabled());
        // The new row's input takes the focus, so that typing goes there.
        QCOMPARE(QApplication::focusWidget(), form->KXDBEdit1);
        // The trailing space is typed on purpose; the value is saved trimmed as 甲库.
        TypeText(QApplication::focusWidget(), "甲库 ");
        // While a row is being added the window refuses to close and asks to save or cancel first.
        QVERIFY(!form->close());
        QCOMPARE(env.ui.last(), QString("必须保存或取消新增、修改的数据"));
        QTest::mouseClick(form->button_save, Qt::LeftButton);
        QVERIFY(!form->Query->IsEditing());
        QVERIFY(form->button_Ok->isEnabled());
        QTest::mouseClick(form->button_Ok, Qt::LeftButton);
    });
    // Select returns true only when a value was chosen, and writes it through the pointer.
    QVERIFY(TSelectNewEditForm::Select(nullptr, "TEXT_FIELD2", "存放位置", "001", &value));
    QCOMPARE(value, QString("甲库"));
    // The new value is stored for category 001 only, and CREATE_NAME records the current UserName.
    QCOMPARE(PickList::Values(*PickList::ForColumn("TEXT_FIELD2"), "001"), QStringList{"甲库"});
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT CREATE_NAME FROM KX_TEXT_FIELD2_TABLE WHERE TEXT_FIELD2 = '甲库'"),
             UserName);

    // Closing gives nothing back.
    OnNextModal([](QDialog *d) { qobject_cast<TSelectNewEditForm *>(d)->button_closeClick(); });
    value = "unchanged";
    // Closing without choosing returns false and leaves the caller's value untouched.
    QVERIFY(!TSelectNewEditForm::Select(nullptr, "TEXT_FIELD2", "存放位置", "001", &value));
    QCOMPARE(value, QString("unchanged"));
    // Select also returns false when asked for ARCHIVE_NAME.
    QVERIFY(!TSelectNewEditForm::Select(nullptr, "ARCHIVE_NAME", "名称", "001", &value));
}

void TestFieldForms::borrowerWindowSearches()
{
    TestEnv env;
    for (const char *name : {"张三", "张三丰", "李四"})
        QVERIFY(ExecSQL(kDatabaseName, QString("INSERT INTO KX_LEND_NAME_TABLE(LEND_NAME) VALUES('%1')").arg(name)));
    QString value;
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TSelectEditForm *>(d);
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(form->Query->RecordCount(), 3);
        QCOMPARE(form->Label1->text(), QString("按回车键进行查找"));
        QVERIFY(!form->KXEdit1->isHidden());
        QVERIFY(form->KXDBEdit1->isHidden());
        form->KXEdit1->setFocus();
        form->KXEdit1->setText("张");
        QTest::keyClick(form->KXEdit1, Qt::Key_Return);
        QCOMPARE(form->Query->RecordCount(), 2);
        QTest::mouseClick(form->Button_All, Qt::LeftButton);
        QCOMPARE(form->Query->RecordCount(), 3);

        // Add mode relabels the input area and shows the bound editor, which takes the focus for
        // typing.
        QTest::mouseClick(form->button_add, Qt::LeftButton);
        QCOMPARE(form->Label1->text(), QString("借阅人员"));
        QVERIFY(!form->KXDBEdit1->isHidden());
        QCOMPARE(QApplication::focusWidget(), form->KXDBEdit1);
        TypeText(QApplication::focusWidget(), "李四");
        // A borrower name that already exists is refused on save; cancel then drops the new row.
        QTest::mouseClick(form->button_save, Qt::LeftButton);
        QCOMPARE(env.ui.last(), QString("借阅人员重复"));
        form->button_cancelClick();

        form->KXEdit1->setFocus();
        form->KXEdit1->setText("丰");
        QTest::keyClick(form->KXEdit1, Qt::Key_Return);
        QCOMPARE(form->Query->RecordCount(), 1);
        // Enter in the list while browsing chooses (the grid has the focus, as after a search).
        form->DBGrid->setFocus();
        // Enter in the grid while browsing chooses the current row and closes the window, so the
        // value becomes the one remaining match.
        QTest::keyClick(form->DBGrid, Qt::Key_Return);
    });
    QVERIFY(TSelectEditForm::SelectLendName(nullptr, &value));
    QCOMPARE(value, QString("张三丰"));
}

QTEST_MAIN(TestFieldForms)
#include "tst_fieldforms.moc"
