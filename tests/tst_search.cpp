/*
 * Exercises the search layer at three levels: pure helpers that turn one field, relation and value
 * entry into an SQL piece or a refusal message, TConditionList joining such pieces with and/or and
 * describing them, and the modal find and value-chooser dialogs driven through their real widgets.
 * The helpers at the top build a fixed field list, look fields up by name, build pieces and read
 * back relation combo boxes. Drive arms a callback for the next modal dialog, so each dialog case
 * calls Drive before the blocking Search, Execute or Lookup it belongs to. Cases that need the
 * database create a TestEnv, insert rows, and use Ids to run a built WHERE clause against the
 * archive table.
 */
#include "controls/KXComboEditUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryTypes.h"
#include "data/QuerySetupUnit.h"
#include "data/KXQueryUnit.h"
#include "fields/PickListLogic.h"
#include "search/ColumnFitLogic.h"
#include "search/FindFormDialogUnit.h"
#include "search/FindSimpleDialogUnit.h"
#include "search/KXFindFormUnit.h"
#include "search/KXFindSimpleFormUnit.h"
#include "search/SearchConditionLogic.h"
#include "search/SelectFormUnit.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

using namespace SearchCondition;

namespace {

// Wraps QuerySetup::Field, which takes only name, label and check type, then sets the editor kind,
// the ';'-separated item list and the table alias; items and alias default to empty.
TFieldsData Field(const QString &name, const QString &label, const QString &checkType, const QString &kind,
                  const QString &items = {}, const QString &alias = {})
{
    TFieldsData f = QuerySetup::Field(name, label, checkType);
    f.EditorKind = kind;
    f.Items = items;
    f.TableAlias = alias;
    return f;
}

// As a window builds its list; the first entry has no search type and is not offered.
TFieldsDataArray Fields()
{
    // Seven entries cover the editor kinds the cases need (T, D, DT, BF, B and the empty one);
    // OfferedFields keeps six of them, and the alias A on STATUS is why the '*' chooser piece
    // comes out as A.STATUS.
    return {Field("ARCHIVE_TYPE_NAME", "档案类别", "C", ""),
            Field("ARCHIVE_NAME", "档案名称", "C", "T"),
            Field("DATE_FIELD1", "档案日期", "D", "D"),
            Field("NUMBER_FIELD1", "数量", "N", "T"),
            Field("TEXT_FIELD1", "保密等级", "C", "DT"),
            Field("STATUS", "状态", "C", "BF", "已归还;未归还", "A"),
            Field("STOP_RIGHT", "用户状态", "C", "B", ";有效;;停用")};
}

// Returns a reference into a function-local static built on first call, so the address stored in
// TFindEntry::Field stays valid for the whole run; a name not in the list aborts the test binary
// through qFatal.
const TFieldsData &FieldNamed(const QString &name)
{
    static const TFieldsDataArray fields = Fields();
    for (const TFieldsData &f : fields) {
        if (f.FieldName == name)
            return f;
    }
    qFatal("unknown field");
}

TFindPiece Piece(const QString &field, const QString &relation, const QString &value, const QString &id = {})
{
    TFindEntry e;
    // An empty name leaves Field null, which the "no field" row expects BuildPiece to answer with
    // 必须有一个查找字段.
    e.Field = field.isEmpty() ? nullptr : &FieldNamed(field);
    // The relation is looked up by the title shown in the combo box; the "no relation" row passes
    // an empty title and expects 必须有一个查找关系.
    e.Relation = ConnectionByTitle(relation);
    e.Value = value;
    e.ChooserId = id;
    return BuildPiece(e);
}

// Collects every relation title now in ComboBox2, in order, so a case can compare what the chosen
// field offers.
QStringList Relations(TKXFindBaseForm *form)
{
    QStringList out;
    for (int i = 0; i < form->ComboBox2->count(); ++i)
        out << form->ComboBox2->itemText(i);
    return out;
}

void Choose(TKXFindBaseForm *form, const QString &field, const QString &relation = {})
{
    // findText gives -1 for a title not in the list, and setCurrentIndex(-1) clears the selection
    // instead of failing, so a mistyped title only shows in later checks.
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText(field));
    // With no relation given the form's own choice is kept; chooserFieldInTheDialog relies on the
    // form selecting 等于 by itself.
    if (!relation.isEmpty())
        form->ComboBox2->setCurrentIndex(form->ComboBox2->findText(relation));
}

QStringList Ids(const QString &where)
{
    QStringList out;
    QSqlQuery q(Engine::Database());
    // Ordered by ARCHIVE_RECORD_ID so the result can be compared with a literal list; the text
    // goes through Engine::TranslateSql before it runs.
    const QString sql = "SELECT ARCHIVE_RECORD_ID FROM KX_ARCHIVE_MASTER_TABLE WHERE " + where
                        + " ORDER BY ARCHIVE_RECORD_ID";
    if (!q.exec(Engine::TranslateSql(sql)))
        return {"error: " + q.lastError().text()};
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Runs action on the next modal dialog once it is active; a dialog the action left open (after a
// failed check) is closed so the test goes on.
void Drive(std::function<void(QDialog *)> action)
{
    OnNextModal([action](QDialog *dialog) {
        // The actions send key clicks, which only arrive once the dialog is the active window; if
        // it never becomes active the action is skipped and the reject below still lets the
        // blocking call return.
        dialog->activateWindow();
        if (QTest::qWaitForWindowActive(dialog))
            action(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Expected text for every malformed date, shared by the piece rows and the list dialog case.
const QString kDateFormat = "错误的日期格式,正确的日期格式如2000年8月8日是:“2000-08-08”";

} // namespace

// Qt Test runs each private slot as one case; a slot ending in _data supplies rows that the slot
// of the same name reads with QFETCH and QTEST.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
    void chooserPieces();
    void linesAndDescription();
    void typedTextCleaning_data();
    void typedTextCleaning();
    void columnWidths_data();
    void columnWidths();
    void conditionsRunOnRealRows();
    void listDialog();
    void chooserFieldInTheDialog();
    void simpleDialog();
    void valueChooser();
};

// Each row is one entry and its expected result: exactly one of sql and message is non-empty,
// since a refused entry has no SQL. Every piece has two spaces after its operator, and text values
// are quoted with inner quotes doubled.
void TestSearch::pieces_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");

    // The value is trimmed first: " abc " becomes the pattern '%abc%'.
    QTest::newRow("like") << "ARCHIVE_NAME" << "相似" << " abc " << "ARCHIVE_NAME Like  '%abc%'" << "";
    QTest::newRow("text") << "ARCHIVE_NAME" << "不等于" << "abc" << "ARCHIVE_NAME <>  'abc'" << "";
    // Starts-with becomes a half-open range whose upper bound raises the last character by one
    // code point: '9' becomes ':', so 'WS''9' runs up to 'WS'':', with the quote doubled in both
    // bounds.
    QTest::newRow("starts with") << "ARCHIVE_NAME" << "开头是" << "WS'9" << "(ARCHIVE_NAME >= 'WS''9' AND ARCHIVE_NAME < 'WS'':')" << "";
    QTest::newRow("quote doubled") << "ARCHIVE_NAME" << "等于" << "x' OR '1'='1"
                                   << "ARCHIVE_NAME =  'x'' OR ''1''=''1'" << "";
    QTest::newRow("quote in pattern") << "ARCHIVE_NAME" << "相似" << "o'k" << "ARCHIVE_NAME Like  '%o''k%'" << "";
    // Numbers go in unquoted, so comma grouping is dropped ("1,200.5" gives 1200.5) and anything
    // that is not a finite number, such as "1 OR 1=1" or "inf", is refused with the number
    // message.
    QTest::newRow("number bare") << "NUMBER_FIELD1" << "大于等于" << "1,200.5" << "NUMBER_FIELD1 >=  1200.5" << "";
    QTest::newRow("number with SQL") << "NUMBER_FIELD1" << "等于" << "1 OR 1=1" << "" << "查找的值必须是数字";
    QTest::newRow("number not finite") << "NUMBER_FIELD1" << "等于" << "inf" << "" << "查找的值必须是数字";
    // Dates are compared as quoted YYYY-MM-DD text; a one-digit month, an impossible day or a
    // quote each get kDateFormat, while blanks alone get the empty-date message.
    QTest::newRow("date as ISO text") << "DATE_FIELD1" << "大于等于" << "2008-08-08"
                                      << "DATE_FIELD1 >=  '2008-08-08'" << "";
    QTest::newRow("date one-digit month") << "DATE_FIELD1" << "等于" << "2008-8-8" << "" << kDateFormat;
    QTest::newRow("date impossible") << "DATE_FIELD1" << "等于" << "2008-02-30" << "" << kDateFormat;
    QTest::newRow("date quote") << "DATE_FIELD1" << "等于" << "2008-08-0'" << "" << kDateFormat;
    QTest::newRow("date empty") << "DATE_FIELD1" << "等于" << "  " << "" << "必须有一个查找的日期";
    QTest::newRow("list text") << "TEXT_FIELD1" << "相似" << "秘" << "TEXT_FIELD1 Like  '%秘%'" << "";
    QTest::newRow("choice") << "STOP_RIGHT" << "等于" << "停用" << "STOP_RIGHT =  '停用'" << "";
    QTest::newRow("value empty") << "ARCHIVE_NAME" << "等于" << "" << "" << "必须有一个查找的值";
    QTest::newRow("no field") << "" << "等于" << "x" << "" << "必须有一个查找字段";
    QTest::newRow("no relation") << "ARCHIVE_NAME" << "" << "x" << "" << "必须有一个查找关系";
    // A NUL would end the statement's text.
    const QString special = "查找的值里有不能使用的特殊字符,请删除后再查找";
    QTest::newRow("NUL") << "ARCHIVE_NAME" << "等于" << QString("a") + QChar(0) + "b" << "" << special;
    QTest::newRow("NUL in a pattern") << "ARCHIVE_NAME" << "相似" << QString("a") + QChar(0) << "" << special;
    // The special-character message wins over the number message for a numeric field.
    QTest::newRow("U+FFFF in a number") << "NUMBER_FIELD1" << "等于" << QString("1") + QChar(0xFFFF) << "" << special;
}

void TestSearch::pieces()
{
    QFETCH(QString, field);
    QFETCH(QString, relation);
    QFETCH(QString, value);
    const TFindPiece piece = Piece(field, relation, value);
    // QTEST compares with the named column of the current row.
    QTEST(piece.Sql, "sql");
    QTEST(piece.Message, "message");
}

void TestSearch::chooserPieces()
{
    // The lending status chooser: a ready condition, "@" fixes the relation.
    TFindPiece p = Piece("STATUS", "不等于", "未归还", " (A.RETURN_DATE IS NULL)@");
    // The trailing '@' is cut and the rest used whole: neither the relation 不等于 nor the value 未归还
    // appears in the SQL.
    QCOMPARE(p.Sql, QString(" (A.RETURN_DATE IS NULL)"));
    QVERIFY(p.RelationFixed);
    // "*" stands for the line's own piece, with the value quoted.
    p = Piece("STATUS", "等于", "a'b", "EXISTS(SELECT 1 FROM T WHERE *)");
    // '*' becomes the field with its alias A, the relation and the quoted value, 'a''b' with its
    // quote doubled.
    QCOMPARE(p.Sql, QString("EXISTS(SELECT 1 FROM T WHERE A.STATUS =  'a''b')"));
    QVERIFY(!p.RelationFixed);
    // A chooser that gave no condition leaves nothing to search for.
    QCOMPARE(Piece("STATUS", "等于", "未归还", "").Message, QString("必须有一个查找的值"));

    // IsOffered refuses the field whose editor kind is empty.
    QVERIFY(!IsOffered(FieldNamed("ARCHIVE_TYPE_NAME")));
    QCOMPARE(OfferedFields(Fields()).size(), 6);
    // Choices splits Items at ';' and drops empty entries: ";有效;;停用" gives 有效 and 停用.
    QCOMPARE(Choices(FieldNamed("STOP_RIGHT")), QStringList({"有效", "停用"}));
}

void TestSearch::linesAndDescription()
{
    // Builds an entry the same way Piece does but keeps it, since TConditionList::Add takes both
    // the entry and its built piece.
    auto entry = [](const QString &field, const QString &relation, const QString &value, const QString &id = {}) {
        TFindEntry e;
        e.Field = &FieldNamed(field);
        e.Relation = ConnectionByTitle(relation);
        e.Value = value;
        e.ChooserId = id;
        return e;
    };
    TConditionList list;
    const TFindEntry name = entry("ARCHIVE_NAME", "相似", "abc");
    // The first line takes TFindLogic::None, and Add returns an empty message on success.
    QCOMPARE(list.Add(name, BuildPiece(name), TFindLogic::None), QString());
    const TFindEntry date = entry("DATE_FIELD1", "大于等于", "2008-08-08");
    // Any later line needs and/or; the refused Add leaves the list as it was, as the three
    // conditions below show, and the retry with Or succeeds.
    QCOMPARE(list.Add(date, BuildPiece(date), TFindLogic::None), QString("必须有一个查找逻辑"));
    QCOMPARE(list.Add(date, BuildPiece(date), TFindLogic::Or), QString());
    const TFindEntry status = entry("STATUS", "等于", "未归还", " (A.RETURN_DATE IS NULL)@");
    QCOMPARE(list.Add(status, BuildPiece(status), TFindLogic::And), QString());

    // Later conditions carry their connector in front (" or ", " and "); the description joins
    // label, relation title and value, with 或着 or 并且 between lines.
    QCOMPARE(list.Conditions(), QStringList({"ARCHIVE_NAME Like  '%abc%'", " or DATE_FIELD1 >=  '2008-08-08'",
                                             " and  (A.RETURN_DATE IS NULL)"}));
    QCOMPARE(list.Description(), QString(" 档案名称 相似 abc 或着 档案日期 大于等于 2008-08-08 并且  状态 等于 未归还"));

    // The first line removed: OK cuts the connector the new first piece still carries.
    list.Remove(0);
    list.Finish();
    QCOMPARE(list.Conditions().first(), QString("DATE_FIELD1 >=  '2008-08-08'"));
    list.Remove(0);
    list.Finish();
    // The chooser condition starts with a blank, and the expected text pins exactly how many
    // blanks remain once the " and" connector is cut.
    QCOMPARE(list.Conditions().first(), QString("  (A.RETURN_DATE IS NULL)"));
    // WhereText wraps the joined conditions in one pair of brackets and gives an empty string, not
    // "()", for no conditions.
    QCOMPARE(WhereText(list.Conditions()), QString("(  (A.RETURN_DATE IS NULL))"));
    QCOMPARE(WhereText({}), QString());
}

// CleanTyped drops up to three ';'-separated leading parts: one ';' keeps "keep", three keep "d",
// a fourth leaves "d;e". The full-width '；' counts as a separator, a '?' cuts everything from
// itself on ("ab?cd;e" keeps "ab"), and blanks stay.
void TestSearch::typedTextCleaning_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("blanks kept while typing") << "  ab c " << "  ab c ";
    QTest::newRow("after ;") << "drop;keep" << "keep";
    QTest::newRow("three ;") << "a;b;c;d" << "d";
    QTest::newRow("four ;") << "a;b;c;d;e" << "d;e";
    QTest::newRow("full-width") << "a；b；c" << "c";
    QTest::newRow("question mark") << "ab?cd;e" << "ab";
}

void TestSearch::typedTextCleaning()
{
    QFETCH(QString, typed);
    QTEST(CleanTyped(typed), "kept");
}

// Each row pins FitColumnWidths for one list of widths; the row names give the case: one column
// set to 101, halves rounded to even both ways, shrinking that leaves no column at zero, a wide
// single column cut, and a zero step that changes nothing.
void TestSearch::columnWidths_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("fitted");
    QTest::newRow("one grows to 101") << QList<int>{20} << QList<int>{101};
    QTest::newRow("half to even, up") << QList<int>{20, 21} << QList<int>{50, 51};
    QTest::newRow("half to even, down") << QList<int>{20, 23} << QList<int>{48, 51};
    QTest::newRow("shrinks, never to zero") << QList<int>{1, 1, 1, 1, 97} << QList<int>{1, 1, 1, 1, 96};
    QTest::newRow("wide one cut") << QList<int>{120} << QList<int>{34};
    QTest::newRow("step of zero keeps") << QList<int>{102} << QList<int>{102};
}

void TestSearch::columnWidths()
{
    QFETCH(QList<int>, widths);
    QTEST(FitColumnWidths(widths), "fitted");
}

// Runs built pieces against three real rows, so the SQL text is checked by what it selects; A1's
// name holds quotes and A3's a '%'.
void TestSearch::conditionsRunOnRealRows()
{
    TestEnv env;
    const QList<QStringList> rows{{"A1", "x' OR '1'='1", "2008-08-07", "5"},
                                  {"A2", "x", "2008-08-08", "12"},
                                  {"A3", "other 100%", "2008-12-01", "1200.5"}};
    for (const QStringList &r : rows) {
        // Rows go in through Engine::QuotedStr and Engine::SqlDate; the number column takes the
        // text as it stands.
        QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_NAME, "
                                       "DATE_FIELD1, NUMBER_FIELD1) VALUES ("
                                           + Engine::QuotedStr(r[0]) + "," + Engine::QuotedStr(r[1]) + ","
                                           + Engine::SqlDate(r[2]) + "," + r[3] + ")"));
    }
    auto where = [](const QString &field, const QString &relation, const QString &value) {
        return WhereText({Piece(field, relation, value).Sql});
    };
    // Only A1 matches, so the doubled quotes keep the whole text one string literal rather than an
    // OR.
    QCOMPARE(Ids(where("ARCHIVE_NAME", "等于", "x' OR '1'='1")), QStringList{"A1"});
    // The pattern becomes '%'' OR ''%', which only A1's name contains.
    QCOMPARE(Ids(where("ARCHIVE_NAME", "相似", "' OR '")), QStringList{"A1"});
    QCOMPARE(Ids(where("DATE_FIELD1", "大于等于", "2008-08-08")), QStringList({"A2", "A3"}));
    QCOMPARE(Ids(where("DATE_FIELD1", "小于等于", "2008-08-08")), QStringList({"A1", "A2"}));
    // "1,200" becomes >= 1200, so only A3 with 1200.5 passes.
    QCOMPARE(Ids(where("NUMBER_FIELD1", "大于等于", "1,200")), QStringList{"A3"});
    QCOMPARE(Ids(where("ARCHIVE_NAME", "开头是", "x")), QStringList({"A1", "A2"}));
    // The upper bound raises the quote (0x27) to '(' (0x28): A1 falls inside the range, while A2's
    // plain "x" sorts below the lower bound "x'".
    QCOMPARE(Ids(where("ARCHIVE_NAME", "开头是", "x'")), QStringList{"A1"});
    // The range comparison uses no wildcards, so '%' is plain text and nothing starts with "100%";
    // Ids returns an empty list here only because the statement ran.
    QCOMPARE(Ids(where("ARCHIVE_NAME", "开头是", "100%")), QStringList());

    // Lines joined by and/or keep the database's precedence inside one pair of brackets.
    TConditionList list;
    // Aggregate order is Field, Relation, Value, ChooserId.
    TFindEntry a{&FieldNamed("ARCHIVE_NAME"), ConnectionByTitle("等于"), "x", {}};
    TFindEntry b{&FieldNamed("DATE_FIELD1"), ConnectionByTitle("大于等于"), "2008-12-01", {}};
    list.Add(a, BuildPiece(a), TFindLogic::None);
    list.Add(b, BuildPiece(b), TFindLogic::Or);
    // The AND applies to the bracketed or-group as a whole: A2 matches by name, A3 by date and is
    // then removed, leaving A2.
    QCOMPARE(Ids(WhereText(list.Conditions()) + " AND ARCHIVE_RECORD_ID <> 'A3'"), QStringList{"A2"});
}

void TestSearch::listDialog()
{
    TestEnv env;
    QWidget owner;
    // Search shows the form modally and blocks, so each Drive below is armed before the Search it
    // belongs to.
    TFindFormDialog find(&owner);
    find.Caption = "档案";
    find.SetFields(Fields());
    TKXFindForm *form = find.Form();

    Drive([&](QDialog *) {
        // The title is Caption followed by 查找窗口; without TableName the all-data button stays
        // hidden, ComboBox1 holds the six offered fields, OK is disabled with no lines, and F3
        // reports that there is nothing to search.
        QCOMPARE(form->windowTitle(), QString("档案查找窗口"));
        QVERIFY(form->AllDataButton->isHidden());
        QCOMPARE(form->ComboBox1->count(), 6);
        QVERIFY(!form->SureButton->isEnabled());
        QTest::keyClick(form, Qt::Key_F3);
        QCOMPARE(env.ui.last(), QString("没有查找表达式"));

        Choose(form, "档案名称", "相似");
        form->TextEdit->setFocus();
        // Typed key by key, the text is cleaned as it arrives: the part before ';' is dropped and
        // the blanks stay.
        QTest::keyClicks(form->TextEdit, "zz; WS 00 1 ");
        QCOMPARE(form->TextEdit->text(), QString(" WS 00 1 ")); // trimmed when the condition is built
        form->DownButton->click();

        // A date field offers no 相似 nor 开头是; a text field brings them back first.
        Choose(form, "档案日期");
        QCOMPARE(Relations(form), QStringList({"等于", "不等于", "小于等于", "大于等于"}));
        // Changing the field leaves no relation selected.
        QCOMPARE(form->ComboBox2->currentIndex(), -1);
        // A date field is edited through DateEdit, with TextEdit hidden.
        QVERIFY(form->DateEdit->isVisible() && form->TextEdit->isHidden());
        form->ComboBox2->setCurrentIndex(form->ComboBox2->findText("大于等于"));
        form->DateEdit->setText("2008-8-8");
        form->DownButton->click();
        QCOMPARE(env.ui.last(), kDateFormat);
        // A refused date is not added as a line, and the focus goes back to the date editor.
        QVERIFY(form->DateEdit->hasFocus());
        form->DateEdit->setText("2008-08-08");
        form->DownButton->click();
        // Once the date is valid, the second line still needs and or or before it is added.
        QCOMPARE(env.ui.last(), QString("必须有一个查找逻辑"));
        form->OrButton->setChecked(true);
        form->DownButton->click();
        QCOMPARE(form->ListBox1->count(), 2);

        Choose(form, "档案名称");
        QCOMPARE(Relations(form), QStringList({"相似", "开头是", "等于", "不等于", "小于等于", "大于等于"}));
        form->SureButton->click();
    });
    QString condition, description;
    // Search returns true on OK and fills both out-parameters; the conditions come bracketed as a
    // whole.
    QVERIFY(find.Search(&condition, &description));
    QCOMPARE(condition, QString("(ARCHIVE_NAME Like  '%WS 00 1%' or DATE_FIELD1 >=  '2008-08-08')"));
    QCOMPARE(description, QString(" 档案名称 相似 WS 00 1 或着 档案日期 大于等于 2008-08-08"));

    // The lines stay for the next search; removing the first cuts the " or " of the next.
    Drive([&](QDialog *) {
        QCOMPARE(form->ListBox1->count(), 2);
        form->ListBox1->setCurrentRow(0);
        // ClearButton removes the selected line and is disabled afterwards.
        form->ClearButton->click();
        QVERIFY(!form->ClearButton->isEnabled());
        // F3 confirms the dialog as SureButton does.
        QTest::keyClick(form, Qt::Key_F3);
    });
    QVERIFY(find.Search(&condition, &description));
    QCOMPARE(condition, QString("(DATE_FIELD1 >=  '2008-08-08')"));

    // F12 cancels and keeps the lines; "全部数据" (offered with a table) gives no condition.
    Drive([&](QDialog *) { QTest::keyClick(form, Qt::Key_F12); });
    QVERIFY(!find.Search(&condition, &description));
    // The one remaining line survives the cancelled search.
    QCOMPARE(find.Conditions().size(), 1);
    find.TableName = "KX_ARCHIVE_MASTER_TABLE";
    Drive([&](QDialog *) { form->AllDataButton->click(); });
    QVERIFY(find.Search(&condition, &description));
    // IsAllData reports the all-data choice, and both texts come back empty.
    QVERIFY(find.IsAllData());
    QCOMPARE(condition, QString());
    QCOMPARE(description, QString());

    // A new field list drops the lines.
    Drive([&](QDialog *) {
        Choose(form, "用户状态", "等于");
        QVERIFY(!Relations(form).contains("相似"));
        // A choice field (kind B) takes its value from ComboBox3, which is filled from its Items.
        form->ComboBox3->setCurrentIndex(form->ComboBox3->findText("有效"));
        form->DownButton->click();
        form->SureButton->click();
    });
    QVERIFY(find.Search(&condition, &description));
    // Only the new line is in the condition, so the date line kept through F12 is gone after the
    // all-data search.
    QCOMPARE(condition, QString("(STOP_RIGHT =  '有效')"));
    find.SetFields(Fields());
    QVERIFY(find.Conditions().isEmpty());
}

void TestSearch::chooserFieldInTheDialog()
{
    TestEnv env;
    QWidget owner;
    TFindFormDialog find(&owner);
    find.SetFields(Fields());
    QString asked;
    // PopupWindow is the hook the form calls for a chooser field, with the value and id to fill;
    // here it records the field name and returns a set value and an '@' condition.
    find.PopupWindow = [&](QString &value, QString &id, const QString &fieldName) {
        asked = fieldName;
        value = "未归还";
        id = " (A.RETURN_DATE IS NULL)@";
    };
    TKXFindForm *form = find.Form();
    Drive([&](QDialog *) {
        Choose(form, "状态");
        // For the chooser field the form picks 等于 itself, and DateEdit is read-only, so the value
        // can only come from PopupWindow.
        QCOMPARE(form->ComboBox2->currentText(), QString("等于"));
        QVERIFY(form->DateEdit->isReadOnly());
        form->DateEdit->setFocus();
        QTest::keyClick(form->DateEdit, Qt::Key_Return); // Enter presses the button
        QCOMPARE(asked, QString("STATUS"));
        QCOMPARE(form->DateEdit->text(), QString("未归还"));
        form->DownButton->click();
        // The '@' id locks the relation, so ComboBox2 is disabled once the line is added.
        QVERIFY(!form->ComboBox2->isEnabled());
        form->SureButton->click();
    });
    QString condition, description;
    QVERIFY(find.Search(&condition, &description));
    // The SQL is the ready condition in brackets, while the description still names field,
    // relation and value.
    QCOMPARE(condition, QString("( (A.RETURN_DATE IS NULL))"));
    QCOMPARE(description, QString(" 状态 等于 未归还"));
}

void TestSearch::simpleDialog()
{
    TestEnv env;
    QWidget owner;
    // The simple dialog holds one condition: Execute shows the form modally and returns true on
    // OK, and Condition() gives the piece without brackets.
    TFindSimpleFormDialog find(&owner);
    find.Caption = "用户";
    find.SetFields(Fields());
    // FieldIndex counts only offered fields, skipping the unoffered first entry: 档案名称 is 0, 档案日期
    // 1, 数量 2.
    find.FieldIndex = 2; // 数量
    find.ConnectionIndex = 0;
    TKXFindSimpleForm *form = find.Form();
    Drive([&](QDialog *) {
        QCOMPARE(form->ComboBox1->currentText(), QString("数量"));
        QCOMPARE(form->ComboBox2->currentText(), QString("等于")); // 相似 is not offered for numbers
        form->TextEdit->setText("12");
        form->SureButton->click();
    });
    QVERIFY(find.Execute());
    QCOMPARE(find.Condition(), QString("NUMBER_FIELD1 =  12"));

    // Chosen once, the field stays: the preselection applies only while none is chosen.
    Drive([&](QDialog *) {
        Choose(form, "档案名称", "等于");
        form->TextEdit->setText("o'k");
        form->SureButton->click();
    });
    QVERIFY(find.Execute());
    Drive([&](QDialog *) {
        QCOMPARE(form->ComboBox1->currentText(), QString("档案名称"));
        form->TextEdit->clear();
        form->SureButton->click();
        // An empty value is refused with a message and the form stays open, so it is rejected
        // here; Execute then returns false and Condition() still holds the last accepted piece.
        QCOMPARE(env.ui.last(), QString("必须有一个查找的值"));
        form->reject();
    });
    QVERIFY(!find.Execute());
    QCOMPARE(find.Condition(), QString("ARCHIVE_NAME =  'o''k'"));
}

void TestSearch::valueChooser()
{
    TestEnv env;
    // Three values under archive type 001, all containing 密, which the chooser below lists as
    // three records.
    for (const char *v : {"机密", "秘密", "绝密"})
        QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_TEXT_FIELD1_TABLE (ARCHIVE_TYPE_ID, TEXT_FIELD1) VALUES "
                                       "('001', "
                                           + Engine::QuotedStr(QString::fromUtf8(v)) + ")"));
    // PickList::Lookup opens a TSelectForm modally; its grid heading is the label passed to
    // Lookup.
    Drive([](QDialog *d) {
        auto *form = qobject_cast<TSelectForm *>(d);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("数据选择窗口"));
        QCOMPARE(form->Query->RecordCount(), 3);
        QCOMPARE(form->DBGrid->model()->headerData(0, Qt::Horizontal).toString(), QString("保密等级"));
        // Row 1 is selected and F3 confirms: Lookup returns true, writing 秘密 into value and "0"
        // into id.
        form->Query->SetCurrentRow(1);
        QTest::keyClick(form, Qt::Key_F3);
    });
    QString value = "密", id;
    QVERIFY(PickList::Lookup("TEXT_FIELD1", value, id, "保密等级", "001", SelectValue));
    QCOMPARE(value, QString("秘密"));
    QCOMPARE(id, QString("0"));

    // F12 cancels: Lookup returns false and value keeps what was typed.
    Drive([](QDialog *d) { QTest::keyClick(d, Qt::Key_F12); });
    value = "密";
    QVERIFY(!PickList::Lookup("TEXT_FIELD1", value, id, "保密等级", "001", SelectValue));
    QCOMPARE(value, QString("密"));
}

// QTEST_MAIN creates the application object and runs every slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
