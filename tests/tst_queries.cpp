// The item query and the lending query as statements: conditions on item and on archive fields
// through the search dialog's own pieces, the lending status and overdue filters on a table of
// dates, the category branch, the status chooser.
#include "app/MainFormUnit.h"
#include "app/StartupOffersLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/ModalUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/EngineUnit.h"
#include "data/JoinedListUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "framework/KXMainUnit.h"
#include "lending/FindStatusFormUnit.h"
#include "lending/LendQueryLogic.h"
#include "records/DetailQueryLogic.h"
#include "records/QueryArchiveDetailFormUnit.h"
#include "records/QueryArchiveLendFormUnit.h"
#include "records/SelectArchivesDetailFormUnit.h"
#include "records/SelectAttachmentFormUnit.h"
#include "records/ShowArchivesFormUnit.h"
#include "search/KXFindFormUnit.h"
#include "search/SearchConditionLogic.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// Aborts the whole test run on a failed statement, printing the statement, so no test goes on
// against a half-built set of rows.
void Exec(const QString &sql)
{
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

// The first column of every row of a statement.
QStringList Keys(const QString &sql)
{
    QStringList keys;
    // Rows come back in the statement's own order, so any caller that compares against a fixed
    // list needs an ORDER BY in its statement.
    auto q = OpenSQL(kDatabaseName, sql);
    while (q->next())
        keys << q->value(0).toString();
    return keys;
}

// Returns a reference into fields, so fields must outlive any entry that points at it. An unknown
// name ends the run through qFatal, which does not return.
const TFieldsData &FieldNamed(const TFieldsDataArray &fields, const QString &name)
{
    for (const TFieldsData &f : fields)
        if (f.FieldName == name)
            return f;
    qFatal("no field %s", qPrintable(name));
}

// One search line as the dialog builds it, as the window's condition "(…)".
QString Search(const TFieldsDataArray &fields, const QString &field, const QString &relation, const QString &value,
               const QString &chooserId = {})
{
    SearchCondition::TFindEntry entry;
    // The relation is looked up by its shown title, such as 等于 or 相似, as the dialog's combo box
    // shows it.
    entry.Field = &FieldNamed(fields, field);
    entry.Relation = SearchCondition::ConnectionByTitle(relation);
    entry.Value = value;
    // For the STATUS line, callers pass the text that LendQuery::StatusCondition returns, as the
    // status chooser would supply it. Other lines leave it empty.
    entry.ChooserId = chooserId;
    const SearchCondition::TFindPiece piece = SearchCondition::BuildPiece(entry);
    if (!piece.ok())
        qFatal("%s", qPrintable(piece.Message));
    // Wraps the single piece the way the window shows a condition. A piece that fails to build
    // ends the run instead of yielding an empty condition.
    return SearchCondition::WhereText({piece.Sql});
}

// Shifts the work date by offset days and gives an ISO yyyy-MM-dd string. For example, Day(-1) is
// the day before WorkDate, and such strings sort as text in date order.
QString Day(int offset) { return Engine::ParseDate(WorkDate).addDays(offset).toString(Qt::ISODate); }

// 001 文书档案 > 001001 合同; 002 人事档案. Archives K1 (001001), K2 (001), K3 (002), each with items.
struct World {
    // Members are built before the constructor body runs, so env exists before the inserts below.
    TestEnv env;
    World()
    {
        // Top-level categories have PRIOR_ID G001, and each level adds three characters to the
        // code, so 001001 sits under 001.
        Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES"
             "('001','G001','文书档案',1),('001001','001','合同',1),('002','G001','人事档案',2)");
        // K2 sits directly on 001 and K1 on its child 001001. The branch of 001 therefore holds
        // both, while the branch of 001001 holds only K1.
        Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) VALUES"
             "('K1','001001','WS-01','采购合同'),('K2','001','WS-02','年度总结'),('K3','002','RS-01','采购员档案')");
        // D31 in K3 is named exactly 合同, so only the category condition keeps it out of the 001
        // results.
        Exec("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID,"
             "DETAIL_ARCHIVE_NAME) VALUES('K1','D11','0001','合同正本'),('K1','D12','0002','附件'),"
             "('K2','D21','0001','总结正本'),('K3','D31','0001','合同')");
    }
};

// L1 due tomorrow, L2 due today, L3 due yesterday (in K1, K1, K2), L4 returned, L5 without a
// due date (K2), L6 overdue in 人事档案 (K3).
void AddLendings()
{
    // Columns are lending key, archive, lending date, due date and return date. An empty string is
    // written as SQL NULL.
    const QString rows[][5] = {
        {"L1", "K1", Day(-10), Day(1), ""},
        {"L2", "K1", Day(-9), Day(0), ""},
        {"L3", "K2", Day(-8), Day(-1), ""},
        {"L4", "K2", Day(-7), Day(-1), Day(-2)},
        {"L5", "K2", Day(-6), "", ""},
        {"L6", "K3", Day(-5), Day(-5), ""},
    };
    for (const auto &r : rows)
        Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_DATE,RETURN_LIMIT_DATE,RETURN_DATE) "
             "VALUES('" + r[0] + "','" + r[1] + "','" + r[2] + "'," + (r[3].isEmpty() ? "NULL" : "'" + r[3] + "'")
             + "," + (r[4].isEmpty() ? "NULL" : "'" + r[4] + "'") + ")");
}

QStringList Listed(TKXQuery *query)
{
    QStringList keys;
    // Keys are taken in the query's row order, so the result reflects the window's current sort.
    for (int row = 0; row < query->RecordCount(); ++row)
        keys << query->ValueAt(row, "LEND_ID").toString();
    return keys;
}

// Accepts the root category picker as it opens. The tests then expect the window to stand on 001.
void PickFirst(QDialog *d) { static_cast<TSelectArchivesTypeRootForm *>(d)->button_okClick(); }
// The n-th option of a choice window.
std::function<void(QDialog *)> Choose(int n)
{
    // n counts from 1, while SetItemIndex counts from 0. QVERIFY2 returns from the lambda only, so
    // a wrong window stops the answer but not the caller.
    return [n](QDialog *d) {
        auto *choice = qobject_cast<TSelectItemForm *>(d);
        QVERIFY2(choice, qPrintable(d->windowTitle()));
        choice->SetItemIndex(n - 1);
        choice->button_okClick();
    };
}

// Answers the search dialog with one line (field by its title; empty: the first field) and OK.
std::function<void(QDialog *)> SearchFor(const QString &field, const QString &relation, const QString &value)
{
    return [field, relation, value](QDialog *d) {
        auto *find = static_cast<TKXFindForm *>(d);
        // An empty field picks index 0. A title that is not found gives findText −1, which leaves
        // the combo box with no selection.
        find->ComboBox1->setCurrentIndex(field.isEmpty() ? 0 : find->ComboBox1->findText(field));
        find->ComboBox2->setCurrentIndex(find->ComboBox2->findText(relation));
        find->TextEdit->setText(value);
        // The line is entered with DownButtonClick before OK, in the same order as the line helper
        // in the register tests.
        find->DownButtonClick();
        find->SureButtonClick();
    };
}

} // namespace

// QtTest runs each private slot in turn, and a slot named with _data supplies the rows for the
// slot of the same name without it.
class TestQueries : public QObject {
    Q_OBJECT
private slots:
    void detailConditions_data();
    void detailConditions();
    void lendingFilters_data();
    void lendingFilters();
    void lendingSortAndColumns();
    void statusChooser();
    void lendingWindowFromTheMenu();
    void overdueReminderOpensTheList();
    void lendingWindowOpensArchiveAndItems();
    void detailWindow();
    void detailNodeChangeKeepsTheMode_data();
    void detailNodeChangeKeepsTheMode();
};

void TestQueries::detailConditions_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("byArchive");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("items");
    // Item names: both aliases hold a column of that meaning, only A's is meant.
    QTest::newRow("item name in 001") << "001" << false << "DETAIL_ARCHIVE_NAME" << "合同" << QStringList{"D11"};
    // An empty node gives level −1, and the expected result is no rows at all.
    QTest::newRow("item name, all") << "" << false << "DETAIL_ARCHIVE_NAME" << "合同" << QStringList{};
    // 等于 0001 matches D11 in K1 and D21 in K2, both under 001. D31 matches too but is in 002.
    QTest::newRow("item number in 001") << "001" << false << "DETAIL_ARCHIVE_ID" << "0001"
                                        << QStringList{"D11", "D21"};
    // Archive fields list every item of every matching archive in the branch.
    QTest::newRow("archive name in 001") << "001" << true << "ARCHIVE_NAME" << "采购" << QStringList{"D11", "D12"};
    QTest::newRow("archive name in 002") << "002" << true << "ARCHIVE_NAME" << "采购" << QStringList{"D31"};
    QTest::newRow("archive number in 001001") << "001001" << true << "ARCHIVE_ID" << "WS-01"
                                              << QStringList{"D11", "D12"};
    // WS-02 is K2, which sits on 001, above 001001, so it falls outside the sub-branch.
    QTest::newRow("archive number, sub-branch") << "001001" << true << "ARCHIVE_ID" << "WS-02" << QStringList{};
}

void TestQueries::detailConditions()
{
    QFETCH(QString, node);
    QFETCH(bool, byArchive);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, items);
    World world;
    TFieldsData number;
    number.FieldName = "DETAIL_ARCHIVE_ID";
    number.EditorKind = "T";
    // The name field copies the number field, including EditorKind T, and only its name is
    // changed.
    TFieldsData name = number;
    name.FieldName = "DETAIL_ARCHIVE_NAME";
    // Archive mode uses the archive field list. Item mode prefixes the two item fields with alias
    // A, the alias that the list statement gives the item table.
    const TFieldsDataArray fields = byArchive ? DetailQuery::ArchiveFields({})
                                              : DetailQuery::WithAlias({number, name}, "A");
    const QString relation = field.endsWith("NAME") ? "相似" : "等于";
    // Level is code length / 3 − 1: 001 gives 0, 001001 gives 1, and an empty code gives −1.
    const QString category = ArchiveBranchCondition(node, node.size() / 3 - 1);
    // A.DETAIL_RECORD_ID is appended after the default sort so that rows with equal sort keys
    // still come out in a fixed order.
    const QString sql = DetailQuery::ListSql(Search(fields, field, relation, value), category)
                        + DetailQuery::kDefaultSort + ",A.DETAIL_RECORD_ID";
    // The subquery lets the outer select pick DETAIL_RECORD_ID by name, whatever columns ListSql
    // returns.
    QCOMPARE(Keys("SELECT DETAIL_RECORD_ID FROM (" + sql + ")"), items);
}

void TestQueries::lendingFilters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("lendings");
    const TFieldsDataArray fields = LendQuery::FieldList("档案编号", "档案名称");
    // 未归还 means RETURN_DATE IS NULL. In 001 that covers L1, L2, L3 and L5; L4 was returned and L6
    // belongs to K3 in 002.
    QTest::newRow("out") << Search(fields, "STATUS", "相似", "未归还", LendQuery::StatusCondition("未归还", "A")) << "001"
                         << QStringList{"L1", "L2", "L3", "L5"};
    QTest::newRow("returned") << Search(fields, "STATUS", "相似", "已归还", LendQuery::StatusCondition("已归还", "A"))
                              << "001" << QStringList{"L4"};
    // Due before today: not the one due today.
    QTest::newRow("overdue") << "" << "001" << QStringList{"L3"};
    QTest::newRow("whole branch") << QString() << "001" << QStringList{"L1", "L2", "L3", "L4", "L5"};
    // WS-02 is K2, which carries L3, L4 and L5.
    QTest::newRow("archive number") << Search(fields, "ARCHIVE_ID", "等于", "WS-02") << "001"
                                    << QStringList{"L3", "L4", "L5"};
    QTest::newRow("other category") << QString() << "002" << QStringList{"L6"};
    QTest::newRow("no node") << QString() << "" << QStringList{};
    QTest::newRow("nothing") << LendQuery::kNothing << "001" << QStringList{};
}

void TestQueries::lendingFilters()
{
    QFETCH(QString, search);
    QFETCH(QString, node);
    QFETCH(QStringList, lendings);
    World world;
    AddLendings();
    // The overdue row takes its condition from StartupOffers::OverdueFilter here, not from the
    // data table.
    const QString condition = QTest::currentDataTag() == QByteArray("overdue") ? StartupOffers::OverdueFilter() : search;
    const QString sql = LendQuery::ListSql(condition, ArchiveBranchCondition(node, node.size() / 3 - 1))
                        + LendQuery::SortClause(1);
    QCOMPARE(Keys(sql), lendings);
}

void TestQueries::lendingSortAndColumns()
{
    QCOMPARE(LendQuery::SortCaptions("案卷号", "案卷题名"),
             QStringList({"按借阅编号排序", "按借阅日期排序", "按案卷号排序", "按案卷题名排序"}));
    // Choices count from 1 in caption order. Choice 4, the archive name, is followed by lending
    // number and date as tie-breakers.
    QCOMPARE(LendQuery::SortClause(4), QString("  ORDER BY B.ARCHIVE_NAME,A.LEND_ID,A.LEND_DATE"));
    QCOMPARE(LendQuery::SortClause(0), QString());
    // The date is written as yyyy年MM月dd日 with zero-padded month and day.
    QCOMPARE(LendQuery::OverdueLabel(QDate(2026, 3, 9)), QString("查找条件：归还期限 小于 2026年03月09日"));
    const TFieldsDataArray fields = LendQuery::FieldList("案卷号", "案卷题名");
    QStringList offered;
    // STATUS has no alias, lending columns use A, and archive columns use B.
    for (const TFieldsData &f : SearchCondition::OfferedFields(fields))
        offered << SearchCondition::ColumnOf(f) + ' ' + f.DisplayLabel;
    QCOMPARE(offered, QStringList({"STATUS 状态", "A.LEND_ID 借阅编号", "A.LEND_DATE 借阅日期", "A.LEND_NAME 借阅人员",
                                   "B.ARCHIVE_ID 案卷号", "B.ARCHIVE_NAME 案卷题名", "A.RETURN_LIMIT_DATE 归还期限",
                                   "A.RETURN_DATE 归还日期", "A.NOTE 备注", "A.CREATE_NAME 建档人员",
                                   "A.CREATE_DATE 建档日期", "A.EDIT_NAME 修改人员", "A.EDIT_DATE 修改日期"}));
    // With an empty alias the column is bare, and the trailing @ is part of the returned text.
    QCOMPARE(LendQuery::StatusCondition("未归还", ""), QString(" (RETURN_DATE IS NULL)@"));
    QCOMPARE(LendQuery::StatusCondition("已归还", "A"), QString(" (NOT(A.RETURN_DATE IS NULL))@"));
}

void TestQueries::statusChooser()
{
    TestEnv env(false);
    QString status, condition;
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TFindStatusForm *>(d);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("状态选择窗口"));
        // OK with no status chosen shows 必须选择状态 and leaves the window open, so the second click
        // below is still answered by it.
        form->button_ok->click();
        QCOMPARE(env.ui.texts(), QStringList{"必须选择状态"});
        form->KXComboBox1->setCurrentIndex(form->KXComboBox1->findText("已归还"));
        form->button_ok->click();
    });
    // On OK the function returns true and fills both the chosen title and its condition text.
    QVERIFY(PickLendStatus(nullptr, status, condition, "A"));
    QCOMPARE(status, QString("已归还"));
    QCOMPARE(condition, QString(" (NOT(A.RETURN_DATE IS NULL))@"));
    OnNextModal([](QDialog *d) { static_cast<TFindStatusForm *>(d)->button_close->click(); });
    // Closing the window returns false.
    QVERIFY(!PickLendStatus(nullptr, status, condition, "A"));
}

void TestQueries::lendingWindowFromTheMenu()
{
    World world;
    AddLendings();
    world.env.grant(UserID, 1, 4);
    TMainForm main;
    QVERIFY(main.Create());
    // The queued answers are used in the order the windows open: root picker, then search (all
    // data), then sort choice.
    OnNextModal(PickFirst);
    OnNextModal([](QDialog *d) { static_cast<TKXFindForm *>(d)->AllDataButtonClick(); });
    OnNextModal(Choose(3)); // by archive number
    main.RunCommand("档案借阅记录查询管理");
    auto *w = main.findChild<TQueryArchiveLendForm *>();
    QVERIFY(w);
    QTRY_VERIFY(w->Opened());
    QCOMPARE(w->windowTitle(), QString("档案借阅记录查询管理窗口"));
    QCOMPARE(w->ConditionLabel(), QString("查找条件："));
    // L6 is missing because the window opened on 001 and K3 is in 002.
    QCOMPARE(Listed(w->Query), QStringList({"L1", "L2", "L3", "L4", "L5"}));
    // Sorting by archive number puts K1 WS-01 first.
    QCOMPARE(w->Query->ValueAt(0, "ARCHIVE_ID").toString(), QString("WS-01"));

    // A new search whose sort choice is cancelled keeps the sort and applies the condition.
    OnNextModal(SearchFor("档案编号", "等于", "WS-02"));
    // The sort window is rejected, so the earlier sort by archive number stays while the new
    // condition applies.
    OnNextModal([](QDialog *d) { d->reject(); });
    w->button_findClick();
    QCOMPARE(w->SortClause(), QString("  ORDER BY B.ARCHIVE_ID,A.LEND_ID,A.LEND_DATE"));
    QCOMPARE(Listed(w->Query), QStringList({"L3", "L4", "L5"}));
    QCOMPARE(w->ConditionLabel(), QString("查找条件： 档案编号 等于 WS-02"));
    // Cancelling the search changes nothing.
    OnNextModal([](QDialog *d) { d->reject(); });
    w->button_findClick();
    QCOMPARE(Listed(w->Query).size(), 3);
    w->close();
}

void TestQueries::overdueReminderOpensTheList()
{
    World world;
    AddLendings();
    world.env.grant(UserID, 1, 4);
    SaveSetting("过期未还提醒", "是");
    SaveSetting("不自动数据备份", "是");
    TMainForm main;
    QVERIFY(main.Create());
    // The sort choice only: the list counted is every category's, no first-level one is asked.
    OnNextModal(Choose(1));
    main.RunStartupOffers();
    // The count of 2 is L3 and L6. L2 is due today and does not count.
    QCOMPARE(world.env.ui.texts(), QStringList{"今天日期：" + ChineseDate(Engine::ParseDate(WorkDate)) + "\r\n有 2 "
                                               "个借阅档案过借阅期限未归还,是否显示这些借阅档案资料 ?"});
    auto *w = main.findChild<TQueryArchiveLendForm *>();
    QVERIFY(w);
    QTRY_VERIFY(w->Opened());
    QVERIFY(main.KXMain()->IsOpen("QueryArchiveLendForm"));
    // The two counted: due yesterday in 文书档案 and in 人事档案; not the one due today.
    QCOMPARE(Listed(w->Query), (QStringList{"L3", "L6"}));
    QCOMPARE(w->ConditionLabel(), "查找条件：归还期限 小于 " + ChineseDate(Engine::ParseDate(WorkDate)));
    // No tree node is selected, and printing refuses until a category is chosen.
    QVERIFY(!w->KXTreeView->SelectedNode());
    world.env.ui.clear();
    w->button_printClick();
    QCOMPARE(world.env.ui.texts(), QStringList{"必须选择一个档案类别节点"});
    // A category chosen lists its branch as ever, its search cleared.
    w->KXTreeView->setCurrentItem(w->KXTreeView->FindNode("002"));
    QCOMPARE(w->TopCode(), QString("002"));
    QCOMPARE(Listed(w->Query), (QStringList{"L6"}));
    w->close();
}

void TestQueries::lendingWindowOpensArchiveAndItems()
{
    World world;
    AddLendings();
    world.env.grant(UserID, 1, 4);
    TMainForm main;
    QVERIFY(main.Create());
    OnNextModal(PickFirst);
    // A rejected first search leaves the list empty, and the label reads 不显示资料.
    OnNextModal([](QDialog *d) { d->reject(); }); // no search: nothing listed
    OnNextModal(Choose(1));
    main.RunCommand("档案借阅记录查询管理");
    auto *w = main.findChild<TQueryArchiveLendForm *>();
    QTRY_VERIFY(w && w->Opened());
    QCOMPARE(w->ConditionLabel(), QString("查找条件：不显示资料"));
    world.env.ui.clear();
    w->SpeedButton1->click();
    w->SpeedButton2->click();
    QCOMPARE(world.env.ui.texts(), QStringList({"没有档案借阅记录,不能显示档案资料", "没有档案记录不能有档案的档案明细资料"}));

    OnNextModal([](QDialog *d) { static_cast<TKXFindForm *>(d)->AllDataButtonClick(); });
    OnNextModal(Choose(1));
    w->button_findClick();
    QCOMPARE(w->Query->FieldText("LEND_ID"), QString("L1"));
    OnNextModal([&](QDialog *d) {
        auto *archive = qobject_cast<TShowArchivesForm *>(d);
        QVERIFY(archive);
        QCOMPARE(archive->ArchiveKey, QString("K1"));
        // The archive button stays disabled while the window it opened is shown, and is enabled
        // again once that window closes.
        QVERIFY(!w->SpeedButton1->isEnabled());
        d->reject();
    });
    w->SpeedButton1->click();
    QVERIFY(w->SpeedButton1->isEnabled());
    OnNextModal([](QDialog *d) {
        auto *items = qobject_cast<TSelectArchivesDetailForm *>(d);
        QVERIFY(items);
        QCOMPARE(items->Master.Key(), QString("K1"));
        // K1 has two items, D11 and D12. QTRY_COMPARE waits in case the items query fills after
        // the window shows.
        QTRY_COMPARE(items->Query->RecordCount(), 2);
        QVERIFY(!items->button_add->isEnabled());
        QVERIFY(!items->button_Ok->isVisible());
        d->reject();
    });
    w->SpeedButton2->click();
    w->close();
}

void TestQueries::detailWindow()
{
    World world;
    world.env.grant(UserID, 1, 3);
    // Gives D11 one file so the files window below has exactly one row.
    Exec("INSERT INTO KX_DARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,DETAIL_RECORD_ID,FILE_TITLE_NAME) "
         "VALUES('C1','D11','页.pdf')");
    TMainForm main;
    QVERIFY(main.Create());
    // By archive fields: every item of the matching archives in the branch (the default item
    // fields have one sort key: no sort choice).
    OnNextModal(PickFirst);
    OnNextModal(Choose(2));
    OnNextModal(SearchFor("档案名称", "相似", "采购"));
    main.RunCommand("档案明细资料查询管理");
    auto *w = main.findChild<TQueryArchiveDetailForm *>();
    QTRY_VERIFY(w && w->Opened());
    QCOMPARE(w->windowTitle(), QString("档案明细资料查询窗口"));
    // Choice 2 in the mode window means searching by archive fields.
    QCOMPARE(w->SearchMode(), 2);
    QStringList items;
    for (int row = 0; row < w->Query->RecordCount(); ++row)
        items << w->Query->ValueAt(row, "DETAIL_RECORD_ID").toString();
    QCOMPARE(items, QStringList({"D11", "D12"}));

    // The item's files: shown, nothing to add.
    OnNextModal([](QDialog *d) {
        auto *files = qobject_cast<TSelectArchivesDetailFileForm *>(d);
        QVERIFY(files);
        QTRY_COMPARE(files->Query->RecordCount(), 1);
        QVERIFY(!files->button_add->isEnabled());
        d->reject();
    });
    // Opens the files of the current item, D11.
    w->SpeedButton2->click();

    // Back to item fields, cancelled: the condition stays; nothing found leaves the buttons refusing.
    OnNextModal(Choose(1));
    OnNextModal([](QDialog *d) {
        // Switching back to item fields offers an empty search, and rejecting it keeps the mode
        // change but not a new condition.
        QVERIFY(static_cast<TKXFindForm *>(d)->Lines().IsEmpty());
        d->reject();
    });
    w->button_findClick();
    QCOMPARE(w->SearchMode(), 1);
    QCOMPARE(w->Query->RecordCount(), 2);
    OnNextModal(Choose(1));
    // An empty field name picks the first offered field.
    OnNextModal(SearchFor({}, "等于", "没有这个"));
    w->button_findClick();
    QCOMPARE(w->Query->RecordCount(), 0);
    world.env.ui.clear();
    // With no rows, each of the three buttons refuses with its own message instead of opening a
    // window.
    w->SpeedButton1->click();
    w->SpeedButton2->click();
    w->SpeedButton3->click();
    QCOMPARE(world.env.ui.texts(), QStringList({"没有档案明细资料,不能显示档案资料",
                                                "没有档案明细资料,不能有档案明细资料电子文档",
                                                "没有档案明细资料,不能有档案明细资料图片资料"}));
    w->close();
}

void TestQueries::detailNodeChangeKeepsTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("by items") << 1;
    QTest::newRow("by archives") << 2;
}

void TestQueries::detailNodeChangeKeepsTheMode()
{
    QFETCH(int, mode);
    World world;
    world.env.grant(UserID, 1, 3);
    TMainForm main;
    QVERIFY(main.Create());
    OnNextModal(PickFirst);
    OnNextModal(Choose(mode));
    // The first field of the chosen mode is searched for WS-01, so either mode ends with a
    // non-empty condition.
    OnNextModal(SearchFor({}, "等于", "WS-01"));
    main.RunCommand("档案明细资料查询管理");
    auto *w = main.findChild<TQueryArchiveDetailForm *>();
    QTRY_VERIFY(w && w->Opened());
    QVERIFY(!w->SearchCondition().isEmpty());

    // A node under another first-level category asks nothing (any window opened here is closed
    // and counted), keeps the mode and clears condition and label: the whole branch is listed.
    int asked = 0;
    // Any modal window that opens is counted and rejected, so an unexpected question cannot block
    // the test.
    OnNextModal([&asked](QDialog *d) {
        ++asked;
        d->reject();
    });
    w->KXTreeView->setCurrentItem(w->KXTreeView->FindNode("002"));
    QCOMPARE(asked, 0);
    // Drops the unused handler so it cannot answer a window in a later test.
    ClearModalActions();
    QCOMPARE(w->TopCode(), QString("002"));
    QCOMPARE(w->SearchMode(), mode);
    QCOMPARE(w->SearchCondition(), QString());
    QCOMPARE(w->ConditionLabel(), QString("查找条件："));
    // 002 holds K3 only, and K3 has the single item D31.
    QCOMPARE(w->Query->RecordCount(), 1);
    QCOMPARE(w->Query->ValueAt(0, "DETAIL_RECORD_ID").toString(), QString("D31"));
    w->close();
}

// Expands to a main function that creates the application object and runs every slot of
// TestQueries.
QTEST_MAIN(TestQueries)
#include "tst_queries.moc"
