/*
 * Tests per-user grid layouts and the data grid widget that uses them. It covers the width-change
 * rule, how a TGridLayout merges a column description with rows stored in
 * SYS_ARCHIVE_DBGRID_TABLE, and how TKXNDBGrid shows descriptions, footers, heading menus, the
 * query's current row and focus colours. Layout cases go through session(), which applies stored
 * rows to gridColumns(), lets a lambda alter the result, then records and saves. Grid cases go
 * through ListWindow, whose destructor saves the layout, so a window scoped in braces has written
 * its layout before the next one opens. Stored rows are checked directly with rowCount and
 * GetSQLNumber.
 */
#include "controls/KXNDBGridUnit.h"
#include "data/GridLayoutUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTest>

namespace {

// Layout table used by every case; rowCount and store read and write it directly with SQL.
const QString kTable = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");

// Builds a column description whose label is the lower-cased field name, so ARCHIVE_NAME is
// labelled archive_name, as gridShowsDescriptionAndFooters checks in the header. Width 0 and an
// empty footer kind are the defaults.
TFieldsData field(const QString &name, int width = 0, const QString &footer = {})
{
    TFieldsData d;
    d.FieldName = name;
    d.DisplayLabel = name.toLower();
    d.DisplayWidth = width;
    d.FooterKind = footer;
    return d;
}

// The archive-like description the cases share: a number with a count footer, a sum column,
// plain columns and the two hidden kinds.
TFieldsDataArray description()
{
    // Widths are in characters: ListWindow expects ARCHIVE_NAME at CharsToPixels(60). The -1 and
    // -2 widths mark the hidden kinds, and describedHiddenColumnsWinOverStoredLayout shows a -1
    // column is never recorded.
    return {field("ARCHIVE_ID", 20, "@Count"), field("ARCHIVE_NAME", 60), field("NUMBER_FIELD1", 13, "@Sum"),
            field("TEXT_FIELD1", 20),          field("ARCHIVE_RECORD_ID", -1), field("ARCHIVE_TYPE_ID", -2)};
}

// The grid's columns in model order, each 150 pixels wide by default.
QList<TGridLayout::Column> gridColumns()
{
    QList<TGridLayout::Column> cols;
    // There are seven columns, one more than the description. EDIT_NAME has no description, so
    // Apply hides it. Positions run 0 to 6 in this order.
    for (const char *name : {"ARCHIVE_ID", "ARCHIVE_NAME", "NUMBER_FIELD1", "TEXT_FIELD1", "ARCHIVE_RECORD_ID",
                             "ARCHIVE_TYPE_ID", "EDIT_NAME"})
        cols << TGridLayout::Column{name, 150, int(cols.size()), true};
    return cols;
}

// Builds a layout for form 001 and grid DBGrid1, matching the rows store() inserts. keepOrder
// decides whether column positions are recorded, as orderKeptOnlyWhenTheGridKeepsIt shows.
TGridLayout layoutFor(const QString &user, bool keepOrder = false, const QString &table = kTable)
{
    TGridLayout l;
    l.TableName = table;
    l.UserId = user;
    l.FormName = QStringLiteral("001");
    l.GridName = QStringLiteral("DBGrid1");
    l.KeepOrder = keepOrder;
    l.SetColumnDescription(description());
    return l;
}

// Finds a column by field name. An unknown name ends the run through qFatal, so no dangling
// reference is returned.
const TGridLayout::Column &col(const QList<TGridLayout::Column> &cols, const QString &name)
{
    for (const auto &c : cols)
        if (c.fieldName == name)
            return c;
    qFatal("no column %s", qPrintable(name));
}

TGridLayout::Column &col(QList<TGridLayout::Column> &cols, const QString &name)
{
    // Reuses the const search. The const_cast only gives back the mutability the caller's
    // non-const list already has.
    return const_cast<TGridLayout::Column &>(col(std::as_const(cols), name));
}

// Opens the grid for user, lets change adjust the columns, and closes it (saving).
void session(const QString &user, const std::function<void(QList<TGridLayout::Column> &)> &change,
             bool keepOrder = false)
{
    TGridLayout l = layoutFor(user, keepOrder);
    auto cols = l.Apply(gridColumns());
    change(cols);
    // Record marks the columns whose change counts, and Save writes only those rows. So a change
    // that does nothing writes nothing, as the reopen in narrowedColumnHiddenForThatUserOnly
    // shows.
    l.Record(cols);
    l.Save();
}

// Counts layout rows that match a raw SQL condition; the default 1=1 counts every user and form.
// The condition is pasted in as written, so callers quote values themselves, as with 'O''Brien'.
int rowCount(const QString &where = QStringLiteral("1=1"))
{
    return int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM " + kTable + " WHERE " + where));
}

// Inserts a stored layout row for form 001 and grid DBGrid1 directly, bypassing TGridLayout. A
// negative order writes SQL NULL, the order a save without keepOrder leaves.
void store(const QString &user, const QString &fieldName, int width, int order = -1)
{
    QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("INSERT INTO %1 (USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME,FIELD_WIDTH,FIELD_ORDER) "
                                                   "VALUES('%2','001','DBGrid1','%3',%4,%5)")
                                       .arg(kTable, user, fieldName, QString::number(width),
                                            order < 0 ? QStringLiteral("NULL") : QString::number(order))));
}

// An archive list with its grid, as a list window sets them up.
struct ListWindow {
    explicit ListWindow(const QString &user = QStringLiteral("T01"))
    {
        query.SetDatabaseName(kDatabaseName);
        query.SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID");
        TFieldsDataArray fields = description();
        fields[3].FooterKind = QStringLiteral("合计"); // fixed text on a text column
        // NUMBER_FIELD2 has width 0 and sums NUMBER_FIELD1 through FooterField. Its footer
        // therefore equals NUMBER_FIELD1's, for example 3.5 in gridShowsDescriptionAndFooters.
        fields << field("NUMBER_FIELD2", 0, "@Sum");
        fields.last().FooterField = QStringLiteral("NUMBER_FIELD1");
        fields.last().CheckType = QStringLiteral("N");
        query.SetFieldsData(fields);
        grid.setObjectName("DBGrid1");
        grid.resize(900, 300);
        // The layout store for this user is named before the description and data set are given.
        // LayoutApplied is checked true once the query opens.
        grid.SetLayoutStore(kTable, "001", false, user);
        grid.SetColumnDescription(fields);
        grid.SetDataSet(&query);
        grid.show();
    }
    // Saving on destruction is what makes each braced window in gridKeepsUserWidths write its
    // widths before the next window for that user opens.
    ~ListWindow() { grid.SaveLayout(); }
    QHeaderView *header() { return grid.horizontalHeader(); }
    // ColumnOf maps a field name to the grid's column index. The same index serves isColumnHidden
    // here and the header's sectionSize in width().
    bool shown(const char *fieldName) { return !grid.isColumnHidden(grid.ColumnOf(fieldName)); }
    int width(const char *fieldName) { return header()->sectionSize(grid.ColumnOf(fieldName)); }

    TKXQuery query;
    TKXNDBGrid grid;
};

// The number is pasted unquoted, so "NULL" stores a NULL. With 1.5, 2 and NULL, the count footer
// gives 3 and the sum gives 3.5, because the NULL is counted but not added.
void addArchive(const QString &id, const QString &number)
{
    QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_ID,"
                                                  "ARCHIVE_NAME,NUMBER_FIELD1) VALUES('R%1','%1','档案%1',%2)")
                                       .arg(id, number)));
}

} // namespace

// Each private slot is one QtTest case; widthRule takes its rows from widthRule_data.
class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void widthRule_data();
    void widthRule();
    void descriptionAndDefaults();
    void narrowedColumnHiddenForThatUserOnly();
    void describedHiddenColumnsWinOverStoredLayout();
    void footerColumnsStayVisibleWhenNarrowed();
    void smallChangesNotWritten();
    void orderKeptOnlyWhenTheGridKeepsIt();
    void restoreDefaultDeletesOnlyThisUsersRows();
    void resetForAllAndForeignTables();
    void gridShowsDescriptionAndFooters();
    void gridKeepsUserWidths();
    void columnMenuOnTheHeadings();
    void descriptionGivenToOpenGridShowsAtOnce();
    void gridWithoutDescriptionFollowsQuery();
    void gridFollowsQueryRow();
    void focusColourOnlyOnTheCurrentRow();
};

// The rows pin the rule by example. At 200 pixels, 8 wider or 7 narrower does not count, but 13
// wider does. At 60, 3 narrower already counts. Reaching hiding width counts, and so does a nudge
// of an already hidden column.
void TestGrid::widthRule_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("now");
    QTest::addColumn<bool>("changed");
    QTest::newRow("unchanged wide") << 200 << 200 << false;
    QTest::newRow("widened by a few pixels") << 200 << 208 << false;
    QTest::newRow("narrowed by a few pixels") << 200 << 193 << false;
    QTest::newRow("widened by two characters") << 200 << 213 << true;
    QTest::newRow("narrowed to hiding width") << 200 << 10 << true;
    QTest::newRow("hidden column nudged") << 12 << 8 << true;
    QTest::newRow("unchanged narrow") << 40 << 40 << false;
    QTest::newRow("narrow column nudged") << 60 << 57 << true;
}

void TestGrid::widthRule()
{
    QFETCH(int, before);
    QFETCH(int, now);
    QFETCH(bool, changed);
    QCOMPARE(GridWidth::Changed(before, now), changed);
}

void TestGrid::descriptionAndDefaults()
{
    TestEnv env;
    TGridLayout l = layoutFor("U1");
    // With no stored rows, described columns keep the grid's 150-pixel width. The -1 and -2 kinds
    // and the undescribed EDIT_NAME are hidden, and nothing is marked changed.
    const auto cols = l.Apply(gridColumns());
    QVERIFY(col(cols, "ARCHIVE_NAME").visible);
    QCOMPARE(col(cols, "ARCHIVE_NAME").width, 150);
    QVERIFY(!col(cols, "ARCHIVE_RECORD_ID").visible);
    QVERIFY(!col(cols, "ARCHIVE_TYPE_ID").visible);
    QVERIFY2(!col(cols, "EDIT_NAME").visible, "a field without a description is hidden");
    QVERIFY(l.ChangedFields().isEmpty());

    // Visible set to false in a description also hides a column, and a new description replaces
    // the old one on the same layout object.
    TFieldsDataArray fields = description();
    fields[1].Visible = false;
    l.SetColumnDescription(fields);
    QVERIFY(!col(l.Apply(gridColumns()), "ARCHIVE_NAME").visible);
}

void TestGrid::narrowedColumnHiddenForThatUserOnly()
{
    TestEnv env;
    // U1 narrows TEXT_FIELD1 to 8 pixels and U2 widens it to 300. Each writes one row, two in all.
    session("U1", [](auto &cols) { col(cols, "TEXT_FIELD1").width = 8; });
    session("U2", [](auto &cols) { col(cols, "TEXT_FIELD1").width = 300; });
    QCOMPARE(rowCount(), 2);

    const auto u1 = layoutFor("U1").Apply(gridColumns());
    QVERIFY(!col(u1, "TEXT_FIELD1").visible);
    QVERIFY(col(u1, "ARCHIVE_NAME").visible);
    const auto u2 = layoutFor("U2").Apply(gridColumns());
    QVERIFY(col(u2, "TEXT_FIELD1").visible);
    QCOMPARE(col(u2, "TEXT_FIELD1").width, 300);
    // U3 has no rows and sees the 150-pixel default, so one user's stored layout leaves other
    // users untouched.
    const auto u3 = layoutFor("U3").Apply(gridColumns());
    QVERIFY(col(u3, "TEXT_FIELD1").visible);
    QCOMPARE(col(u3, "TEXT_FIELD1").width, 150);

    // Reopening without touching the hidden column keeps it hidden and writes nothing.
    session("U1", [](auto &) {});
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT FIELD_WIDTH FROM " + kTable + " WHERE USE_ID = 'U1'"), 8.0);
}

void TestGrid::describedHiddenColumnsWinOverStoredLayout()
{
    TestEnv env;
    // Stored rows at 200 pixels do not make these columns visible; the description's -1 and -2
    // keep them hidden.
    store("U1", "ARCHIVE_RECORD_ID", 200);
    store("U1", "ARCHIVE_TYPE_ID", 200);
    TGridLayout l = layoutFor("U1");
    auto cols = l.Apply(gridColumns());
    QVERIFY(!col(cols, "ARCHIVE_RECORD_ID").visible);
    QVERIFY(!col(cols, "ARCHIVE_TYPE_ID").visible);

    // Even shown and resized by the window, a -1 column stays out of the layout.
    col(cols, "ARCHIVE_RECORD_ID").visible = true;
    col(cols, "ARCHIVE_RECORD_ID").width = 400;
    l.Record(cols);
    QVERIFY(!l.ChangedFields().contains("ARCHIVE_RECORD_ID"));
}

void TestGrid::footerColumnsStayVisibleWhenNarrowed()
{
    TestEnv env;
    // NUMBER_FIELD1 (@Sum) and ARCHIVE_ID (@Count) have footers and ARCHIVE_NAME has none. All
    // three are stored narrow enough that ARCHIVE_NAME is hidden.
    store("U1", "NUMBER_FIELD1", 6);
    store("U1", "ARCHIVE_ID", 10);
    store("U1", "ARCHIVE_NAME", 10);
    TGridLayout l = layoutFor("U1");
    const auto cols = l.Apply(gridColumns());
    QVERIFY(col(cols, "NUMBER_FIELD1").visible);
    // The footer column comes back wider than its stored 6 pixels. The query below shows Save
    // writes 150, the width gridColumns() gave, though nothing was recorded.
    QVERIFY(col(cols, "NUMBER_FIELD1").width > 10);
    QVERIFY(col(cols, "ARCHIVE_ID").visible);
    QVERIFY(!col(cols, "ARCHIVE_NAME").visible);
    // The readable width replaces the useless one when the window closes.
    l.Save();
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT FIELD_WIDTH FROM " + kTable + " WHERE FIELD_NAME = 'NUMBER_FIELD1'"),
             150.0);
}

void TestGrid::smallChangesNotWritten()
{
    TestEnv env;
    store("U1", "ARCHIVE_NAME", 200);
    TGridLayout l = layoutFor("U1");
    auto cols = l.Apply(gridColumns());
    QCOMPARE(col(cols, "ARCHIVE_NAME").width, 200);
    // 208 against a stored 200 is under the threshold in widthRule's rows, so the stored row keeps
    // 200.
    col(cols, "ARCHIVE_NAME").width = 208;
    col(cols, "TEXT_FIELD1").width = 155; // no stored row: a small change adds none either
    l.Record(cols);
    QVERIFY(l.ChangedFields().isEmpty());
    l.Save();
    QCOMPARE(rowCount(), 1);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT FIELD_WIDTH FROM " + kTable), 200.0);

    // 240 against 200 counts, so the single row is updated in place and no second row is added.
    session("U1", [](auto &cols) { col(cols, "ARCHIVE_NAME").width = 240; });
    QCOMPARE(rowCount(), 1);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT FIELD_WIDTH FROM " + kTable), 240.0);
}

void TestGrid::orderKeptOnlyWhenTheGridKeepsIt()
{
    TestEnv env;
    // The user drags TEXT_FIELD1 to the front.
    auto moveToFront = [](QList<TGridLayout::Column> &cols) {
        for (auto &c : cols)
            c.position += c.position < 3 ? 1 : 0;
        col(cols, "TEXT_FIELD1").position = 0;
    };
    session("U1", moveToFront, true);
    QCOMPARE(rowCount("USE_ID = 'U1'"), 4); // the four columns whose place changed
    auto kept = layoutFor("U1", true).Apply(gridColumns());
    QCOMPARE(col(kept, "TEXT_FIELD1").position, 0);
    QCOMPARE(col(kept, "ARCHIVE_ID").position, 1);
    QCOMPARE(col(kept, "NUMBER_FIELD1").position, 3);
    // EDIT_NAME was never moved and keeps position 6.
    QCOMPARE(col(kept, "EDIT_NAME").position, 6);

    // Without keepOrder a pure move is nothing to record, so U2 writes no row.
    session("U2", moveToFront, false);
    QCOMPARE(rowCount("USE_ID = 'U2'"), 0);
    session("U2", [&](auto &cols) { moveToFront(cols); col(cols, "ARCHIVE_NAME").width = 400; }, false);
    QCOMPARE(rowCount("USE_ID = 'U2'"), 1);
    // Only the width change is stored, and its order is NULL. Reopening therefore puts TEXT_FIELD1
    // back at its grid position 3.
    QCOMPARE(rowCount("USE_ID = 'U2' AND FIELD_ORDER IS NULL"), 1);
    const auto notKept = layoutFor("U2", false).Apply(gridColumns());
    QCOMPARE(col(notKept, "TEXT_FIELD1").position, 3);
}

void TestGrid::restoreDefaultDeletesOnlyThisUsersRows()
{
    TestEnv env;
    session("U1", [](auto &cols) { col(cols, "TEXT_FIELD1").width = 8; });
    session("U2", [](auto &cols) { col(cols, "TEXT_FIELD1").width = 8; });

    TGridLayout l = layoutFor("U1");
    auto cols = l.Apply(gridColumns());
    // RestoreDefault removes U1's rows for this grid only; U2's row survives.
    QVERIFY(l.RestoreDefault());
    QCOMPARE(rowCount("USE_ID = 'U1'"), 0);
    QCOMPARE(rowCount("USE_ID = 'U2'"), 1);

    // What the still open window shows is not written back when it closes.
    col(cols, "ARCHIVE_NAME").width = 500;
    l.Record(cols);
    l.Save();
    QCOMPARE(rowCount("USE_ID = 'U1'"), 0);
    // With U1's rows gone, TEXT_FIELD1 is visible again at reopen.
    QVERIFY(col(layoutFor("U1").Apply(gridColumns()), "TEXT_FIELD1").visible);
}

void TestGrid::resetForAllAndForeignTables()
{
    TestEnv env;
    session("U1", [](auto &cols) { col(cols, "TEXT_FIELD1").width = 8; });
    session("U2", [](auto &cols) { col(cols, "TEXT_FIELD1").width = 8; });
    // Form 002 gets its own U1 row, making three rows in all.
    TGridLayout other = layoutFor("U1");
    other.FormName = "002";
    other.Apply(gridColumns());
    other.Record({{"ARCHIVE_NAME", 400, 1, true}});
    other.Save();
    QCOMPARE(rowCount(), 3);

    // ResetForAll clears the rows of every user for form 001 and leaves form 002's row alone.
    QVERIFY(layoutFor("U1").ResetForAll());
    QCOMPARE(rowCount(), 1);
    QCOMPARE(rowCount("FORM_NAME = '002'"), 1);

    // A name outside the layout tables never reaches SQL; the form name is a quoted value.
    TGridLayout foreign = layoutFor("U1", false, "SYS_USER_TABLE");
    // With SYS_USER_TABLE as the table name, the layout still applies defaults and shows
    // ARCHIVE_NAME, and DeleteHiddenFields returns false.
    QVERIFY(col(foreign.Apply(gridColumns()), "ARCHIVE_NAME").visible);
    foreign.Record({{"ARCHIVE_NAME", 400, 1, true}});
    foreign.Save();
    QVERIFY(!foreign.DeleteHiddenFields());

    TGridLayout quoted = layoutFor("U1");
    // A form name containing an apostrophe is stored as a literal value. rowCount's condition
    // doubles the quote to match it.
    quoted.FormName = "O'Brien";
    quoted.Apply(gridColumns());
    quoted.Record({{"ARCHIVE_NAME", 400, 1, true}});
    quoted.Save();
    QCOMPARE(rowCount("FORM_NAME = 'O''Brien'"), 1);
    QVERIFY(quoted.DeleteHiddenFields());
    QCOMPARE(rowCount("FORM_NAME = 'O''Brien'"), 0);
}

void TestGrid::gridShowsDescriptionAndFooters()
{
    TestEnv env;
    // Three archives with 1.5, 2 and NULL give a count footer of 3 and a sum of 3.5.
    addArchive("001", "1.5");
    addArchive("002", "2");
    addArchive("003", "NULL");
    ListWindow w;
    QVERIFY(w.query.OpenQuery());
    QVERIFY(w.grid.LayoutApplied());

    QCOMPARE(w.grid.model()->headerData(w.grid.ColumnOf("ARCHIVE_NAME"), Qt::Horizontal).toString(),
             QStringLiteral("archive_name"));
    QVERIFY(w.shown("ARCHIVE_ID") && w.shown("NUMBER_FIELD1"));
    // TEXT_NOTE is not in this description, so it is hidden.
    QVERIFY(!w.shown("ARCHIVE_RECORD_ID") && !w.shown("ARCHIVE_TYPE_ID") && !w.shown("TEXT_NOTE"));
    QCOMPARE(w.width("ARCHIVE_NAME"), w.grid.CharsToPixels(60));
    // ARCHIVE_ID and ARCHIVE_NAME take visual positions 0 and 1, their order in the description.
    QCOMPARE(w.header()->visualIndex(w.grid.ColumnOf("ARCHIVE_ID")), 0);
    QCOMPARE(w.header()->visualIndex(w.grid.ColumnOf("ARCHIVE_NAME")), 1);

    QVERIFY(w.grid.HasFooters());
    QCOMPARE(w.grid.FooterText("ARCHIVE_ID"), QStringLiteral("3"));
    QCOMPARE(w.grid.FooterText("NUMBER_FIELD1"), QStringLiteral("3.5"));
    QCOMPARE(w.grid.FooterText("NUMBER_FIELD2"), QStringLiteral("3.5")); // sums its named field
    QCOMPARE(w.grid.FooterText("TEXT_FIELD1"), QStringLiteral("合计"));

    // The footer row lies under the rows, above the scroll bar, as wide as the rows.
    auto *footer = w.grid.findChild<QWidget *>("GridFooter");
    QVERIFY(footer && footer->isVisible());
    // The footer starts on the pixel after the viewport's bottom edge. QRect::bottom is inclusive,
    // hence the +1.
    QCOMPARE(footer->geometry().top(), w.grid.viewport()->geometry().bottom() + 1);
    QCOMPARE(footer->width(), w.grid.viewport()->width());

    // A saved row and a reopened list show the new totals; a count format is applied.
    addArchive("004", "10");
    // Refresh after adding 10 raises the count to 4 and the sum to 13.5.
    QVERIFY(w.query.Refresh());
    QCOMPARE(w.grid.FooterText("ARCHIVE_ID"), QStringLiteral("4"));
    QCOMPARE(w.grid.FooterText("NUMBER_FIELD1"), QStringLiteral("13.5"));
    TFieldsDataArray fields = w.query.FieldsData();
    // A count format whose result below is 共1,504条: the number is grouped with commas inside the
    // surrounding text.
    fields[0].FooterFormat = QStringLiteral("共#,##0条");
    w.grid.SetColumnDescription(fields);
    // The recursive SQL adds 1500 rows, each with NUMBER_FIELD1 equal to 1. That gives a count of
    // 4+1500=1504 and a sum of 13.5+1500=1513.5.
    QVERIFY(ExecSQL(kDatabaseName, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                   "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_ID,NUMBER_FIELD1) "
                                   "SELECT 'B' || i, 'B' || i, 1 FROM n"));
    // Closing and reopening the query recomputes the footers with the new format.
    w.query.CloseQuery();
    QVERIFY(w.query.OpenQuery());
    QCOMPARE(w.grid.FooterText("ARCHIVE_ID"), QStringLiteral("共1,504条"));
    QCOMPARE(w.grid.FooterText("NUMBER_FIELD1"), QStringLiteral("1513.5"));
}

void TestGrid::gridKeepsUserWidths()
{
    TestEnv env;
    addArchive("001", "1");
    {
        ListWindow w("U1");
        QVERIFY(w.query.OpenQuery());
        // 6 pixels will hide plain TEXT_FIELD1 at the next window, but not the footer column
        // NUMBER_FIELD1, which comes back wider than 10.
        w.header()->resizeSection(w.grid.ColumnOf("TEXT_FIELD1"), 6);
        w.header()->resizeSection(w.grid.ColumnOf("NUMBER_FIELD1"), 6);
        w.header()->resizeSection(w.grid.ColumnOf("ARCHIVE_NAME"), 560);
        // A search reopens the list: the columns stay as the user left them.
        w.query.CloseQuery();
        QVERIFY(w.query.OpenQuery());
        // Within one window the widths survive a reopen of the query unchanged, even the 6-pixel
        // one.
        QCOMPARE(w.width("ARCHIVE_NAME"), 560);
        QCOMPARE(w.width("TEXT_FIELD1"), 6);
    }
    {
        ListWindow w("U1");
        QVERIFY(w.query.OpenQuery());
        QVERIFY(!w.shown("TEXT_FIELD1"));
        QVERIFY(w.shown("NUMBER_FIELD1"));
        QVERIFY(w.width("NUMBER_FIELD1") > 10);
        QCOMPARE(w.width("ARCHIVE_NAME"), 560);
    }
    {
        // U2 is unaffected by U1's rows and gets the description's widths.
        ListWindow w("U2");
        QVERIFY(w.query.OpenQuery());
        QVERIFY(w.shown("TEXT_FIELD1"));
        QCOMPARE(w.width("ARCHIVE_NAME"), w.grid.CharsToPixels(60));
    }
    {
        ListWindow w("U1");
        QVERIFY(w.query.OpenQuery());
        // The queued false answers the confirmation, so RestoreDefaultLayout declines and U1's
        // rows stay.
        env.ui.answers.enqueue(false);
        QVERIFY(!w.grid.RestoreDefaultLayout());
        QVERIFY(rowCount("USE_ID = 'U1'") > 0);
        env.ui.clear();
        // With no queued answer the restore goes ahead. It shows the question and then the notice
        // to close and reopen the window.
        QVERIFY(w.grid.RestoreDefaultLayout());
        QCOMPARE(env.ui.texts(), QStringList({"是否恢复默认显示设置 ?", "请关闭窗口后再重新打开"}));
        // This resize comes after a restore, and it is not saved when the window closes: U1 has no
        // rows afterwards.
        w.header()->resizeSection(w.grid.ColumnOf("ARCHIVE_ID"), 400);
    }
    QCOMPARE(rowCount("USE_ID = 'U1'"), 0);
    ListWindow w("U1");
    QVERIFY(w.query.OpenQuery());
    QVERIFY(w.shown("TEXT_FIELD1"));
}

namespace {
// Right-clicks the grid's headings and chooses the menu entry with that text; false when the
// headings offer no menu or no such entry.
bool ChooseColumnMenu(TKXNDBGrid &grid, const QString &text)
{
    bool found = false;
    // The zero timer fires on a later event-loop pass: inside the menu's own loop if it runs one,
    // otherwise during qWait. Either way it finds the open menu as the active popup. It closes the
    // menu before triggering the matching action.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (a->text() == text) {
                found = true;
                menu->close();
                a->trigger();
                return;
            }
        }
        menu->close();
    });
    QWidget *headings = grid.horizontalHeader()->viewport();
    // A mouse context-menu event at (5,5) in the header viewport, with the matching global
    // position.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), headings->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(headings, &click);
    // qWait lets pending events, including the timer, run before found is read.
    QTest::qWait(20);
    return found;
}
} // namespace

void TestGrid::columnMenuOnTheHeadings()
{
    TestEnv env;
    addArchive("001", "1");
    {
        ListWindow w("U1");
        QVERIFY(w.query.OpenQuery());
        w.header()->resizeSection(w.grid.ColumnOf("TEXT_FIELD1"), 6);
        w.header()->resizeSection(w.grid.ColumnOf("ARCHIVE_NAME"), 560);
    }
    ListWindow w("U1");
    QVERIFY(w.query.OpenQuery());
    QVERIFY(!w.shown("TEXT_FIELD1"));
    // The hidden column comes back at once, at its default width.
    QVERIFY(ChooseColumnMenu(w.grid, "显示隐藏字段"));
    QVERIFY(w.shown("TEXT_FIELD1"));
    QCOMPARE(w.width("TEXT_FIELD1"), w.grid.CharsToPixels(20));
    QCOMPARE(rowCount("USE_ID = 'U1'"), 0);
    QVERIFY(env.ui.messages.isEmpty());

    w.header()->resizeSection(w.grid.ColumnOf("ARCHIVE_NAME"), 800);
    // SaveLayout is called explicitly so that U1 has rows before the menu's restore deletes them.
    w.grid.SaveLayout();
    QVERIFY(rowCount("USE_ID = 'U1'") > 0);
    // The restore from the menu runs with no queued answer. It shows both texts, ends with a Done
    // message and leaves U1 with no rows.
    QVERIFY(ChooseColumnMenu(w.grid, "恢复默认显示设置"));
    QCOMPARE(env.ui.texts(), QStringList({"是否恢复默认显示设置 ?", "请关闭窗口后再重新打开"}));
    QCOMPARE(env.ui.messages.last().kind, TUiSeam::Kind::Done);
    QCOMPARE(rowCount("USE_ID = 'U1'"), 0);
}

void TestGrid::descriptionGivenToOpenGridShowsAtOnce()
{
    TestEnv env;
    addArchive("001", "2");
    ListWindow w;
    QVERIFY(w.query.OpenQuery());
    QVERIFY(w.shown("ARCHIVE_NAME") && !w.shown("TEXT_NOTE"));
    QCOMPARE(w.grid.FooterText("TEXT_FIELD1"), QStringLiteral("合计"));

    // A window that describes its columns after opening sees them without reopening, also when
    // it then asks for the layout as after an opening.
    TFieldsDataArray fields = w.query.FieldsData();
    // -2 hides ARCHIVE_NAME, clearing TEXT_FIELD1's footer kind empties its footer text, and
    // TEXT_NOTE joins at 30 characters.
    fields[1].DisplayWidth = -2;
    fields[3].FooterKind.clear();
    fields << field("TEXT_NOTE", 30);
    w.grid.SetColumnDescription(fields);
    QVERIFY(!w.shown("ARCHIVE_NAME"));
    QVERIFY(w.shown("TEXT_NOTE"));
    QCOMPARE(w.width("TEXT_NOTE"), w.grid.CharsToPixels(30));
    QCOMPARE(w.grid.FooterText("TEXT_FIELD1"), QString());
    // The count footer still reads 1 after the description changes.
    QCOMPARE(w.grid.FooterText("ARCHIVE_ID"), QStringLiteral("1"));
    // ApplyLayout, as after an opening, keeps the new description rather than going back to the
    // first one.
    w.grid.ApplyLayout();
    QVERIFY(!w.shown("ARCHIVE_NAME") && w.shown("TEXT_NOTE"));

    // Reopened, the list keeps the new description.
    w.query.CloseQuery();
    QVERIFY(w.query.OpenQuery());
    QVERIFY(!w.shown("ARCHIVE_NAME") && w.shown("TEXT_NOTE"));
}

void TestGrid::gridWithoutDescriptionFollowsQuery()
{
    TestEnv env;
    addArchive("001", "2");
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    query.SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE");
    // The grid has no description or layout store of its own, so it lays itself out from the
    // query's FieldsData.
    query.SetFieldsData({field("ARCHIVE_ID", 20), field("ARCHIVE_NAME", 60), field("ARCHIVE_RECORD_ID", -1)});
    TKXNDBGrid grid;
    grid.SetDataSet(&query);
    auto shown = [](TKXNDBGrid &g, const char *name) { return !g.isColumnHidden(g.ColumnOf(name)); };

    // The query's descriptions lay the grid out: fields it does not describe are hidden.
    QVERIFY(query.OpenQuery());
    QVERIFY(shown(grid, "ARCHIVE_ID") && shown(grid, "ARCHIVE_NAME"));
    QVERIFY(!shown(grid, "ARCHIVE_RECORD_ID") && !shown(grid, "TEXT_FIELD1"));
    QCOMPARE(grid.horizontalHeader()->sectionSize(grid.ColumnOf("ARCHIVE_NAME")), grid.CharsToPixels(60));

    // New descriptions show at once, also in a grid bound to the query after it opened.
    query.SetFieldsData({field("ARCHIVE_ID", 20), field("TEXT_FIELD1", 30)});
    QVERIFY(shown(grid, "TEXT_FIELD1") && !shown(grid, "ARCHIVE_NAME"));
    // late binds after the query is open and already has the new descriptions.
    TKXNDBGrid late;
    late.SetDataSet(&query);
    QVERIFY(shown(late, "TEXT_FIELD1") && !shown(late, "ARCHIVE_NAME"));

    // A description of the grid's own wins over the query's.
    grid.SetColumnDescription({field("ARCHIVE_ID"), field("ARCHIVE_NAME", 60)});
    QVERIFY(shown(grid, "ARCHIVE_NAME") && !shown(grid, "TEXT_FIELD1"));
    query.SetFieldsData({field("TEXT_FIELD1", 30)});
    QVERIFY(shown(grid, "ARCHIVE_NAME") && !shown(grid, "TEXT_FIELD1"));
    QVERIFY(shown(late, "TEXT_FIELD1") && !shown(late, "ARCHIVE_ID"));
}

void TestGrid::gridFollowsQueryRow()
{
    TestEnv env;
    for (const char *id : {"001", "002", "003"})
        addArchive(id, "1");
    ListWindow w;
    QVERIFY(w.query.OpenQuery());
    QCOMPARE(w.grid.currentIndex().row(), 0);
    // Moving the grid's current index to row 2 moves the query there (ARCHIVE_ID 003). Prior on
    // the query then moves the grid back to row 1.
    w.grid.setCurrentIndex(w.grid.model()->index(2, w.grid.ColumnOf("ARCHIVE_NAME")));
    QCOMPARE(w.query.CurrentRow(), 2);
    QCOMPARE(w.query.FieldText("ARCHIVE_ID"), QStringLiteral("003"));
    QVERIFY(w.query.Prior());
    QCOMPARE(w.grid.currentIndex().row(), 1);

    // While a row is edited the query stays where it is, and so does the grid.
    QVERIFY(w.query.EditRecord());
    // During the edit the grid's move to row 0 does not take: both the query and the grid stay on
    // row 1.
    w.grid.setCurrentIndex(w.grid.model()->index(0, w.grid.ColumnOf("ARCHIVE_NAME")));
    QCOMPARE(w.query.CurrentRow(), 1);
    QCOMPARE(w.grid.currentIndex().row(), 1);
    // CancelRecord ends the edit before the window and query are destroyed.
    w.query.CancelRecord();
}

void TestGrid::focusColourOnlyOnTheCurrentRow()
{
    TestEnv env;
    env.addArchives(1, 3);
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *grid = new TKXNDBGrid(&window);
    grid->setGeometry(0, 30, 400, 300);
    TKXQuery query;
    query.SetSql("SELECT ARCHIVE_ID,ARCHIVE_NAME FROM KX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID");
    grid->SetDataSet(&query);
    QVERIFY(query.OpenQuery());
    // White grid with a cyan focus colour, given as 0xRRGGBB like the masked pixels below.
    grid->setColor(0xFFFFFF);
    grid->setColorOnFocus(0x00FFFF);
    window.resize(400, 330);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto pixelAt = [grid](int row) {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // Row -1: the empty area under the rows.
        const QPoint at = row < 0 ? QPoint(5, image.height() - 5) : QPoint(cell.right() - 3, cell.center().y());
        // Alpha is masked off so the values compare as 0xRRGGBB.
        return int(image.pixel(at) & 0xFFFFFF);
    };
    // The style shades a selection a little.
    auto near = [](int a, int b) {
        // Each of the three 8-bit channels may differ by at most 24. For example, 0x10F0FF against
        // 0x00FFFF passes with differences of 16, 15 and 0.
        for (int shift : {0, 8, 16})
            if (std::abs((a >> shift & 0xFF) - (b >> shift & 0xFF)) > 24)
                return false;
        return true;
    };
    // Focused: the current row in the focus colour, the rest of the grid as it was.
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    // The query's first row is current, so only row 0 takes the focus colour; row 1 and the empty
    // area stay white.
    QCOMPARE(query.CurrentRow(), 0);
    QVERIFY(near(pixelAt(0), 0x00FFFF));
    QCOMPARE(pixelAt(1), 0xFFFFFF);
    QCOMPARE(pixelAt(-1), 0xFFFFFF);
    // Not focused: the current row quiet grey, still readable.
    other->setFocus();
    QTRY_VERIFY(!grid->hasFocus());
    // Without focus, row 0 is painted near kUnfocusedRow and the empty area stays white.
    QVERIFY(near(pixelAt(0), TKXNDBGrid::kUnfocusedRow));
    QCOMPARE(pixelAt(-1), 0xFFFFFF);
}

// QTEST_MAIN creates the QApplication the widget cases need and runs every slot; the moc include
// supplies this file's Q_OBJECT code.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
