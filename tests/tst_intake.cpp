// The filing intake window: importing a workbook into the intake list, verifying one row into
// the register (refused by the register's tests within the numbering scope of the row's own
// category, and all or nothing), the editor's 审核[F3], batch verify with each reason once, batch
// delete of exactly the listed rows, and the categories a user without the edit right sees.
#include "app/MainCommandsUnit.h"
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/ErrorMsgUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "controls/KX3DLABELUnit.h"
#include "controls/KXEditUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "excel/SelectExcelFieldFormUnit.h"
#include "excel/SelectExcelIntoFormUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "printing/SelectPrintTableFormUnit.h"
#include "records/ArchiveFormUnit.h"
#include "records/EditIntoArchivesFormUnit.h"
#include "records/IntoArchiveFormUnit.h"
#include "search/KXFindFormUnit.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Runs one statement against the test database and aborts the whole run with the statement text if
// it fails, so a setup error shows at its cause instead of as a later mismatch.
void Exec(const QString &sql)
{
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

// Returns the first value of a scalar query as an int; every caller here passes a COUNT(*) query.
int Count(const QString &sql) { return int(GetSQLNumber(kDatabaseName, sql)); }

// Inserts one category; prior is the parent code, top-level categories hang under "G001", and
// order places the category among its siblings.
void AddCategory(const QString &code, const QString &prior, const QString &name, int order)
{
    Exec(QString("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) "
                 "VALUES('%1','%2','%3',%4)")
             .arg(code, prior, name, QString::number(order)));
}

// Inserts a row with a fixed creator and creation date into the named table; the intake and the
// register share these columns, which is what lets a moved row be compared field by field.
void AddRow(const QString &table, const QString &key, const QString &type, const QString &number, const QString &name)
{
    Exec(QString("INSERT INTO %1(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,CREATE_NAME,CREATE_DATE) "
                 "VALUES('%2','%3','%4','%5','导入员','2023-03-01')")
             .arg(table, key, type, number, name));
}

// Puts a row into the intake table, the one the window lists.
void AddIntake(const QString &key, const QString &type, const QString &number, const QString &name)
{
    AddRow("KX_TARCHIVE_MASTER_TABLE", key, type, number, name);
}

// Puts a row into the register table, where verified rows end up.
void AddArchive(const QString &key, const QString &type, const QString &number, const QString &name)
{
    AddRow("KX_ARCHIVE_MASTER_TABLE", key, type, number, name);
}

// True only when exactly one intake row has the key.
bool InIntake(const QString &key)
{
    return Count("SELECT COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = '" + key + "'") == 1;
}

// True only when exactly one register row has the key.
bool InRegister(const QString &key)
{
    return Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = '" + key + "'") == 1;
}

// A tool button's enabled state is read from the action behind it, because commands are triggered
// through that action.
bool Enabled(QToolButton *button) { return TKXAppForm::ActionOf(button)->isEnabled(); }

// 001 文书档案 > 001001 合同, 001002 发文; 002 人事档案.
struct World {
    TestEnv env;
    // Seeds the category tree for every test: TypeDigits is set to 0 before the categories go in,
    // and tests that need another numbering scope change it afterwards through SaveSetting and
    // LoadTypeDigits.
    World()
    {
        env.grant(UserID, 1, 5); // "EXCEL资料导入管理"
        TypeDigits = 0;
        AddCategory("001", "G001", "文书档案", 1);
        AddCategory("001001", "001", "合同", 1);
        AddCategory("001002", "001", "发文", 2);
        AddCategory("002", "G001", "人事档案", 2);
    }
};

// Modal handlers for OnNextModal: AllData confirms the search with every row, and SortByFirst
// accepts the sort dialog as it opens.
void AllData(QDialog *d) { static_cast<TKXFindForm *>(d)->AllDataButtonClick(); }
void SortByFirst(QDialog *d) { static_cast<TSelectItemForm *>(d)->button_okClick(); }

// Shows the intake on the first category with every row listed.
QPointer<TIntoArchiveForm> Open(bool withTree = true)
{
    // With a tree, opening shows three dialogs in turn (root category, search, sort), so their
    // handlers are queued in that order before the window exists; Open(false) queues none.
    if (withTree) {
        OnNextModal([](QDialog *d) { static_cast<TSelectArchivesTypeRootForm *>(d)->button_okClick(); });
        OnNextModal(AllData);
        OnNextModal(SortByFirst);
    }
    QPointer<TIntoArchiveForm> w = new TIntoArchiveForm;
    w->show();
    // Waits until the window reports itself opened; a timeout aborts the run rather than letting
    // later checks read a half-built window.
    if (!QTest::qWaitFor([&] { return w->Opened(); }))
        qFatal("intake did not open");
    return w;
}

// Keys come out in the query's current row order, so comparing against a list also checks the
// order.
QStringList Listed(TIntoArchiveForm *w)
{
    QStringList keys;
    for (int row = 0; row < w->Query->RecordCount(); ++row)
        keys << w->Query->ValueAt(row, "ARCHIVE_RECORD_ID").toString();
    return keys;
}

// Makes the row with the key current and returns false if it is not listed or cannot be selected;
// verify and the editor act on the current row.
bool Row(TIntoArchiveForm *w, const QString &key)
{
    const int row = Listed(w).indexOf(key);
    return row >= 0 && w->Query->SetCurrentRow(row);
}

// Picks the n-th option, counted from 1, and confirms; Choose(d, 2) sets index 1.
void Choose(QDialog *d, int n)
{
    auto *choice = static_cast<TSelectItemQueryForm *>(d);
    choice->SetItemIndex(n - 1);
    choice->button_okClick();
}

} // namespace

// Each private slot runs as one test under QTEST_MAIN; renumberedRowsAreListed runs once for each
// row that its _data slot adds.
class TestIntake : public QObject {
    Q_OBJECT
private slots:
    void importsAWorkbookFromTheMenu();
    void verifyMovesOneRowWhole();
    void checkScopeIsTheRowsCategory();
    void editorVerifiesWithF3();
    void batchVerifyReportsEachReasonOnce();
    void renumberedRowsAreListed_data();
    void renumberedRowsAreListed();
    void batchDeleteTakesTheListedRows();
    void categoriesOfAUserWithoutTheEditRight();
    void printSelectionExportsTheList();
};

void TestIntake::importsAWorkbookFromTheMenu()
{
    World world;
    // The menu command opens this window.
    QVERIFY(ArchiveCommands().at(4).create);
    // The field map ties sheet captions to table fields for category 001, the category the import
    // dialog is expected to use.
    Exec("INSERT INTO KX_INTO_ARCHIVE_FIELD_TABLE(ARCHIVE_TYPE_ID,TABLE_FIELD_NAME,EXCEL_FIELD_NAME,FIELD_ORDER) "
         "VALUES('001','ARCHIVE_ID','档案编号',0),('001','ARCHIVE_NAME','档案名称',1)");
    // A row already in a subcategory of 001, which the import must remove along with the rest of
    // the category's rows.
    AddIntake("OLD", "001001", "旧-1", "旧的");
    QPointer<TIntoArchiveForm> w = Open();
    QCOMPARE(w->windowTitle(), QString("EXCEL资料导入管理窗口"));
    QCOMPARE(TKXAppForm::ActionOf(w->button_add)->text(), QString("导入F5"));
    QCOMPARE(w->Label_Note->text(), QString("审核后的临时档案数据库中档案将移动到正式的档案数据库中"));
    QCOMPARE(Listed(w), QStringList{"OLD"});

    // The file dialog seam hands this fixture path to the import when it asks for a file.
    world.env.ui.openFiles << QStringLiteral(KX_FIXTURES "/excel/archives.xlsx");
    // The nested handler is queued before Button_okClick so that the field dialog that call opens
    // is already handled.
    OnNextModal([](QDialog *d) {
        auto *import = static_cast<TSelectExcelIntoForm *>(d);
        QCOMPARE(import->TypeCode, QString("001"));
        import->KXComboEdit1ButtonClick();
        OnNextModal([](QDialog *fields) { static_cast<TSelectExcelFieldForm *>(fields)->Button_okClick(); });
        import->Button_okClick();
    });
    // F5 is the shortcut that the button_add action shows as its text.
    QTest::keyClick(w, Qt::Key_F5);
    QCOMPARE(world.env.ui.last(), QString("档案资料导入完成\n共导入5行资料"));
    // The category's rows replaced by the sheet's five; the list shows them without a search.
    QCOMPARE(w->ConditionLabel(), QString("查找条件："));
    // Five rows, the same count the completion message reports.
    QCOMPARE(w->Query->RecordCount(), 5);
    QVERIFY(!InIntake("OLD"));
    delete w;
}

void TestIntake::verifyMovesOneRowWhole()
{
    World world;
    // With setting "1" loaded, numbers must be unique within the first-level category: A1 in
    // 001001 blocks I1 in 001002 because both lie under 001.
    SaveSetting("分类编号", "1");
    LoadTypeDigits();
    AddArchive("A1", "001001", "WS-1", "已有");
    AddIntake("I1", "001002", "WS-1", "重号");
    AddIntake("I2", "001002", "WS-2", "新的");
    AddIntake("I3", "001002", "WS-3", "删不掉");
    QPointer<TIntoArchiveForm> w = Open();
    QVERIFY(Enabled(w->button_check) && Enabled(w->Button_Other));

    // A number the first-level category already has: refused, the row stays.
    QVERIFY(Row(w, "I1"));
    // A refused verify reports the duplicate and then the save error, and I1 stays where it was.
    w->button_checkClick();
    QCOMPARE(world.env.ui.texts(), (QStringList{"档案编号重复", "数据保存过程发生错误"}));
    QVERIFY(InIntake("I1") && !InRegister("I1"));

    // Moved with its key, number, category, creator and dates; gone from the intake and the list.
    world.env.ui.clear();
    QVERIFY(Row(w, "I2"));
    w->button_checkClick();
    QCOMPARE(world.env.ui.texts(), QStringList{"审核完成,该档案已移到正式的档案数据库中"});
    // Concatenating the columns checks four fields in one query: "WS-2" + "001002" + "导入员" +
    // "2023-03-01".
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ARCHIVE_ID || ARCHIVE_TYPE_ID || CREATE_NAME || CREATE_DATE FROM "
                                         "KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'I2'"),
             QString("WS-2001002导入员2023-03-01"));
    QVERIFY(!InIntake("I2"));
    QCOMPARE(Listed(w), (QStringList{"I1", "I3"}));

    // The intake row cannot be deleted: the archive is not filed either.
    QVERIFY(RefuseChanges("KEEP", "DELETE", "KX_TARCHIVE_MASTER_TABLE", "OLD.ARCHIVE_RECORD_ID = 'I3'"));
    world.env.ui.clear();
    QVERIFY(Row(w, "I3"));
    w->button_checkClick();
    QCOMPARE(world.env.ui.texts(), QStringList{"数据保存过程发生错误"});
    QVERIFY(InIntake("I3") && !InRegister("I3"));
    // The register query forgot the undone row: the next one files.
    QVERIFY(AllowChanges("KEEP", "KX_TARCHIVE_MASTER_TABLE"));
    w->button_checkClick();
    QVERIFY(!InIntake("I3") && InRegister("I3"));
    delete w;
}

void TestIntake::checkScopeIsTheRowsCategory()
{
    World world;
    SaveSetting("分类编号", "2"); // "按档案类别编号"
    // Setting "2" scopes the check to the row's own category: I1 clashes with A1 in 001002, while
    // I2 in 001001 carries the same number and passes.
    LoadTypeDigits();
    AddArchive("A1", "001002", "X-1", "发文一");
    AddIntake("I1", "001002", "X-1", "同类重号");
    AddIntake("I2", "001001", "X-1", "别类同号");
    // The first-level category is selected, not the rows' own categories.
    QPointer<TIntoArchiveForm> w = Open();
    // The selected node is 001, unlike either row's category, so the outcomes below come from the
    // row's category and not from the node.
    QCOMPARE(w->NodeCode(), QString("001"));
    QVERIFY(Row(w, "I1"));
    w->button_checkClick();
    QCOMPARE(world.env.ui.texts(), (QStringList{"档案编号重复", "数据保存过程发生错误"}));
    QVERIFY(InIntake("I1"));
    world.env.ui.clear();
    QVERIFY(Row(w, "I2"));
    w->button_checkClick();
    // A verify that went through says so.
    QCOMPARE(world.env.ui.texts(), QStringList{"审核完成,该档案已移到正式的档案数据库中"});
    // The last message's kind marks success, not just its text.
    QCOMPARE(world.env.ui.messages.last().kind, TUiSeam::Kind::Done);
    QVERIFY(InRegister("I2"));
    delete w;
}

void TestIntake::editorVerifiesWithF3()
{
    World world;
    const QString longName = "关于二〇二四年度档案整理工作安排的通知及其附件材料汇编";
    AddIntake("I1", "001002", "E-1", longName);
    AddIntake("I2", "001002", "E-2", "删除");
    QPointer<TIntoArchiveForm> w = Open();
    QVERIFY(Row(w, "I1"));
    bool checked = false;
    // DblClick opens the editor modally, and this handler runs while it is shown; checked is
    // captured right after F3 so the later delete cannot affect it.
    OnNextModal([&](QDialog *d) {
        auto *editor = static_cast<TEditIntoArchivesForm *>(d);
        // Its own caption: the row is still in the intake, not in the register.
        QCOMPARE(editor->windowTitle(), QString("临时档案资料录入编辑窗口"));
        // The name reads from its beginning.
        auto *name = editor->findChild<QLineEdit *>("KXDBEdit_ARCHIVE_NAME");
        QVERIFY(name && name->isVisible());
        QCOMPARE(name->text(), longName);
        QCOMPARE(name->cursorPosition(), 0);
        QVERIFY(!editor->Button_Copy->isVisible());
        QCOMPARE(editor->button_ok->text(), QString("审核[F3]"));
        QVERIFY(editor->button_ok->isEnabled());
        QTest::keyClick(editor, Qt::Key_F3);
        checked = InRegister("I1") && !InIntake("I1");
        // Deleting an intake row takes only that row.
        QTest::keyClick(editor, Qt::Key_F7);
        QTest::keyClick(editor, Qt::Key_F12);
    });
    w->DBGrid1DblClick();
    QVERIFY(checked);
    QCOMPARE(world.env.ui.texts(), (QStringList{"审核完成,该档案已移到正式的档案数据库中", "请确认是否删除 ?"}));
    // The count covers the whole intake table: I1 was verified, I2 deleted, and nothing else
    // remains to be touched.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE"), 0);
    delete w;
}

void TestIntake::batchVerifyReportsEachReasonOnce()
{
    World world;
    {
        // The 705 inserts are wrapped in one transaction and committed together before the window
        // opens.
        Engine::TTransaction rows;
        for (int i = 0; i < 5; ++i)
            AddArchive("A" + QString::number(i), "001001", "N" + QString::number(i * 100), "已有");
        // Intake numbers run from N0 to N699, so exactly I0, I100, I200, I300 and I400 clash, and
        // I400 sits in 001002; with TypeDigits 0 the clash still counts across categories.
        for (int i = 0; i < 700; ++i)
            AddIntake("I" + QString::number(i), i < 350 ? "001001" : "001002", "N" + QString::number(i), "导入");
        QVERIFY(rows.commit());
    }
    QPointer<TIntoArchiveForm> w = Open();
    // The first option of the batch menu is verify.
    OnNextModal([](QDialog *d) { Choose(d, 1); });
    TKXAppForm::ActionOf(w->Button_Other)->trigger();
    // Five rows fail for the same reason, yet the summary lists it once.
    QCOMPARE(world.env.ui.last(), QString("数据导入审核完成,没导入的资料是下面的原因造成的\n\r档案编号重复"));
    // 5 existing plus 700 − 5 verified gives 700.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE"), 5 + 695);
    // Only the five refused rows remain listed.
    QCOMPARE(Listed(w), (QStringList{"I0", "I100", "I200", "I300", "I400"}));
    delete w;
}

void TestIntake::renumberedRowsAreListed_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("one row") << false;
    QTest::newRow("batch") << true;
}

// With automatic archive numbers a number the register has is replaced by the next free one; the
// user is told which, and an open register shows the rows that came in.
void TestIntake::renumberedRowsAreListed()
{
    QFETCH(bool, batch);
    World world;
    // Automatic archive numbers are switched on; numbers are the work year followed by six digits.
    SaveSetting("档案编号", "是");
    // I1 clashes with A1 and should get the next free number, year + "000002"; I2's "000009" is
    // free and keeps its number.
    const QString year = WorkDate.left(4);
    AddArchive("A1", "001001", year + "000001", "已有");
    AddIntake("I1", "001002", year + "000001", "重号");
    AddIntake("I2", "001002", year + "000009", "新号");
    // The register window is opened first, with the same three dialogs handled, so the test can
    // see it pick up the new rows.
    OnNextModal([](QDialog *d) { static_cast<TSelectArchivesTypeRootForm *>(d)->button_okClick(); });
    OnNextModal(AllData);
    OnNextModal(SortByFirst);
    QPointer<TArchiveForm> reg = new TArchiveForm;
    reg->show();
    QTRY_VERIFY(reg->Opened());
    // The register holds only A1 before any verify.
    QCOMPARE(reg->Query->RecordCount(), 1);

    QPointer<TIntoArchiveForm> w = Open();
    QString listed;
    if (batch)
        OnNextModal([](QDialog *d) { Choose(d, 1); });
    OnNextModal([&listed](QDialog *d) {
        auto *messages = qobject_cast<TErrorMsgForm *>(d);
        QVERIFY(messages);
        // The renumbering notice is read from the message dialog before it is closed.
        listed = messages->Memo->toPlainText();
        messages->button_close->click();
    });
    if (batch) {
        TKXAppForm::ActionOf(w->Button_Other)->trigger();
        QCOMPARE(world.env.ui.texts(), QStringList{"数据导入审核完成"});
    } else {
        QVERIFY(Row(w, "I1"));
        w->button_checkClick();
        QCOMPARE(world.env.ui.texts(), QStringList{"审核完成,该档案已移到正式的档案数据库中"});
    }
    QCOMPARE(listed, "下面档案的档案编号在档案库里已经有了,审核时改成了新的档案编号:\n档案名称:重号  档案编号:" + year
                         + "000001 → " + year + "000002");
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ARCHIVE_ID FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'I1'"),
             year + "000002");
    // A single verify adds I1 to the open register (2 rows); the batch also adds I2 (3 rows).
    QCOMPARE(reg->Query->RecordCount(), batch ? 3 : 2);
    delete w;
    delete reg;
}

void TestIntake::batchDeleteTakesTheListedRows()
{
    World world;
    AddIntake("I1", "001001", "C-1", "采购合同");
    AddIntake("I2", "001002", "C-2", "租赁合同");
    AddIntake("I3", "001002", "C-3", "通知");
    AddIntake("I4", "002", "C-4", "合同工档案");
    QPointer<TIntoArchiveForm> w = Open();
    // A similar-name search for "合同" matches I1, I2 and I4, but I4 is in category 002, outside the
    // selected 001, so only I1 and I2 are listed.
    OnNextModal([](QDialog *d) {
        auto *form = static_cast<TKXFindForm *>(d);
        form->ComboBox1->setCurrentIndex(form->ComboBox1->findText("档案名称"));
        form->ComboBox2->setCurrentIndex(form->ComboBox2->findText("相似"));
        form->TextEdit->setText("合同");
        form->DownButtonClick();
        form->SureButtonClick();
    });
    OnNextModal(SortByFirst);
    // F10 opens the search; the sort dialog after it is handled by SortByFirst.
    QTest::keyClick(w, Qt::Key_F10);
    QCOMPARE(Listed(w), (QStringList{"I1", "I2"}));
    // The second option of the batch menu is delete, and it acts only on the listed rows.
    OnNextModal([](QDialog *d) { Choose(d, 2); });
    TKXAppForm::ActionOf(w->Button_Other)->trigger();
    QCOMPARE(world.env.ui.last(), QString("数据删除完成"));
    QCOMPARE(world.env.ui.messages.last().kind, TUiSeam::Kind::Done);
    QCOMPARE(Listed(w), QStringList());
    QVERIFY(!InIntake("I1") && !InIntake("I2") && InIntake("I3") && InIntake("I4"));
    // With nothing listed the batch is refused.
    TKXAppForm::ActionOf(w->Button_Other)->trigger();
    QCOMPARE(world.env.ui.last(), QString("没有档案记录"));
    delete w;
}

void TestIntake::categoriesOfAUserWithoutTheEditRight()
{
    World world;
    // A non-system user without the edit right sees only the categories granted to them: 002 is
    // granted to this user and 001 only to another user.
    IsSystemUser = false;
    Exec("UPDATE SYS_RIGHT_TABLE SET EDIT_RIGHT = '否'");
    Exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE(USE_ID,ARCHIVE_TYPE_ID) VALUES('" + UserID + "','002'),('X','001')");
    QPointer<TIntoArchiveForm> w = Open();
    QCOMPARE(w->KXTreeView->topLevelItemCount(), 1);
    QCOMPARE(w->TopCode(), QString("002"));
    delete w;

    // Granted no category: an empty tree, and the import says why.
    Exec("DELETE FROM SYS_USER_REGION_RIGHT_TABLE");
    // With no category granted there is no root to pick, so the dialogs are not queued.
    w = Open(false);
    QCOMPARE(w->KXTreeView->topLevelItemCount(), 0);
    // The import refuses at once and explains that no category is granted.
    QTest::keyClick(w, Qt::Key_F5);
    QCOMPARE(world.env.ui.last(), QString("1 您没有看任何类别档案的权限,请与系统管理员联系给您授权!\n"
                                          "2 必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
    delete w;
}

void TestIntake::printSelectionExportsTheList()
{
    World world;
    AddIntake("I1", "001001", "E-1", "采购合同");
    AddIntake("I2", "001002", "E-2", "通知");
    QPointer<TIntoArchiveForm> w = Open();
    // F11 opens the print selection; the Excel button exports the list, and reject closes the
    // dialog afterwards.
    OnNextModal([](QDialog *d) {
        auto *selection = static_cast<TSelectPrintTableForm *>(d);
        QVERIFY(selection->Button_Excel->isVisible());
        selection->Button_ExcelClick();
        d->reject();
    });
    QTest::keyClick(w, Qt::Key_F11);
    // The listed rows under the print list's captions, in a worksheet named "档案资料".
    QCOMPARE(world.env.ui.opened.size(), 1);
    QCOMPARE(QFileInfo(world.env.ui.opened.first()).fileName(), QString("档案资料.xlsx"));
    const TWorkbookResult book = Workbook::Read(world.env.ui.opened.first());
    QVERIFY(book.ok);
    QCOMPARE(book.sheet.columns.mid(0, 3), (QStringList{"档案类别", "档案编号", "档案名称"}));
    // text(row, column): row 0 column 1 is I1's number and row 1 column 2 is I2's name, so the
    // rows keep their listed order.
    QCOMPARE(book.sheet.text(0, 1) + book.sheet.text(1, 2), QString("E-1通知"));
    // The category column shows the category's name, not its code.
    QCOMPARE(book.sheet.text(1, 0), QString("发文"));
    // Removes the exported file's directory so it does not linger after the test.
    QDir(QFileInfo(world.env.ui.opened.first()).path()).removeRecursively();
    delete w;
}

// Creates the application object and runs every slot of TestIntake.
QTEST_MAIN(TestIntake)
#include "tst_intake.moc"
