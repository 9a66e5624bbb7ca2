/*
 * Tests the field-definition logic behind the layout windows without opening any of them: the pool
 * of 25 assignable columns with their input-kind rules, the defaults shown for a category without
 * stored rows, and TFieldSlotEditor::Apply, which checks a slot choice and then saves, clears or
 * refuses it. Choice builds a TSlotChoice the way the slot dialog fills one, and Rows snapshots
 * stored rows as column to (slot, title), so a test can compare whole tables before and after.
 * Refusals are driven from a data table, and the last two tests cover the detail title saved into
 * the program table and its notifier signal.
 */
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "fields/DetailTitleLogic.h"
#include "fields/FieldDefinitionLogic.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace FieldDefinitions;

namespace {

int Index(const QString &column) { return PoolIndex(column); }

// An empty column becomes pool index -1, meaning none chosen; key columns get ListEnabled false,
// as the slot dialog locks their list.
TSlotChoice Choice(const QString &title, const QString &column, int kind = TInputKindRule::Direct)
{
    TSlotChoice c;
    c.Title = title;
    c.PoolIndex = column.isEmpty() ? -1 : Index(column);
    c.ListEnabled = !IsKeyColumn(column);
    c.InputKind = kind;
    return c;
}

// Column -> (slot, title) of the category's stored rows.
QMap<QString, QPair<int, QString>> Rows(const QString &code, bool detail = false)
{
    // A QMap keeps its keys sorted, so two snapshots compare equal whenever they hold the same
    // rows, whatever order the query returned them in.
    QMap<QString, QPair<int, QString>> rows;
    for (const TFieldDefinition &d : Stored(code, detail))
        rows.insert(d.FieldName, {d.Order, d.DisplayName});
    return rows;
}

} // namespace

class TestFields : public QObject {
    Q_OBJECT
private slots:
    void poolFollowsTheColumnTable();
    void categoryWithoutRowsUsesDefaults();
    void slotRulesRefuse_data();
    void slotRulesRefuse();
    void changingAndClearingSlots();
    void inputKindStoredPerColumn_data();
    void inputKindStoredPerColumn();
    void titlesUniquePerCategory();
    void firstChangeStoresTheShownDefaults();
    void detailDefinitionsUseTheirOwnTable();
    void detailTitleReachesProgramRow();
    void detailTitleRefusals();
};

void TestFields::poolFollowsTheColumnTable()
{
    // 25 columns: texts at indices 0 to 11, dates at 12 to 15, numbers at 16 to 21 (21 is 6数据字段),
    // then the three key columns at 22 to 24.
    QCOMPARE(Pool().size(), 25);
    QCOMPARE(ChoiceTexts().at(0), QString("1字符字段"));
    QCOMPARE(ChoiceTexts().at(12), QString("1日期字段"));
    QCOMPARE(ChoiceTexts().at(21), QString("6数据字段"));
    QCOMPARE(ChoiceTexts().mid(22), (QStringList{"编号字段", "名称字段", "备注字段"}));
    // Detail columns carry a DETAIL_ prefix on the same pool entry, so DETAIL_NUMBER_FIELD6
    // resolves to index 21; columns outside the pool give -1.
    QCOMPARE(ColumnName(Index("TEXT_FIELD12"), true), QString("DETAIL_TEXT_FIELD12"));
    QCOMPARE(PoolIndex("DETAIL_NUMBER_FIELD6"), 21);
    QCOMPARE(PoolIndex("ARCHIVE_TYPE_ID"), -1);
    // Dates are always picked, numbers and key columns always typed, text columns free.
    QCOMPARE(InputKindRule(Index("DATE_FIELD2")).forced, int(TInputKindRule::ByList));
    QCOMPARE(InputKindRule(Index("NUMBER_FIELD1")).forced, int(TInputKindRule::Direct));
    QVERIFY(!InputKindRule(Index("ARCHIVE_NAME")).enabled);
    QVERIFY(InputKindRule(Index("TEXT_FIELD5")).enabled);
}

void TestFields::categoryWithoutRowsUsesDefaults()
{
    TestEnv env;
    // With no stored rows, loading returns the six defaults in slot order, each with its FindType,
    // and writes nothing.
    const TFieldDefinitions defs = LoadFieldDefinitions("001", false);
    QStringList names;
    for (const TFieldDefinition &d : defs)
        names << d.FieldName + "=" + d.DisplayName + "/" + d.FindType;
    QCOMPARE(names, (QStringList{"ARCHIVE_ID=档案编号/T", "ARCHIVE_NAME=档案名称/T", "DATE_FIELD1=档案日期/D",
                                 "TEXT_FIELD1=保密等级/DT", "TEXT_FIELD2=存放位置/DT", "TEXT_NOTE=档案备注/T"}));
    QVERIFY(Stored("001", false).isEmpty()); // reading stores nothing

    // One title per slot; unassigned slots read 未定义, and index 20 is slot 21, which holds the
    // remark.
    const QStringList titles = SlotTitles(defs, "001", false);
    QCOMPARE(titles.size(), kSlotCount);
    QCOMPARE(titles.at(0), QString("档案编号"));
    QCOMPARE(titles.at(4), QString("档案日期"));
    QCOMPARE(titles.at(7), QString("未定义"));
    QCOMPARE(titles.at(20), QString("档案备注"));
    QCOMPARE(SortKeys(defs).size(), 6);

    // As grid and search entries.
    const TFieldsData date = ToFieldsData(defs.at(2));
    // A date definition becomes a grid and search entry checked and edited as D, while a by-list
    // text keeps editor kind DT.
    QCOMPARE(date.DisplayLabel, QString("档案日期"));
    QCOMPARE(date.CheckType, QString("D"));
    QCOMPARE(date.EditorKind, QString("D"));
    QCOMPARE(ToFieldsData(defs.at(3)).EditorKind, QString("DT"));
    // Both Float and Integer fields are checked as numbers (N); Memo is checked as C.
    QCOMPARE(CheckTypeOf("Float"), QString("N"));
    QCOMPARE(CheckTypeOf("Integer"), QString("N"));
    QCOMPARE(CheckTypeOf("Memo"), QString("C"));

    // Key slots fall back to their default column even when other rows exist.
    ExecSQL(kDatabaseName, "INSERT INTO SYS_ARCHIVE_FIELD_TABLE(ARCHIVE_TYPE_ID,FIELD_NAME,FIELD_DISPLAY_NAME,"
                           "FIELD_TYPE,FIELD_ORDER,FIELD_FIND_TYPE) VALUES('002','TEXT_FIELD4','页数','String',3,'T')");
    // Once a category has any stored row, loading returns only those rows, but InSlot still places
    // the default key columns in slots 1, 2 and 21; a plain default such as the date in slot 4 is
    // not restored.
    const TFieldDefinitions only = LoadFieldDefinitions("002", false);
    QCOMPARE(only.size(), 1);
    QCOMPARE(InSlot(only, "002", false, 21).FieldName, QString("TEXT_NOTE"));
    QCOMPARE(InSlot(only, "002", false, 3).DisplayName, QString("页数"));
    QVERIFY(!InSlot(only, "002", false, 4).isDefined());
}

void TestFields::slotRulesRefuse_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("oldColumn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    // focus names the widget the refusal points at: the title edit, the column list or the
    // input-kind list.
    const int title = TSlotResult::TitleEdit, list = TSlotResult::ColumnList, kind = TSlotResult::InputKindList;
    QTest::newRow("remark outside slot 21") << 7 << "" << "附注" << "TEXT_NOTE" << 0
                                            << "最后一个字段才能是\"备注字段\"" << list;
    QTest::newRow("number outside slot 1") << 9 << "TEXT_FIELD4" << "编号2" << "ARCHIVE_ID" << 0
                                           << "第一个字段才能是\"编号字段\"" << list;
    QTest::newRow("name outside slot 2") << 3 << "" << "名称2" << "ARCHIVE_NAME" << 0
                                         << "该字段已被定义为：档案名称\r\n不能重复定义" << list;
    QTest::newRow("column in another slot") << 9 << "TEXT_FIELD4" << "文号2" << "TEXT_FIELD3" << 0
                                            << "该字段已被定义为：文号\r\n不能重复定义" << list;
    // Titles are trimmed before the uniqueness check, so " 档案名称 " collides with the title the
    // default ARCHIVE_NAME row already has.
    QTest::newRow("title of another column") << 9 << "TEXT_FIELD4" << " 档案名称 " << "TEXT_FIELD4" << 0
                                             << "字段名称重复" << title;
    QTest::newRow("key slot emptied") << 1 << "ARCHIVE_ID" << "  " << "ARCHIVE_ID" << 0
                                      << "该字段是关键字段,必须输入字段名称" << title;
    QTest::newRow("no column") << 9 << "TEXT_FIELD4" << "页数" << "" << 0 << "必须选择一个字段" << list;
    // An input kind of -1 means none was chosen, even though a column was.
    QTest::newRow("no input kind") << 9 << "TEXT_FIELD4" << "页数" << "TEXT_FIELD4" << -1 << "必须选择输入方式"
                                   << kind;
}

void TestFields::slotRulesRefuse()
{
    QFETCH(int, slot);
    QFETCH(QString, oldColumn);
    QFETCH(QString, title);
    QFETCH(QString, column);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(int, focus);
    TestEnv env;
    TFieldSlotEditor editor("001", false);
    // The first Apply also stores the six defaults, so slots 1, 2, 5, 6, 7 and 21 are taken along
    // with 4 (文号) and 9 (页数) before the refused change.
    QCOMPARE(editor.Apply(4, "", Choice("文号", "TEXT_FIELD3")).outcome, TSlotResult::Saved);
    QCOMPARE(editor.Apply(9, "", Choice("页数", "TEXT_FIELD4")).outcome, TSlotResult::Saved);
    const auto before = Rows("001");

    const TSlotResult r = editor.Apply(slot, oldColumn, Choice(title, column, kind));
    QCOMPARE(r.outcome, TSlotResult::Refused);
    QCOMPARE(r.message, message);
    QCOMPARE(int(r.focus), focus);
    QVERIFY(!r.error);
    QCOMPARE(Rows("001"), before); // slot 9 keeps TEXT_FIELD4, nothing else moved
}

void TestFields::changingAndClearingSlots()
{
    TestEnv env;
    QVERIFY(EnsureStored("001", false));
    TFieldSlotEditor editor("001", false);
    QCOMPARE(editor.Definition(6).FieldName, QString("TEXT_FIELD1"));

    // Slot 6 from TEXT_FIELD1 to TEXT_FIELD5: the old row goes, the new one takes slot 6.
    TSlotChoice c = Choice(" 案卷号 ", "TEXT_FIELD5", TInputKindRule::Direct);
    c.OrderType = true;
    c.Iteration = true;
    const TSlotResult r = editor.Apply(6, "TEXT_FIELD1", c);
    QCOMPARE(r.outcome, TSlotResult::Saved);
    auto rows = Rows("001");
    QVERIFY(!rows.contains("TEXT_FIELD1"));
    QCOMPARE(rows.value("TEXT_FIELD5"), qMakePair(6, QString("案卷号")));
    const TFieldDefinition *d = Find(Stored("001", false), "TEXT_FIELD5");
    QVERIFY(d);
    // A text column takes the String type with storage width 50 and display width 20; the two
    // flags set above are stored as given.
    QCOMPARE(d->FieldType, QString("String"));
    QCOMPARE(d->FieldWidth, 50);
    QCOMPARE(d->DisplayWidth, 20);
    QVERIFY(d->OrderType);
    QVERIFY(d->Iteration);

    // Same column, new title: updated in place.
    QCOMPARE(editor.Apply(6, "TEXT_FIELD5", Choice("卷号", "TEXT_FIELD5")).outcome, TSlotResult::Saved);
    QCOMPARE(Rows("001").value("TEXT_FIELD5"), qMakePair(6, QString("卷号")));

    // Emptying the title of a plain slot removes it.
    const TSlotResult cleared = editor.Apply(6, "TEXT_FIELD5", Choice("", "TEXT_FIELD5"));
    QCOMPARE(cleared.outcome, TSlotResult::Cleared);
    QVERIFY(!Rows("001").contains("TEXT_FIELD5"));
    QCOMPARE(SlotTitles(LoadFieldDefinitions("001", false), "001", false).at(5), QString("未定义"));

    // Key slot: the title changes, the column stays.
    QCOMPARE(editor.Apply(1, "ARCHIVE_ID", Choice("案号", "ARCHIVE_ID")).outcome, TSlotResult::Saved);
    QCOMPARE(Rows("001").value("ARCHIVE_ID"), qMakePair(1, QString("案号")));
    // A key slot finds its row by column, so a stray slot number on that row is no conflict.
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ORDER = 0 WHERE FIELD_NAME = 'TEXT_NOTE'"));
    QCOMPARE(editor.Apply(21, "TEXT_NOTE", Choice("附注", "TEXT_NOTE")).outcome, TSlotResult::Saved);
    QCOMPARE(Rows("001").value("TEXT_NOTE"), qMakePair(21, QString("附注")));

    // A quote or a percent sign in a title is stored as typed, on insert and on update.
    QCOMPARE(editor.Apply(10, "", Choice("O'Neil's", "TEXT_FIELD9")).outcome, TSlotResult::Saved);
    QCOMPARE(Rows("001").value("TEXT_FIELD9").second, QString("O'Neil's"));
    // Titles that look like QString::arg placeholders (%1, %9, t%10) have to come back unchanged;
    // each loop ends by clearing slot 11, so the next insert starts from an empty slot.
    for (const QString &title : {QStringLiteral("t%10"), QStringLiteral("%9"), QStringLiteral("%1")}) {
        QCOMPARE(editor.Apply(11, "", Choice(title, "TEXT_FIELD10")).outcome, TSlotResult::Saved);
        QCOMPARE(Rows("001").value("TEXT_FIELD10"), qMakePair(11, title));
        QCOMPARE(editor.Apply(11, "TEXT_FIELD10", Choice(title + "x", "TEXT_FIELD10")).outcome, TSlotResult::Saved);
        QCOMPARE(Rows("001").value("TEXT_FIELD10"), qMakePair(11, title + "x"));
        QCOMPARE(editor.Apply(11, "TEXT_FIELD10", Choice("", "TEXT_FIELD10")).outcome, TSlotResult::Cleared);
    }
}

void TestFields::inputKindStoredPerColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("iteration");
    QTest::addColumn<QString>("findType");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("storedIteration");
    // Kind 1 is by-list and 0 direct; only text columns keep by-list (DT) and the repeat flag,
    // numbers are stored as T and lose the flag, dates are always D.
    QTest::newRow("text by list") << "TEXT_FIELD7" << 1 << true << "DT"
                                  << "String" << true;
    QTest::newRow("text typed") << "TEXT_FIELD7" << 0 << false << "T"
                                << "String" << false;
    QTest::newRow("number never by list") << "NUMBER_FIELD2" << 1 << true << "T"
                                          << "Float" << false;
    QTest::newRow("date") << "DATE_FIELD3" << 1 << false << "D"
                          << "Date" << false;
}

void TestFields::inputKindStoredPerColumn()
{
    QFETCH(QString, column);
    QFETCH(int, kind);
    QFETCH(bool, iteration);
    QFETCH(QString, findType);
    QFETCH(QString, type);
    QFETCH(bool, storedIteration);
    TestEnv env;
    TSlotChoice c = Choice("字段", column, kind);
    c.Iteration = iteration;
    // Slot 12 is empty in the defaults, so each row of data is inserted there fresh.
    QCOMPARE(TFieldSlotEditor("001", false).Apply(12, "", c).outcome, TSlotResult::Saved);
    const TFieldDefinition *d = Find(Stored("001", false), column);
    QVERIFY(d);
    QCOMPARE(d->FindType, findType);
    QCOMPARE(d->FieldType, type);
    QCOMPARE(d->Iteration, storedIteration);
    QCOMPARE(d->Order, 12);
}

void TestFields::titlesUniquePerCategory()
{
    TestEnv env;
    // Title uniqueness holds per category and per table: 002 and the item table of 001 may reuse
    // 页数, while a second use in the main table of 001 is refused.
    QCOMPARE(TFieldSlotEditor("001", false).Apply(8, "", Choice("页数", "NUMBER_FIELD1")).outcome, TSlotResult::Saved);
    // Another first-level category may use the same title.
    QCOMPARE(TFieldSlotEditor("002", false).Apply(8, "", Choice("页数", "NUMBER_FIELD1")).outcome, TSlotResult::Saved);
    // So may the item definitions of the same category.
    QCOMPARE(TFieldSlotEditor("001", true).Apply(8, "", Choice("页数", "NUMBER_FIELD1")).outcome, TSlotResult::Saved);
    const TSlotResult r = TFieldSlotEditor("001", false).Apply(9, "", Choice("页数", "NUMBER_FIELD2"));
    QCOMPARE(r.message, QString("字段名称重复"));
}

void TestFields::firstChangeStoresTheShownDefaults()
{
    TestEnv env;
    // Category 003 has no rows, yet the editor already shows the defaults, such as the remark in
    // slot 21.
    TFieldSlotEditor editor("003", false);
    QCOMPARE(editor.Definition(21).DisplayName, QString("档案备注"));
    QCOMPARE(editor.Apply(9, "", Choice("页数", "NUMBER_FIELD1")).outcome, TSlotResult::Saved);
    const auto rows = Rows("003");
    // The first save writes the six shown defaults plus the new row, giving seven.
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows.value("ARCHIVE_ID"), qMakePair(1, QString("档案编号")));
    QCOMPARE(rows.value("TEXT_NOTE"), qMakePair(21, QString("档案备注")));
    QCOMPARE(rows.value("NUMBER_FIELD1"), qMakePair(9, QString("页数")));
    // A default the category never stored is still protected: its column cannot move.
    QCOMPARE(editor.Apply(10, "", Choice("密级", "TEXT_FIELD1")).message,
             QString("该字段已被定义为：保密等级\r\n不能重复定义"));
}

void TestFields::detailDefinitionsUseTheirOwnTable()
{
    TestEnv env;
    // The item definitions have their own three defaults, starting with DETAIL_ARCHIVE_ID titled
    // 资料编号.
    const TFieldDefinitions defs = LoadFieldDefinitions("001", true);
    QCOMPARE(defs.size(), 3);
    QCOMPARE(defs.at(0).FieldName, QString("DETAIL_ARCHIVE_ID"));
    QCOMPARE(defs.at(0).DisplayName, QString("资料编号"));
    QCOMPARE(defs.at(2).DisplayName, QString("备注"));

    TFieldSlotEditor editor("001", true);
    // A by-list item column is stored prefixed, as DT, in the item table, and the main table of
    // 001 stays empty.
    QCOMPARE(editor.Apply(3, "", Choice("页号", "TEXT_FIELD2", 1)).outcome, TSlotResult::Saved);
    const TFieldDefinition *d = Find(Stored("001", true), "DETAIL_TEXT_FIELD2");
    QVERIFY(d);
    QCOMPARE(d->FindType, QString("DT"));
    QVERIFY(Stored("001", false).isEmpty());
    // The item table keeps the same rules: the remark only in the last slot, and one column per
    // category.
    QCOMPARE(editor.Apply(7, "", Choice("附注", "TEXT_NOTE")).message, QString("最后一个字段才能是\"备注字段\""));
    QCOMPARE(editor.Apply(4, "", Choice("页号2", "TEXT_FIELD2")).message,
             QString("该字段已被定义为：页号\r\n不能重复定义"));
}

void TestFields::detailTitleReachesProgramRow()
{
    TestEnv env;
    // The notifier is a single shared instance; the spy records each titleChanged signal it emits.
    TDetailTitleNotifier &notifier = TDetailTitleNotifier::Instance();
    QSignalSpy spy(&notifier, &TDetailTitleNotifier::titleChanged);
    // The title is trimmed before saving: the program row gets 卷内文件查询管理, DetailName and the signal
    // get 卷内文件, and GetProgramName with kSuffix gives the bare title.
    QCOMPARE(DetailTitle::Save(" 卷内文件 "), DetailTitle::SaveResult::Saved);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND "
                                         "PROGRAM_ID = 3"),
             QString("卷内文件查询管理"));
    QCOMPARE(DetailName, QString("卷内文件"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("卷内文件"));
    QCOMPARE(GetProgramName("1", "3", DetailTitle::kSuffix), QString("卷内文件"));
}

void TestFields::detailTitleRefusals()
{
    TestEnv env;
    // A blank title is refused as Empty, a title ending in the program suffix as HasSuffix.
    QCOMPARE(DetailTitle::Save("   "), DetailTitle::SaveResult::Empty);
    QCOMPARE(DetailTitle::Message(DetailTitle::SaveResult::Empty), QString("必须输入标题"));
    QCOMPARE(DetailTitle::Save("明细查询管理表"), DetailTitle::SaveResult::HasSuffix);
    // With the program row gone, saving fails as NoProgramRow and DetailName keeps its earlier
    // value.
    ExecSQL(kDatabaseName, "DELETE FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3");
    QCOMPARE(DetailTitle::Save("卷内文件"), DetailTitle::SaveResult::NoProgramRow);
    QCOMPARE(DetailName, QString("档案明细资料"));
}

QTEST_MAIN(TestFields)
#include "tst_fields.moc"
