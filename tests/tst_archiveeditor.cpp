// The record editor: where the inputs go for a set of definitions, and adding, editing, copying
// and refiling archives on the register's query with generated numbers and duplicate checks.
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeEditFormUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/ModalUnit.h"
#include "controls/SelectDateUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/EditArchivesFormUnit.h"
#include "records/RecordFieldAreaUnit.h"
#include "records/RecordLayoutLogic.h"
#include "support/TestSupport.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// "FIELD:slot:find" → a definition titled after its column.
TFieldDefinitions Defs(const QStringList &specs)
{
    // Each spec is split on ':' into column, slot and find type. For example, "TEXT_FIELD3:5:T"
    // gives FieldName TEXT_FIELD3, title "T_TEXT_FIELD3", Order 5 and FindType "T". Every
    // definition belongs to category 001.
    TFieldDefinitions defs;
    for (const QString &spec : specs) {
        const QStringList p = spec.split(':');
        TFieldDefinition d;
        d.ArchiveTypeId = "001";
        d.FieldName = p[0];
        d.DisplayName = "T_" + p[0];
        d.Order = p[1].toInt();
        d.FindType = p[2];
        // The field type comes from the pool's column and not from the spec. A spec can therefore
        // give a find type that does not fit its column, which the "mismatches are left out" row
        // depends on.
        d.FieldType = FieldDefinitions::PoolColumn(p[0])->FieldType;
        defs << d;
    }
    return defs;
}

// "FIELD@slot:kind:left,top,width" for every placed input.
QStringList Placed(const TRecordLayout &layout)
{
    // The table is indexed by the input's kind converted to int, so its order must follow the
    // kind's enumerators.
    static const char *kinds[] = {"text", "number", "date", "list"};
    QStringList out;
    // The height is left out. An ARCHIVE_ID input in slot 1 at left 63, top 10, width 135 prints
    // as "ARCHIVE_ID@1:text:63,10,135".
    for (const TPlacedInput &i : layout.Inputs)
        out << QString("%1@%2:%3:%4,%5,%6")
                   .arg(i.FieldName, QString::number(i.Slot), QLatin1StringView(kinds[int(i.Kind)]),
                        QString::number(i.Geometry.left()), QString::number(i.Geometry.top()),
                        QString::number(i.Geometry.width()));
    return out;
}

void Exec(const QString &sql)
{
    // A failing setup statement ends the whole run with the SQL text, instead of turning up later
    // as a puzzling comparison failure.
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

void AddCategory(const QString &code, const QString &prior, const QString &name)
{
    // Every category gets ORDER_ID 1, and all three values are quoted through Engine::QuotedStr.
    Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES("
         + Engine::QuotedStr(code) + "," + Engine::QuotedStr(prior) + "," + Engine::QuotedStr(name) + ",1)");
}

// Generated archive numbers in these tests are this four-character year followed by a six-digit
// serial, such as Year() + "000001".
QString Year() { return WorkDate.left(4); }

// Categories 001 > 001001 and 002, and the register's query on every archive.
struct World {
    // Each test builds its own World, so the categories, setting and query start fresh.
    TestEnv env;
    TKXQuery query;
    TFieldDefinitions defs;
    // The order matters: rights, categories and the numbering setting come first, then the
    // definitions are stored before they are loaded, and the query is set up from them before it
    // is opened.
    explicit World(bool autoNumber, int scope = 0)
    {
        env.grant(UserID, 1, 2); // "档案资料录入编辑管理"
        AddCategory("001", "G001", "文书档案");
        AddCategory("001001", "001", "合同");
        AddCategory("002", "G001", "人事档案");
        // The setting is written as 是/否. Editor() reads it back through IsSettingYes, so the
        // editor's AutoNumber always follows the world.
        SaveSetting("档案编号", autoNumber ? "是" : "否");
        // TypeDigits is global. The tests pass 1 for numbers per first-level category and 2 for
        // numbers per category, and the destructor puts it back to 0 for the next test.
        TypeDigits = scope;
        FieldDefinitions::EnsureStored("001", false);
        defs = LoadFieldDefinitions("001", false);
        query.SetDatabaseName(kDatabaseName);
        // The first seven characters of WorkDate with the dash removed give a year-month of six
        // digits.
        query.YearMonth = WorkDate.left(7).remove('-');
        ArchiveRegister::SetUpQuery(query, defs, autoNumber);
        query.SetSql(ArchiveRegister::ListSql("1 = 1") + ArchiveRegister::kDefaultSort);
        if (!query.OpenQuery())
            qFatal("query");
    }
    ~World() { TypeDigits = 0; }
    // With no argument this counts every row of KX_ARCHIVE_MASTER_TABLE.
    int Count(const QString &where = "1 = 1")
    {
        return int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE " + where));
    }
};

// An editor over the world's query for the category, started in mode.
std::unique_ptr<TEditArchivesForm> Editor(World &w, const QString &code, const QString &name,
                                          TEditArchivesForm::TStartMode mode)
{
    // The editor shares the world's query, so the tests read its state and fields directly. The
    // root is 001 whatever the type code, and StartMode decides what the editor does once it is
    // shown.
    auto editor = std::make_unique<TEditArchivesForm>();
    editor->SetDataSet(&w.query);
    editor->Definitions = w.defs;
    editor->TypeCode = code;
    editor->TypeName = name;
    editor->RootCode = "001";
    editor->RootName = "文书档案";
    editor->AutoNumber = IsSettingYes("档案编号");
    editor->StartMode = mode;
    return editor;
}

// Runs steps in the shown editor; whatever they leave, the row is given up and the editor closed.
void Run(TEditArchivesForm &editor, const std::function<void()> &steps)
{
    // ExecModal blocks until the editor closes, so the steps run inside its modal loop, and the
    // references they capture stay valid. A row still open is cancelled first, because the editor
    // refuses to close while a row is being edited.
    OnNextModal([&](QDialog *) {
        steps();
        if (TKXQuery *q = editor.DataSet(); q && q->IsEditing())
            q->CancelRecord();
        editor.close();
    });
    ExecModal(&editor);
}

// setText alone does not emit textEdited, which is only sent for user edits. The signal is emitted
// by hand so the editor reacts as if the text had been typed.
void Type(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

} // namespace

class TestArchiveEditor : public QObject {
    Q_OBJECT
private slots:
    void layoutFromDefinitions_data();
    void layoutFromDefinitions();
    void fieldAreaShowsLaidOutInputs();
    void addGeneratesNumbersPerScope();
    void duplicatesRefusedAndRepeatsAsked();
    void saveNeedsNumberAndName();
    void rootCategoryIsChosenFirst();
    void editKeepsNumberAndCopyGetsOwnKey();
    void dateAndCategoryButtons();
    void badDateGivesOneMessage();
};

// In the expected geometry, rows are 20 pixels apart starting at top 10, and the four cells of a
// row start at left 63, 264, 465 and 666. Slots 1 to 4 fill row 1, slots 5 to 8 fill row 2, and so
// on. A one-cell input is 135 wide and each further cell adds 201, giving 336, 537 and 738.
void TestArchiveEditor::layoutFromDefinitions_data()
{
    QTest::addColumn<QStringList>("defs");
    QTest::addColumn<QStringList>("placed");
    QTest::addColumn<QList<int>>("hiddenLabels");

    const QString number = "ARCHIVE_ID:1:T", name = "ARCHIVE_NAME:2:T", note = "TEXT_NOTE:21:T";
    // The inputs come out in slot order, whatever the order of the specs. ARCHIVE_NAME stretches
    // over the empty slots 3 and 4 to width 537, and the remark takes the whole of row 2.
    QTest::newRow("number, name and remark only")
        << QStringList{number, name, note}
        << QStringList{"ARCHIVE_ID@1:text:63,10,135", "ARCHIVE_NAME@2:text:264,10,537",
                       "TEXT_NOTE@21:text:63,30,738"}
        << QList<int>{3, 4, 5, 20};
    // With TEXT_FIELD4 in slot 4, the name can only span slots 2 and 3 (336). The remark moves
    // down to row 3, at top 50.
    QTest::newRow("text column in slot 5 takes its row")
        << QStringList{number, name, "TEXT_FIELD3:5:T", "TEXT_FIELD4:4:T", note}
        << QStringList{"ARCHIVE_ID@1:text:63,10,135", "ARCHIVE_NAME@2:text:264,10,336",
                       "TEXT_FIELD4@4:text:666,10,135", "TEXT_FIELD3@5:text:63,30,738",
                       "TEXT_NOTE@21:text:63,50,738"}
        << QList<int>{3, 6, 9};
    // The date in slot 5 and the list in slot 10 stay at 135 although the cells after them are
    // empty. The number column NUMBER_FIELD2 in slot 3 also stays at 135.
    QTest::newRow("date and list columns keep their width")
        << QStringList{number, name, "DATE_FIELD1:5:D", "TEXT_FIELD1:10:DT", "NUMBER_FIELD2:3:T", note}
        << QStringList{"ARCHIVE_ID@1:text:63,10,135", "ARCHIVE_NAME@2:text:264,10,135",
                       "NUMBER_FIELD2@3:number:465,10,135", "DATE_FIELD1@5:date:63,30,135",
                       "TEXT_FIELD1@10:list:264,50,135", "TEXT_NOTE@21:text:63,70,738"}
        << QList<int>{4, 6, 13};
    // In every row of this table, the remark sits in the first row that holds no placed input.
    // Here that is row 2 (top 30), above the inputs of rows 4 and 5.
    QTest::newRow("rows 2 and 3 empty: remark under the first row")
        << QStringList{number, name, "TEXT_FIELD1:13:T", "TEXT_FIELD2:18:T", note}
        << QStringList{"ARCHIVE_ID@1:text:63,10,135", "ARCHIVE_NAME@2:text:264,10,537",
                       "TEXT_FIELD1@13:text:63,70,738", "TEXT_FIELD2@18:text:264,90,537",
                       "TEXT_NOTE@21:text:63,30,738"}
        << QList<int>{5, 9, 14};
    // With ARCHIVE_NAME absent, ARCHIVE_ID in slot 1 spans two cells (336). The remark lands in
    // row 5, the only empty row.
    QTest::newRow("only row 5 empty")
        << QStringList{number, "TEXT_FIELD1:5:T", "TEXT_FIELD2:12:T", "TEXT_FIELD3:15:T", note}
        << QStringList{"ARCHIVE_ID@1:text:63,10,336", "TEXT_FIELD1@5:text:63,30,738",
                       "TEXT_FIELD2@12:text:666,50,135", "TEXT_FIELD3@15:text:465,70,336",
                       "TEXT_NOTE@21:text:63,90,738"}
        << QList<int>{2, 17};
    // A column whose kind does not match its find type, or a slot taken twice, is not placed;
    // without a remark definition there is no remark line.
    QTest::newRow("mismatches are left out")
        << QStringList{number, name, "TEXT_FIELD4:3:D", "NUMBER_FIELD1:4:DT", "TEXT_FIELD5:6:T", "TEXT_FIELD6:6:T"}
        << QStringList{"ARCHIVE_ID@1:text:63,10,135", "ARCHIVE_NAME@2:text:264,10,537",
                       "TEXT_FIELD5@6:text:264,30,537"}
        << QList<int>{3, 4, 21};
}

void TestArchiveEditor::layoutFromDefinitions()
{
    QFETCH(QStringList, defs);
    QFETCH(QStringList, placed);
    QFETCH(QList<int>, hiddenLabels);
    // false asks for the layout of the master columns; true is used below for the items' DETAIL_
    // columns.
    const TRecordLayout layout = RecordLayout::Compute(Defs(defs), false);
    QCOMPARE(Placed(layout), placed);
    // Slots count from 1, while LabelVisible and LabelGeometry are indexed from 0.
    for (int slot : hiddenLabels)
        QVERIFY2(!layout.LabelVisible[slot - 1], qPrintable(QString::number(slot)));
    // Every placed input has its title on its label, right-aligned two pixels before the edit and
    // four pixels below its top.
    for (const TPlacedInput &i : layout.Inputs) {
        QCOMPARE(layout.Title(i.Slot), "T_" + i.FieldName);
        QVERIFY(layout.LabelVisible[i.Slot - 1]);
        // For an input at left 63, the label's right edge must be 61, and its top is the input's
        // top plus 4.
        QCOMPARE(layout.LabelGeometry[i.Slot - 1].right(), i.Geometry.left() - 2);
        QCOMPARE(layout.LabelGeometry[i.Slot - 1].top(), i.Geometry.top() + 4);
    }
}

void TestArchiveEditor::fieldAreaShowsLaidOutInputs()
{
    TestEnv env;
    // false builds the area for master columns; the area built with true later works on DETAIL_
    // columns.
    TRecordFieldArea area(false);
    // No definitions: the defaults, with their list fields entered by list.
    area.Apply(RecordLayout::Compute({}, false), nullptr);
    // TEXT_FIELD1 has both a drop-down and a plain edit. The default layout shows the drop-down,
    // hides the plain edit, and Input returns the one shown.
    QVERIFY(!area.DropEdit("TEXT_FIELD1")->isHidden());
    QVERIFY(area.PlainEdit("TEXT_FIELD1")->isHidden());
    QCOMPARE(area.Input("TEXT_FIELD1"), area.DropEdit("TEXT_FIELD1"));
    // The default date input sits in row 2, cell 1, and its height of 20 equals the row step.
    QCOMPARE(area.DropEdit("DATE_FIELD1")->geometry(), QRect(63, 30, 135, 20));
    QCOMPARE(area.Label(6)->text(), QString("保密等级"));
    QVERIFY(area.Label(8)->isHidden());
    // isVisibleTo checks visibility relative to the area itself, so the test passes even though
    // the area is never shown.
    QVERIFY(!area.PlainEdit("TEXT_FIELD9")->isVisibleTo(&area));
    // Plain edits are found by the object name "KXDBEdit_" plus the column.
    QVERIFY(!area.findChild<QLineEdit *>("KXDBEdit_DATE_FIELD1")); // a date column has no plain edit

    // Applying another layout hides what is no longer placed.
    area.Apply(RecordLayout::Compute(Defs({"ARCHIVE_ID:1:T", "NUMBER_FIELD1:6:T"}), false), nullptr);
    QVERIFY(area.DropEdit("TEXT_FIELD1")->isHidden());
    // A number column's plain edit takes floating-point input.
    QCOMPARE(area.PlainEdit("NUMBER_FIELD1")->editType(), etFloat);
    // Input gives null for a column the current layout does not place.
    QVERIFY(!area.Input("ARCHIVE_NAME"));

    // The items' editor works on the DETAIL_ columns.
    TRecordFieldArea items(true);
    items.Apply(RecordLayout::Compute({}, true), nullptr);
    QCOMPARE(items.Label(1)->text(), QString("资料编号"));
    QVERIFY(items.Input("DETAIL_ARCHIVE_NAME"));
}

void TestArchiveEditor::addGeneratesNumbersPerScope()
{
    // The existing row X1 in category 002 holds serial 7 under another first-level category. It
    // therefore does not move the 001 branch, which starts at 000001.
    World w(true, 1); // numbers run per first-level category
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) "
         "VALUES('X1','002','" + Year() + "000007','别类')");
    w.query.Refresh();
    bool done = false;
    auto editor = Editor(w, "001001", "合同", TEditArchivesForm::TStartMode::Add);
    Run(*editor, [&] {
        // Started at once: the proposal, the category and its path.
        QCOMPARE(w.query.state(), TKXQuery::State::Insert);
        QCOMPARE(w.query.FieldText("ARCHIVE_ID"), Year() + "000001");
        QCOMPARE(w.query.FieldText("ARCHIVE_TYPE_ID"), QString("001001"));
        QCOMPARE(editor->Label_Path->text(), QString("文书档案 合同"));
        QVERIFY(editor->Button_Type->isEnabled());
        Type(editor->FieldArea->Input("ARCHIVE_NAME"), "采购合同");
        // F8 saves the open row, and the query drops back to Browse.
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.query.state(), TKXQuery::State::Browse);
        // The next one, started from the editor, gets the next serial.
        QTest::keyClick(editor.get(), Qt::Key_F5);
        QCOMPARE(w.query.FieldText("ARCHIVE_ID"), Year() + "000002");
        Type(editor->FieldArea->Input("ARCHIVE_NAME"), "销售合同");
        // Taken meanwhile by another window: generated again when saving.
        Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) "
             "VALUES('X2','001','" + Year() + "000002','抢先')");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.query.state(), TKXQuery::State::Browse);
        QTest::keyClick(editor.get(), Qt::Key_F12);
        done = true;
    });
    QVERIFY(done);
    QVERIFY(w.env.ui.messages.isEmpty());
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ARCHIVE_ID FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_NAME = '销售合同'"),
             Year() + "000003");
    // The query uses SQL string concatenation, so one comparison checks both the creator stamp and
    // the category.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT CREATE_NAME || ARCHIVE_TYPE_ID FROM KX_ARCHIVE_MASTER_TABLE "
                                         "WHERE ARCHIVE_NAME = '采购合同'"),
             UserName + "001001");
    // X1 and X2 do not start with 'A', so this counts only the two rows added through the editor.
    QCOMPARE(w.Count("ARCHIVE_RECORD_ID LIKE 'A%'"), 2);
}

void TestArchiveEditor::duplicatesRefusedAndRepeatsAsked()
{
    World w(false);
    // FIELD_ITERATION = 1 turns on the repeat check for TEXT_FIELD2. The definitions are reloaded
    // and the query set up again so that the change takes effect.
    Exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ITERATION = 1 WHERE FIELD_NAME = 'TEXT_FIELD2'");
    w.defs = LoadFieldDefinitions("001", false);
    ArchiveRegister::SetUpQuery(w.query, w.defs, false);
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,TEXT_FIELD2) "
         "VALUES('X1','001001','WS-1','旧','一号柜')");
    w.query.Refresh();
    auto editor = Editor(w, "001001", "合同", TEditArchivesForm::TStartMode::Add);
    bool done = false;
    Run(*editor, [&] {
        // Numbers are typed: nothing is proposed.
        QVERIFY(w.query.FieldText("ARCHIVE_ID").isEmpty());
        // WS-1 is already X1's number. With numbering off, the row is refused and not renumbered,
        // so it stays in Insert.
        Type(editor->FieldArea->Input("ARCHIVE_ID"), "WS-1");
        Type(editor->FieldArea->Input("ARCHIVE_NAME"), "新");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.query.state(), TKXQuery::State::Insert);
        QCOMPARE(w.env.ui.last(), QString("档案编号重复"));
        Type(editor->FieldArea->Input("ARCHIVE_ID"), "WS-2");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.query.state(), TKXQuery::State::Browse);

        // A repeated location is asked about: no keeps the row open, yes saves it.
        QTest::keyClick(editor.get(), Qt::Key_F5);
        Type(editor->FieldArea->Input("ARCHIVE_ID"), "WS-3");
        Type(editor->FieldArea->Input("ARCHIVE_NAME"), "又一");
        Type(editor->FieldArea->Input("TEXT_FIELD2"), "一号柜");
        // The answers are consumed in order: no for the first save, which keeps the row open, and
        // yes for the second, which saves it.
        w.env.ui.answers << false << true;
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.env.ui.last(), QString("存放位置重复,是否保存 ?"));
        QCOMPARE(w.query.state(), TKXQuery::State::Insert);
        QTest::keyClick(editor.get(), Qt::Key_F8);
        done = w.query.state() == TKXQuery::State::Browse;
    });
    QVERIFY(done);
    // The total is X1 plus WS-2 plus WS-3.
    QCOMPARE(w.Count(), 3);
}

void TestArchiveEditor::saveNeedsNumberAndName()
{
    World w(false);
    auto editor = Editor(w, "001001", "合同", TEditArchivesForm::TStartMode::Add);
    // The missing-number message is built from NumberTitle, giving 必须输入文号.
    editor->NumberTitle = "文号";
    bool done = false;
    Run(*editor, [&] {
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.env.ui.last(), QString("必须输入文号"));
        // Two spaces count as no number.
        Type(editor->FieldArea->Input("ARCHIVE_ID"), "  ");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.env.ui.last(), QString("必须输入文号"));
        Type(editor->FieldArea->Input("ARCHIVE_ID"), "7");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.env.ui.last(), QString("必须输入档案名称"));
        QCOMPARE(w.query.state(), TKXQuery::State::Insert);
        // Closing is refused while the row is open.
        QVERIFY(!editor->close());
        // F9 gives the row up, so the second close succeeds and nothing is written.
        QTest::keyClick(editor.get(), Qt::Key_F9);
        done = editor->close();
    });
    QVERIFY(done);
    QCOMPARE(w.Count(), 0);
}

void TestArchiveEditor::rootCategoryIsChosenFirst()
{
    World w(true);
    // The editor starts on G001, the parent of the first-level categories, so adding must first
    // ask for a category.
    auto editor = Editor(w, "G001", "档案类别", TEditArchivesForm::TStartMode::Browse);
    bool done = false;
    Run(*editor, [&] {
        // The picker is closed without a choice: nothing is added.
        OnNextModal([](QDialog *picker) { picker->reject(); });
        // When the picker is rejected, the editor shows a message and stays in Browse.
        editor->Button_addClick();
        QCOMPARE(w.env.ui.last(), QString("必须选择一个档案类别"));
        QCOMPARE(w.query.state(), TKXQuery::State::Browse);
        // The first-level category itself cannot be chosen; a category below it can.
        OnNextModal([&](QDialog *dialog) {
            // The cast depends on the next modal window being the category picker.
            auto *picker = static_cast<TSelectArchivesTypeEditForm *>(dialog);
            QTreeWidgetItem *root = picker->KXTreeView->topLevelItem(0);
            QCOMPARE(TKXTreeView::NodeCode(root), QString("001"));
            // OK on the first-level node is refused with a message and the picker stays open, so
            // the second OK below still goes to this picker.
            picker->button_okClick();
            QCOMPARE(w.env.ui.last(), QString("必须选择一个档案类别节点"));
            root->setExpanded(true);
            picker->KXTreeView->setCurrentItem(picker->KXTreeView->FindNode("001001"));
            picker->button_okClick();
        });
        editor->Button_addClick();
        QCOMPARE(w.query.state(), TKXQuery::State::Insert);
        QCOMPARE(w.query.FieldText("ARCHIVE_TYPE_ID"), QString("001001"));
        QCOMPARE(w.query.FieldText("ARCHIVE_TYPE_NAME"), QString("合同"));
        QCOMPARE(editor->Label_Path->text(), QString("文书档案 合同"));
        QTest::keyClick(editor.get(), Qt::Key_F9);
        done = editor->close();
    });
    QVERIFY(done);
}

void TestArchiveEditor::editKeepsNumberAndCopyGetsOwnKey()
{
    World w(true);
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,TEXT_FIELD2,"
         "CREATE_NAME,CREATE_DATE) VALUES('X1','001001','" + Year() + "000001','源','一号柜','原作者','2001-01-01')");
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) "
         "VALUES('X2','001001','" + Year() + "000002','另')");
    w.query.Refresh();
    // Edit mode works on the current row, so the query is first moved to its first row.
    w.query.First();
    auto editor = Editor(w, "001001", "合同", TEditArchivesForm::TStartMode::Edit);
    bool done = false;
    Run(*editor, [&] {
        QCOMPARE(w.query.state(), TKXQuery::State::Edit);
        // Copying is disabled while a row is being edited.
        QVERIFY(!editor->Button_Copy->isEnabled());
        // Typing another archive's number while editing is refused, not renumbered.
        Type(editor->FieldArea->Input("ARCHIVE_ID"), Year() + "000002");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.env.ui.last(), QString("档案编号重复"));
        Type(editor->FieldArea->Input("ARCHIVE_ID"), Year() + "000001");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.query.state(), TKXQuery::State::Browse);

        // The copy takes the fields, but its own key, stamps and (generated) number.
        QVERIFY(editor->Button_Copy->isEnabled());
        editor->Button_CopyClick();
        QCOMPARE(w.query.state(), TKXQuery::State::Insert);
        QCOMPARE(w.query.FieldText("TEXT_FIELD2"), QString("一号柜"));
        // Serials 1 and 2 are taken, so the copy is given 000003.
        QCOMPARE(w.query.FieldText("ARCHIVE_ID"), Year() + "000003");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        QCOMPARE(w.query.state(), TKXQuery::State::Browse);
        done = true;
        editor->close();
    });
    QVERIFY(done);
    // Saving an edit stamps the current user as EDIT_NAME.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT EDIT_NAME FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'X1'"),
             UserName);
    // The copy keeps the name and location, but its CREATE_NAME is the current user, not X1's
    // creator.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ARCHIVE_NAME || CREATE_NAME || TEXT_FIELD2 FROM KX_ARCHIVE_MASTER_TABLE "
                                         "WHERE ARCHIVE_ID = '" + Year() + "000003'"),
             "源" + UserName + "一号柜");
    QCOMPARE(w.Count(), 3);
}

void TestArchiveEditor::dateAndCategoryButtons()
{
    World w(true, 2); // numbers run per category
    auto editor = Editor(w, "001", "文书档案", TEditArchivesForm::TStartMode::Browse);
    bool done = false;
    Run(*editor, [&] {
        // Browsing: the buttons do nothing.
        QVERIFY(!editor->FieldArea->DateButtonClick("DATE_FIELD1"));
        QVERIFY(!editor->Button_Type->isEnabled());
        // The editor's category 001 is not G001, so adding opens no picker and starts a row
        // directly.
        editor->Button_addClick();
        OnNextModal([](QDialog *dialog) {
            auto *form = static_cast<TDateForm *>(dialog);
            form->setDate(QDate(2008, 8, 8));
            form->button_ok->click();
        });
        QVERIFY(editor->FieldArea->DateButtonClick("DATE_FIELD1"));
        QCOMPARE(editor->FieldArea->Input("DATE_FIELD1")->text(), QString("2008-08-08"));
        // Refiled under 001001: the serial follows the new category.
        OnNextModal([&](QDialog *dialog) {
            auto *picker = static_cast<TSelectArchivesTypeEditForm *>(dialog);
            picker->KXTreeView->topLevelItem(0)->setExpanded(true);
            picker->KXTreeView->setCurrentItem(picker->KXTreeView->FindNode("001001"));
            picker->button_okClick();
        });
        // The type button is enabled only while a row is open. It refiles the row under the
        // category chosen in the picker.
        editor->Button_TypeClick();
        QCOMPARE(editor->Label_Path->text(), QString("文书档案 合同"));
        // The query's first check now filters on 001001. With TypeDigits 2, the serial is counted
        // within the new category.
        QVERIFY(w.query.CheckData().first().SqlTail.contains("'001001'"));
        Type(editor->FieldArea->Input("ARCHIVE_NAME"), "甲");
        QTest::keyClick(editor.get(), Qt::Key_F8);
        done = w.query.state() == TKXQuery::State::Browse;
        editor->close();
    });
    QVERIFY(done);
    // Only one row exists, so the concatenation shows the picked date and the new category
    // together.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT DATE_FIELD1 || ARCHIVE_TYPE_ID FROM KX_ARCHIVE_MASTER_TABLE"),
             QString("2008-08-08001001"));
}

void TestArchiveEditor::badDateGivesOneMessage()
{
    World w(true);
    auto editor = Editor(w, "001", "文书档案", TEditArchivesForm::TStartMode::Add);
    QStringList told;
    Run(*editor, [&] {
        // The window must be active before the date input can take focus.
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        Type(editor->FieldArea->Input("ARCHIVE_NAME"), "甲");
        QLineEdit *date = editor->FieldArea->Input("DATE_FIELD1");
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        // TypeText sends real key presses into the focused input, unlike Type, which sets the
        // text.
        TypeText(date, "2024-13-45");
        // Saved straight from the date input: the save and the input would each object.
        QTest::keyClick(editor.get(), Qt::Key_F8);
        // The short wait lets queued events run, so a second message, if any, would be recorded
        // before the texts are read.
        QTest::qWait(50);
        told = w.env.ui.texts();
        QCOMPARE(w.query.state(), TKXQuery::State::Insert);
    });
    // Both the input's own check and the save's check would object to the bad date, but only one
    // message may reach the user, and nothing is saved.
    QCOMPARE(told, QStringList{"档案日期是错误的数据"});
    QCOMPARE(w.Count(), 0);
}

QTEST_MAIN(TestArchiveEditor)
#include "tst_archiveeditor.moc"
