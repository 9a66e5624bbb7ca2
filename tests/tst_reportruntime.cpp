// Filling templates with rows: pages, repeated header and footer lines, running numbers, totals,
// page numbers, data-set bindings and placeholders.
#include "printing/ReportRunTimeLogic.h"
#include "printing/ReportStreamLogic.h"

#include <QTest>

using namespace ReportRunTime;

namespace {

// Every text is one 16-pixel line, so a cell with two 1-pixel borders is 20 pixels high.
class LineMeasurer : public TTextMeasurer {
public:
    // Font and width are ignored. The height is 16 for each newline-separated line, so "a\nb"
    // measures 32.
    int TextHeight(const TFontRecord &, const QString &text, int) override
    {
        return 16 * int(text.split(u'\n').size());
    }
};

// An in-memory data set. fields names the columns in the order each row holds its values, numeric
// lists the columns reported as numeric, and current is the row reported as current.
class Rows : public TReportDataSet {
public:
    QStringList fields;
    QStringList numeric;
    QList<QVariantList> rows;
    int current = 0;
    bool Open() override { return true; }
    int RecordCount() const override { return int(rows.size()); }
    // An empty set reports -1 as its current row; otherwise current is returned unchecked.
    int CurrentRow() const override { return rows.isEmpty() ? -1 : current; }
    bool HasField(const QString &f) const override { return fields.contains(f); }
    bool IsNumeric(const QString &f) const override { return numeric.contains(f); }
    // The column is found by the field's position in fields.
    QVariant Value(int row, const QString &f) const override { return rows.at(row).at(fields.indexOf(f)); }
};

// Row i holds the prefix followed by i, and the amount i. So n rows sum to n(n+1)/2, and twenty
// rows give the total 210 checked later.
Rows Numbered(int count, const QString &prefix = QStringLiteral("名"))
{
    Rows r;
    r.fields = {"NAME", "AMOUNT"};
    r.numeric = {"AMOUNT"};
    for (int i = 1; i <= count; ++i)
        r.rows << QVariantList{prefix + QString::number(i), double(i)};
    return r;
}

// Each cell is 100 pixels wide. A SetHeight of 0 leaves the line's height to measurement.
TReportLine Line(const QStringList &texts, int setHeight = 0)
{
    TReportLine line;
    line.SetHeight = setHeight;
    for (const QString &text : texts) {
        TReportCell cell;
        cell.Width = 100;
        cell.Text = text;
        line.Cells << cell;
    }
    return line;
}

// Both fields belong to role M. Clearing the fourth value, as placeholdersAreConverted does, keeps
// a field out of {caption} conversion.
const TPrintFieldsArray kFields = {{"NAME", "名称", "M", true, true}, {"AMOUNT", "金额", "M", true, true}};

// Two header lines, the detail line, two page-footer lines and a closing total line.
TReportTemplate ListTemplate(int pageHeight, int rowHeight = 0)
{
    TReportTemplate t;
    t.PageHeight = pageHeight;
    t.MarginPx[1] = t.MarginPx[3] = 0;
    // <序号> is the running number, and the [..] cells take each row's value. SUMPAGE(3) totals the
    // third cell position, the amount, per page; SUM(3) totals it over the whole report.
    t.Lines = {Line({"<单位名称>", "{名称}", "报表"}), Line({"序号", "名称", "金额"}),
               Line({"<序号>", "[名称]", "[金额]"}, rowHeight), Line({"小计", "", "<SUMPAGE(3)>"}),
               Line({"<PAGENUM/>", "<PAGENUM->", ""}), Line({"合计", "", "<SUM(3)>"})};
    // Captions become field references before the builder sees the template, in the forms
    // placeholdersAreConverted checks.
    ConvertPlaceholders(t, kFields);
    return t;
}

// Each built page is itself a template stream. Reading it back gives every line's cell texts, so
// pages are checked as text rather than drawn.
QList<QStringList> PageLines(const QByteArray &page)
{
    const ReportStream::TReadResult r = ReportStream::Read(page);
    QList<QStringList> out;
    for (const TReportLine &line : r.Template.Lines) {
        QStringList texts;
        for (const TReportCell &cell : line.Cells)
            texts << cell.Text;
        out << texts;
    }
    return out;
}

// The rows are registered under the window name that the script binds to role M, and the 单位名称
// variable feeds the header's <单位名称> cell. The measurer lives only for this call, which suffices
// because Build finishes before it returns.
TBuildResult BuildList(Rows &rows, int pageHeight, int rowHeight = 0, bool addSpace = false)
{
    LineMeasurer measure;
    TReportBuilder builder(measure);
    builder.DataSets.insert("ArchiveForm.Query", &rows);
    builder.Script = {"SetDataSet(M,ArchiveForm.Query);"};
    builder.SetVariable("单位名称", "档案室");
    builder.AddSpace = addSpace;
    return builder.Build(ListTemplate(pageHeight, rowHeight));
}

} // namespace

class TestReportRunTime : public QObject {
    Q_OBJECT
private slots:
    void placeholdersAreConverted();
    void pagination_data();
    void pagination();
    void pagesRepeatHeaderAndCarryTotals();
    void emptyDataSetGivesNoPage_data();
    void emptyDataSetGivesNoPage();
    void totalExpressions_data();
    void totalExpressions();
    void bindingsNameTheWindowThatPrints();
    void functionsAndVariables();
};

void TestReportRunTime::placeholdersAreConverted()
{
    TReportTemplate t;
    // {caption} becomes an @ master reference and [caption] a # detail reference, and spaces
    // around a caption inside its brackets are ignored. <...> becomes a backquoted function. An
    // unknown caption, text before a placeholder or an unclosed bracket leave the text unchanged,
    // and text after a closing brace is dropped.
    t.Lines = {Line({"{名称}", "[金额 ]", "< PageNum/ >", "{不存在}", "x{名称}", "[名称", "{ 名称 }尾"})};
    TPrintFieldsArray fields = kFields;
    fields[1].Master = false; // offered only in detail rows
    fields << TPrintField{"LEND_NAME", "借阅人员", "D", false, true};
    ConvertPlaceholders(t, fields);
    QStringList texts;
    for (const TReportCell &c : t.Lines[0].Cells)
        texts << c.Text;
    QCOMPARE(texts, (QStringList{"@M.NAME", "#M.AMOUNT", "`PageNum/", "{不存在}", "x{名称}", "[名称", "@M.NAME"}));

    // A field whose fourth value is false stays as written inside braces, while a role D field
    // still converts inside square brackets.
    TReportTemplate detailOnly;
    detailOnly.Lines = {Line({"{金额}", "[借阅人员]"})};
    ConvertPlaceholders(detailOnly, fields);
    QCOMPARE(detailOnly.Lines[0].Cells[0].Text, QString("{金额}"));
    QCOMPARE(detailOnly.Lines[0].Cells[1].Text, QString("#D.LEND_NAME"));
}

void TestReportRunTime::pagination_data()
{
    // Header 40 pixels, page footer 40, all closing lines 60, rows 20 unless set higher. A page of
    // 290 holds 10 rows with the page footer, the last page 9 rows with every closing line.
    QTest::addColumn<int>("records");
    // Worked numbers: 40 + 10×20 + 40 = 280 fits in 290, and 40 + 9×20 + 60 = 280 also fits, while
    // ten rows with the closing lines would need 300. With 30-pixel rows, 40 + 7×30 + 40 = 290
    // fits exactly, and a last page takes 6 rows.
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<bool>("addSpace");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::newRow("25 records") << 25 << 0 << false << QList<int>{10, 10, 5};
    // With rows 11 to 20 on page two, that page would be the last and would need 300 pixels. So
    // row 20 moves to a third page, which carries it together with the closing lines.
    QTest::newRow("closing lines do not fit after row 20") << 20 << 0 << false << QList<int>{10, 9, 1};
    QTest::newRow("one full page without closing room") << 10 << 0 << false << QList<int>{9, 1};
    QTest::newRow("exactly the last page") << 9 << 0 << false << QList<int>{9};
    QTest::newRow("one record") << 1 << 0 << false << QList<int>{1};
    // With AddSpace, the last page is padded with blank rows up to the nine it can hold. Blank
    // rows count as rows here.
    QTest::newRow("blank rows fill the last page") << 25 << 0 << true << QList<int>{10, 10, 9};
    QTest::newRow("blank rows on a single page") << 3 << 0 << true << QList<int>{9};
    QTest::newRow("high rows") << 15 << 30 << false << QList<int>{7, 7, 1};
    // Rows 8 to 14 would fit page two only as a middle page. As the last page it holds six, so row
    // 14 goes to page three.
    QTest::newRow("high rows, last does not fit") << 14 << 30 << false << QList<int>{7, 6, 1};
}

void TestReportRunTime::pagination()
{
    QFETCH(int, records);
    QFETCH(int, rowHeight);
    QFETCH(bool, addSpace);
    QFETCH(QList<int>, rowsPerPage);
    Rows rows = Numbered(records);
    const TBuildResult r = BuildList(rows, 290, rowHeight, addSpace);
    QVERIFY(r.Ok);
    QCOMPARE(r.Messages, QStringList());
    QList<int> got;
    for (int p = 0; p < r.Pages.size(); ++p) {
        const bool last = p == r.Pages.size() - 1;
        // A page's rows are its lines minus the two header lines and the footer lines: two
        // page-footer lines, plus the closing total on the last page.
        got << int(PageLines(r.Pages[p]).size()) - 2 - (last ? 3 : 2);
    }
    QCOMPARE(got, rowsPerPage);
}

void TestReportRunTime::pagesRepeatHeaderAndCarryTotals()
{
    // Twenty rows split into 10, 9 and 1, so the page subtotals are 1..10 = 55, 11..19 = 135, and
    // 20 alone.
    Rows rows = Numbered(20);
    const TBuildResult r = BuildList(rows, 290);
    QCOMPARE(r.Pages.size(), 3);
    QStringList numbers;
    const QList<QStringList> expectedFooters = {{"小计", "", "55"}, {"小计", "", "135"}, {"小计", "", "20"}};
    for (int p = 0; p < 3; ++p) {
        const QList<QStringList> lines = PageLines(r.Pages[p]);
        // The header's master field shows 名1 on every page. That is the current row's value, not
        // the value of each page's first row.
        QCOMPARE(lines[0], (QStringList{"档案室", "名1", "报表"}));
        QCOMPARE(lines[1], (QStringList{"序号", "名称", "金额"}));
        const int footer = int(lines.size()) - (p == 2 ? 3 : 2);
        for (int l = 2; l < footer; ++l) {
            numbers << lines[l][0];
            QCOMPARE(lines[l][1], "名" + lines[l][0]);
        }
        QCOMPARE(lines[footer], expectedFooters[p]);
        // <PAGENUM/> writes the page and the page count; <PAGENUM-> writes the count and the page.
        QCOMPARE(lines[footer + 1][0], QString("第 %1/3 页").arg(p + 1));
        QCOMPARE(lines[footer + 1][1], QString("第 3-%1 页").arg(p + 1));
    }
    QCOMPARE(PageLines(r.Pages[2]).last(), (QStringList{"合计", "", "210"}));
    QStringList expected;
    for (int i = 1; i <= 20; ++i)
        expected << QString::number(i);
    QCOMPARE(numbers, expected);

    // Laid out on the page: the header starts at the top margin, lines follow one another.
    const TReportTemplate page = ReportStream::Read(r.Pages[0]).Template;
    QCOMPARE(page.Lines[0].Top, 0);
    // Two 20-pixel header lines and the first row put the second row at 60. Its third cell spans
    // 200 to 300 pixels from the left margin.
    QCOMPARE(page.Lines[3].Top, 60);
    QCOMPARE(page.Lines[3].Cells[2].Rect, (TRectI{page.LeftMargin() + 200, 60, page.LeftMargin() + 300, 80}));
}

void TestReportRunTime::emptyDataSetGivesNoPage_data()
{
    QTest::addColumn<bool>("wholePage");
    QTest::newRow("rows only") << false;
    // "不满整页按整页打印" pads a page of rows with blank ones, not an empty list.
    QTest::newRow("whole pages") << true;
}

void TestReportRunTime::emptyDataSetGivesNoPage()
{
    QFETCH(bool, wholePage);
    Rows rows = Numbered(0);
    const TBuildResult r = BuildList(rows, 290, 0, wholePage);
    // An empty set fails the build with no page, with or without AddSpace.
    QVERIFY(!r.Ok);
    QVERIFY(r.Pages.isEmpty());
    QCOMPARE(r.Messages, QStringList{"没有数据记录"});

    // Footer lines whose text measures higher than an int sums (a hostile template's font): no
    // row fits a page, as with any footer higher than the page.
    struct : TTextMeasurer {
        // Each 高 text measures 2^30 pixels, so two such footer lines sum to 2^31, one past the
        // largest int.
        int TextHeight(const TFontRecord &, const QString &text, int) override
        {
            return text.startsWith(QStringLiteral("高")) ? 1 << 30 : 16;
        }
    } tall;
    TReportTemplate t = ListTemplate(290);
    t.Lines[3].Cells[1].Text = t.Lines[4].Cells[2].Text = QStringLiteral("高");
    Rows some = Numbered(3);
    TReportBuilder builder(tall);
    // With no script, role M uses DefaultDataSet.
    builder.DefaultDataSet = &some;
    const TBuildResult high = builder.Build(t);
    QVERIFY(!high.Ok);
    QCOMPARE(high.Messages, QStringList{"没有数据记录"});
}

void TestReportRunTime::totalExpressions_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("messages");
    // Positions: 2 holds 1..4 (sum 10), 3 holds twice that.
    QTest::newRow("sum") << "<SUM(2)>" << "" << "10" << QStringList();
    // Terms apply left to right: 20 - 10 + 10 = 20.
    QTest::newRow("left to right") << "<SUM(3-2+2)>" << "" << "20" << QStringList();
    QTest::newRow("pattern") << "<Sum(3)>" << "#,##0.00" << "20.00" << QStringList();
    QTest::newRow("capitals") << "<SUM(3)>" << "大写金额" << "贰拾元整" << QStringList();
    // A report total of zero prints 0, while a page total of zero prints nothing.
    QTest::newRow("report total zero") << "<SUM(2-2)>" << "" << "0" << QStringList();
    QTest::newRow("page total zero") << "<SUMPAGE(2-2)>" << "" << "" << QStringList();
    QTest::newRow("page total") << "<SUMPAGE(2+3)>" << "" << "30" << QStringList();
    // Position zero adds nothing and raises a message, but the rest of the sum still counts.
    QTest::newRow("position zero") << "<SUM(0+2)>" << "" << "10" << QStringList{"模板中`SumAll()括号内参数不应为零"};
    QTest::newRow("page position zero") << "<SUMPAGE(0)>" << "" << "" << QStringList{"模板中`Sumpage()括号内参数不应为零"};
    QTest::newRow("no parenthesis") << "<SUM(2>" << "" << "0" << QStringList{"统计时发生错误，请检查`SumAll()设置是否正确"};
    QTest::newRow("not a number") << "<SUMPAGE(a)>" << "" << "" << QStringList{"统计时发生错误，请检查`Sumpage()设置是否正确"};
    // A position past the kept totals gives 0 along with an error message.
    QTest::newRow("beyond the kept totals") << "<SUM(42)>" << "" << "0" << QStringList{"统计时发生错误，请检查`SumAll()设置是否正确"};
    // Position 1 holds names. A text column adds nothing and raises no message.
    QTest::newRow("text cell adds nothing") << "<SUM(1)>" << "" << "0" << QStringList();
}

void TestReportRunTime::totalExpressions()
{
    QFETCH(QString, cell);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QFETCH(QStringList, messages);
    Rows rows = Numbered(4);
    // A third numeric column holds 2, 4, 6 and 8, twice the amounts, summing to 20.
    rows.fields << "DOUBLE";
    rows.numeric << "DOUBLE";
    for (int i = 0; i < 4; ++i)
        rows.rows[i] << double(2 * (i + 1));
    TReportTemplate t;
    // There are no header or footer lines. The detail line repeats for the four rows and the
    // single total line ends the only page, which is why the last line's first cell is checked.
    t.Lines = {Line({"[名称]", "[金额]", "[双倍]"}), Line({cell})};
    t.Lines[1].Cells[0].Format = format;
    TPrintFieldsArray fields = kFields;
    fields << TPrintField{"DOUBLE", "双倍", "M", true, true};
    ConvertPlaceholders(t, fields);
    LineMeasurer measure;
    TReportBuilder builder(measure);
    builder.DefaultDataSet = &rows;
    const TBuildResult r = builder.Build(t);
    QVERIFY(r.Ok);
    QCOMPARE(r.Messages, messages);
    QCOMPARE(PageLines(r.Pages[0]).last().first(), expected);
}

void TestReportRunTime::bindingsNameTheWindowThatPrints()
{
    Rows archives = Numbered(3, "档案");
    Rows intake = Numbered(2, "待审");
    Rows fallback = Numbered(1, "默认");
    TReportTemplate t;
    t.Lines = {Line({"[名称]"})};
    ConvertPlaceholders(t, kFields);
    LineMeasurer measure;
    // Both windows and a default set are registered. Each line has one cell, so the flattened
    // texts list the rows printed. Pages.value(0) gives an empty stream when no page was built.
    auto names = [&](const QStringList &script) {
        TReportBuilder builder(measure);
        builder.DataSets.insert("ArchiveForm.Query", &archives);
        builder.DataSets.insert("IntoArchiveForm.Query", &intake);
        builder.DefaultDataSet = &fallback;
        builder.Script = script;
        const TBuildResult r = builder.Build(t);
        QStringList out;
        for (const QStringList &line : PageLines(r.Pages.value(0)))
            out << line;
        return out;
    };
    QCOMPARE(names({"SetDataSet(M,IntoArchiveForm.Query);"}), (QStringList{"待审1", "待审2"}));
    // Window name and role match regardless of case and of spaces inside the call, and the
    // semicolon is optional.
    QCOMPARE(names({"setdataset( M , ArchiveForm.Query )"}), (QStringList{"档案1", "档案2", "档案3"}));
    // A window that is not printing is not reached; the role falls back to the default rows.
    QCOMPARE(names({"SetDataSet(M,SelectArchivesLendForm.Query);"}), QStringList{"默认1"});
    // A line that is not a call, and a call without a window, are both passed over.
    QCOMPARE(names({"garbage", "SetDataSet(M)"}), QStringList{"默认1"});
}

void TestReportRunTime::functionsAndVariables()
{
    Rows rows = Numbered(2);
    // The current row is the second one, and its amount is null.
    rows.current = 1;
    rows.rows[1][1] = QVariant(); // a null amount
    TReportTemplate t;
    t.PageHeight = 400;
    t.Lines = {Line({"<DATE>", "<TIME>", "<DATETIME>", "<未设>", "<操作员>", "{名称}", "{金额}"}),
               Line({"<PAGENUM>", "<PAGENUM->", "<PageNum/>", "<PAGENUMX>"})};
    t.Lines[0].Cells[6].Format = "0.00";
    ConvertPlaceholders(t, kFields);
    LineMeasurer measure;
    TReportBuilder builder(measure);
    builder.DefaultDataSet = &rows;
    builder.Now = QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10));
    // The later SetVarValue wins.
    builder.Script = {"SETVARVALUE(操作员,张三);", "SetVarValue(操作员,李四)"};
    TBuildResult r = builder.Build(t);
    // In the first line, the unset variable prints empty, the operator is the last value set, and
    // the null amount prints empty despite its 0.00 pattern.
    QVERIFY(r.Ok);
    // No detail line: one page holding every line, master values from the current row.
    QCOMPARE(PageLines(r.Pages[0])[0],
             (QStringList{"2024-03-05", "08:09:10", "2024-03-05 08:09:10", "", "李四", "名2", ""}));
    // An unknown function such as <PAGENUMX> prints nothing.
    QCOMPARE(PageLines(r.Pages[0])[1], (QStringList{"第 1 页", "第 1-1 页", "第 1/1 页", ""}));
    // At midnight the date-time cell drops its time part.
    builder.Now = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    r = builder.Build(t);
    QCOMPARE(PageLines(r.Pages[0])[0][2], QString("2024-03-05"));
}

QTEST_APPLESS_MAIN(TestReportRunTime)
#include "tst_reportruntime.moc"
