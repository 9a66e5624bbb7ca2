/*
 * Lays out fixed list reports as finished page templates. Paginate splits the row count into
 * pages. GeometryOf turns the millimetre sizes into pixels and fits the row height to the page.
 * TLineMaker builds cells with their rectangles and text already computed, cutting text to one
 * line through the measurer. Build makes the header lines once, copies them onto every page, adds
 * that page's ruled rows and footer, and reports progress per page.
 */
#include "printing/ListReportLogic.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "data/SessionUnit.h"

#include <QHash>
#include <cmath>

namespace ListReport {

namespace {

constexpr int kA4 = 9;
constexpr int kMarginMm = 10;
constexpr double kCompanyMm = 8;
constexpr double kTitleMm = 12;
constexpr double kHeadingMm = 8;
constexpr double kRowMm = 6.5;
constexpr double kFooterMm = 8;
constexpr quint8 kGb2312 = 134;

TFontRecord SongFont(int points, bool bold = false)
{
    TFontRecord font;
    font.FaceName = QStringLiteral("宋体");
    font.CharSet = kGb2312;
    font.SetPointSize(points);
    font.Weight = bold ? 700 : 400;
    return font;
}

struct TGeometry {
    int left = 0;
    int width = 0; // of the table
    int pageRight = 0;
    QList<int> columnWidths;
    int company = 0, title = 0, heading = 0, row = 0, footer = 0;
    int footerTop = 0;
};

// Worked in millimetres on A4: the footer top is 297 − 10 − 8 = 279, and the room is 279 − 10 − 8
// − 12 − 8 − 2 = 239. At 35 rows that is about 6.8 each, so rows stay at 6.5. At 40 rows it is
// about 6.0, so rows shrink. qMax keeps a RowsPerPage of zero from dividing by zero.
TGeometry GeometryOf(const TListReport &report, const TReportTemplate &page)
{
    TGeometry g;
    g.left = page.LeftMargin();
    g.pageRight = page.PageWidth - page.RightMargin();
    for (const TListColumn &column : report.Columns) {
        g.columnWidths << MmToPixelsX(column.WidthMm);
        g.width += g.columnWidths.last();
    }
    g.company = MmToPixelsY(kCompanyMm);
    g.title = MmToPixelsY(kTitleMm);
    g.heading = MmToPixelsY(kHeadingMm);
    g.footer = MmToPixelsY(kFooterMm);
    g.footerTop = page.PageHeight - page.BottomMargin() - g.footer;
    // The rows share what the bands leave, up to their own height.
    const int room = g.footerTop - page.TopMargin() - g.company - g.title - g.heading - MmToPixelsY(2);
    g.row = qMin(MmToPixelsY(kRowMm), room / qMax(1, report.RowsPerPage));
    return g;
}

// The longest start of text that stays on one line of the cell; blanks stand for line breaks.
QString OneLine(const TFontRecord &font, QString text, int width, int lineHeight, TTextMeasurer &measure)
{
    // "\r\n" is replaced first so that it becomes one blank rather than two.
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView(" "));
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    auto fits = [&](const QString &part) { return measure.TextHeight(font, part, width) <= lineHeight; };
    if (text.isEmpty() || fits(text))
        return text;
    // The binary search keeps fits(left(lo)) true, assuming the empty start fits, and
    // fits(left(hi)) false. It ends with lo as the longest fitting length. For 10 characters where
    // 6 fit and 7 do not, the mids go 5, 7, 6, leaving lo = 6.
    int lo = 0, hi = int(text.size());
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (fits(text.left(mid)) ? lo : hi) = mid;
    }
    // The cut steps back before a high surrogate so that a surrogate pair is never split.
    if (lo > 0 && text[lo - 1].isHighSurrogate())
        --lo;
    return text.left(lo);
}

class TLineMaker {
public:
    explicit TLineMaker(TTextMeasurer &measure) : m_measure(measure) {}

    TReportLine Line(int top, int height) const
    {
        TReportLine line;
        line.Top = top;
        line.SetHeight = line.ComputedHeight = height;
        return line;
    }

    // A cell at left of the given width; framed cells have their four borders.
    void AddCell(TReportLine &line, int left, int width, const QString &text, const TFontRecord &font, int align,
                 bool framed)
    {
        TReportCell cell;
        cell.Left = left;
        cell.Width = width;
        cell.Font = font;
        cell.HAlign = align;
        cell.VAlign = 1;
        for (TCellBorder &border : cell.Borders)
            border.On = framed;
        // The cell's geometry is fixed here from line.Top and line.Height(), so the line must
        // already have its top and height. TLineMaker::Line sets both.
        cell.Rect = {left, line.Top, left + width, line.Top + line.Height()};
        const int lineHeight = LineHeight(font);
        TRectI textRect;
        textRect.Left = left + cell.Margin + 1;
        textRect.Right = left + width - cell.Margin - 1;
        textRect.Top = line.Top + int(std::lround((line.Height() - lineHeight) / 2.0));
        textRect.Bottom = textRect.Top + lineHeight;
        cell.TextRect = textRect;
        cell.RequiredHeight = lineHeight;
        cell.Text = OneLine(font, text, qMax(1, textRect.Width()), lineHeight, m_measure);
        cell.Index = int(line.Cells.size());
        line.Cells << cell;
        // The line's rectangle runs from the first cell's left to this cell's right, so cells must
        // be added from left to right.
        line.Rect = {line.Cells.first().Left, line.Top, left + width, line.Top + line.Height()};
    }

private:
    // The cache is keyed by height and weight. It measures one character with a width of 65536, so
    // the result is a single unwrapped line.
    int LineHeight(const TFontRecord &font)
    {
        const QString key = QString::number(font.Height) + u'|' + QString::number(font.Weight);
        auto found = m_heights.constFind(key);
        if (found == m_heights.constEnd())
            found = m_heights.insert(key, m_measure.TextHeight(font, QStringLiteral("汉"), 1 << 16));
        return found.value();
    }

    TTextMeasurer &m_measure;
    QHash<QString, int> m_heights;
};

} // namespace

QList<TPageRows> Paginate(int rowCount, int rowsPerPage)
{
    QList<TPageRows> pages;
    const int perPage = qMax(1, rowsPerPage);
    // For 71 rows at 35 per page, the pages are {0,35}, {35,35} and {70,1}. Zero rows give no
    // page. A RowsPerPage of zero or less counts as 1.
    for (int first = 0; first < rowCount; first += perPage)
        pages << TPageRows{first, qMin(perPage, rowCount - first)};
    return pages;
}

QString TotalText(const TListReport &report, int count)
{
    return report.TotalCaption + QString::number(count) + QStringLiteral("页");
}

QString PageText(const TListReport &report, int page)
{
    return report.PageCaption + QString::number(page) + QStringLiteral("页");
}

QString DateText(const TListReport &report) { return QStringLiteral("打印日期:") + report.PrintDate; }

TCategoryList CategoryList(const QString &code, bool numberColumn)
{
    TCategoryList list;
    list.Rows = std::make_shared<TMemoryDataSet>(QStringList{QStringLiteral("NODE_NAME"), QStringLiteral("NOTE")});
    for (const ArchiveTypeLogic::TListRow &row : ArchiveTypeLogic::PrintList(code, numberColumn))
        list.Rows->AddRow({row.Name, row.Note});
    TListReport &report = list.Report;
    report.Title = QStringLiteral("档案类别列表");
    report.Company = CompanyName;
    report.PrintDate = WorkDate;
    // This column has an empty field name, so Build fills it with the running row number. The
    // export instead gets SerialNumber. Either way the widths total 190 mm.
    if (numberColumn)
        report.Columns << TListColumn{QString(), QStringLiteral("序号"), 15, 1};
    report.Columns << TListColumn{QStringLiteral("NODE_NAME"), QStringLiteral("档案类别"), numberColumn ? 105 : 115, 0}
                   << TListColumn{QStringLiteral("NOTE"), QStringLiteral("备注"), numberColumn ? 70 : 75, 0};
    list.Excel.ReportName = report.Title;
    list.Excel.Columns = {{QStringLiteral("NODE_NAME"), {}, QStringLiteral("档案类别")},
                          {QStringLiteral("NOTE"), {}, QStringLiteral("备注")}};
    list.Excel.SerialNumber = numberColumn;
    return list;
}

QList<TReportTemplate> Build(const TListReport &report, const TReportDataSet &rows, TTextMeasurer &measure,
                             TProgress &progress)
{
    const QList<TPageRows> pages = Paginate(rows.RecordCount(), report.RowsPerPage);
    TReportTemplate blank;
    blank.SetPaper(kA4, 1, 0, 0);
    blank.SetMarginsMm(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    const TGeometry g = GeometryOf(report, blank);
    const TFontRecord body = SongFont(10);
    TLineMaker maker(measure);

    // The page header is the same on every page.
    int top = blank.TopMargin();
    // top accumulates the heights of the company, title and heading bands. rowsTop is where the
    // first ruled row begins on every page.
    TReportLine company = maker.Line(top, g.company);
    maker.AddCell(company, g.left, g.width, report.Company, SongFont(12), 1, false);
    top += g.company;
    TReportLine title = maker.Line(top, g.title);
    maker.AddCell(title, g.left, g.width, report.Title, SongFont(16, true), 1, false);
    top += g.title;
    TReportLine heading = maker.Line(top, g.heading);
    for (int c = 0, left = g.left; c < report.Columns.size(); left += g.columnWidths[c], ++c)
        maker.AddCell(heading, left, g.columnWidths[c], report.Columns[c].Caption, body, 1, true);
    top += g.heading;
    const int rowsTop = top;
    const int footerWidth = g.pageRight - g.left;

    QList<TReportTemplate> built;
    progress.SetMaximum(pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        TReportTemplate page = blank;
        page.Lines << company << title << heading;
        const TPageRows &range = pages[p];
        // Every page holds the full count of ruled rows; the last one ends in empty rows.
        for (int r = 0; r < report.RowsPerPage; ++r) {
            // Rows are placed by index from rowsTop. The loop runs RowsPerPage times whatever
            // range.Count is, which is why the last page has empty ruled rows.
            TReportLine line = maker.Line(rowsTop + r * g.row, g.row);
            const int row = range.First + r;
            const bool filled = r < range.Count;
            for (int c = 0, left = g.left; c < report.Columns.size(); left += g.columnWidths[c], ++c) {
                const TListColumn &column = report.Columns[c];
                QString text;
                // The number is the global row + 1, so the first row of page 2 at 35 per page
                // shows 36.
                if (filled)
                    text = column.FieldName.isEmpty() ? QString::number(row + 1)
                                                      : rows.DisplayText(rows.Value(row, column.FieldName));
                maker.AddCell(line, left, g.columnWidths[c], text, body, column.Align, true);
            }
            page.Lines << line;
        }
        TReportLine footer = maker.Line(g.footerTop, g.footer);
        // The footer spans the margins rather than the table. Any remainder of the division goes
        // to the date cell: a width of 700 gives 233, 233 and 234.
        const int third = footerWidth / 3;
        maker.AddCell(footer, g.left, third, TotalText(report, int(pages.size())), body, 0, false);
        maker.AddCell(footer, g.left + third, third, PageText(report, p + 1), body, 1, false);
        maker.AddCell(footer, g.left + 2 * third, footerWidth - 2 * third, DateText(report), body, 2, false);
        page.Lines << footer;
        // Indexes are set after all lines are in, so each one matches the line's position on its
        // page.
        for (int l = 0; l < page.Lines.size(); ++l)
            page.Lines[l].Index = l;
        built << page;
        progress.SetPosition(p + 1);
        // Stop is checked after each page. Pages already built are dropped and an empty list is
        // returned.
        if (progress.StopPressed())
            return {};
    }
    return built;
}

} // namespace ListReport
