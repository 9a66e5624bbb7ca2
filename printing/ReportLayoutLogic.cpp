/*
 * Lays out a report template in four passes over its lines, each needing the results of the one
 * before. The first pass places cells left to right from the left margin and sets each line's
 * computed height from its cells. The second lets merged owner cells grow the lowest line they
 * cover. The third stacks lines from the top margin, and the fourth builds each cell's rectangle
 * across its merged lines and the text rectangle inside it by vertical alignment.
 */
#include "printing/ReportLayoutLogic.h"

#include <algorithm>
#include <cmath>

namespace ReportLayout {

namespace {

constexpr int kSmallCell = 18; // a merged or too narrow cell: one line of the default font

// Text is wrapped to the cell width less both margins. An empty cell is measured as one "汉", so it
// keeps a line's height. Text ending in CRLF gets one more line, measured with "A". The result is
// capped at kMaxSize, and a measure of zero or less falls back to 16.
int MeasuredTextHeight(const TReportCell &cell, TTextMeasurer &measure)
{
    const QString text = cell.Text.isEmpty() ? QStringLiteral("汉") : cell.Text;
    const int width = cell.Width - 2 * cell.Margin;
    qint64 height = measure.TextHeight(cell.Font, text, width);
    if (text.endsWith(QLatin1StringView("\r\n")))
        height += measure.TextHeight(cell.Font, QStringLiteral("A"), width);
    return height > 0 ? int(std::min<qint64>(height, kMaxSize)) : 16;
}

} // namespace

// Cells that are merged, that own merges, or whose width is no more than twice the margin are not
// measured. With borders of 2 they give 2 + 18 = 20.
int RequiredHeight(const TReportCell &cell, TTextMeasurer &measure)
{
    // An owner's text is measured against its merged lines, not its own line.
    if (cell.IsMerged() || cell.IsOwner() || cell.Width <= 2 * cell.Margin)
        return cell.BorderWidths() + kSmallCell;
    return MeasuredTextHeight(cell, measure) + cell.BorderWidths() + 2;
}

// The passes must run in this order: owners read line.Height(), which depends on the first pass's
// ComputedHeight, and the rectangles need the final heights.
void Update(TReportTemplate &report, TTextMeasurer &measure)
{
    QList<TReportLine> &lines = report.Lines;
    for (int l = 0; l < lines.size(); ++l) {
        TReportLine &line = lines[l];
        line.Index = l;
        // Sums in 64 bits, kept at kMaxPosition: a template may hold many lines and cells.
        qint64 left = report.LeftMargin();
        int computed = 0;
        for (int c = 0; c < line.Cells.size(); ++c) {
            TReportCell &cell = line.Cells[c];
            cell.Index = c;
            cell.Left = ClampPosition(left);
            // The width is raised before it is added to left, so the next cell starts after the
            // widened one.
            cell.Width = qMax(cell.Width, kMinCellWidth);
            left += cell.Width;
            cell.RequiredHeight = RequiredHeight(cell, measure);
            // A line with no cells gets a computed height of 0.
            computed = qMax(computed, qMax(cell.MinHeight, cell.RequiredHeight));
        }
        line.ComputedHeight = computed;
    }

    // An owner's text may need more than its lines give: the lowest of them grows.
    for (TReportLine &line : lines) {
        for (TReportCell &cell : line.Cells) {
            if (!cell.IsOwner())
                continue;
            cell.OwnerTextHeight = MeasuredTextHeight(cell, measure) + cell.BorderWidths() + 2;
            // available starts from the owner's own line and adds the line of each merged id that
            // is found; ids not found add nothing.
            qint64 available = line.Height();
            TCellPos lowest;
            for (int id : cell.MergedIds) {
                const TCellPos pos = report.Find(id);
                if (!pos.IsValid())
                    continue;
                available += lines[pos.Line].Height();
                if (pos.Line > lowest.Line)
                    lowest = pos;
            }
            // Only the found position with the greatest line index grows, and only by the
            // shortfall: owner text 60 against 50 available adds 10 to that line.
            if (lowest.IsValid() && available < cell.OwnerTextHeight)
                lines[lowest.Line].ComputedHeight =
                    ClampPosition(lines[lowest.Line].Height() + cell.OwnerTextHeight - available);
        }
    }

    qint64 top = report.TopMargin();
    for (TReportLine &line : lines) {
        line.Top = ClampPosition(top);
        const int height = line.Height();
        // The line rectangle runs from the left margin to the right edge of its last cell; a line
        // without cells has zero width.
        const int right = line.Cells.isEmpty() ? report.LeftMargin()
                                               : ClampPosition(qint64(line.Cells.last().Left) + line.Cells.last().Width);
        line.Rect = {report.LeftMargin(), line.Top, right, ClampPosition(top + height)};
        top += height;
    }

    for (TReportLine &line : lines) {
        for (TReportCell &cell : line.Cells) {
            // A cell's rectangle covers its own line plus the line of every merged id found, so an
            // owner spans the whole merge.
            qint64 height = line.Height();
            for (int id : cell.MergedIds) {
                const TCellPos pos = report.Find(id);
                if (pos.IsValid())
                    height += lines[pos.Line].Height();
            }
            cell.Rect = {cell.Left, line.Top, ClampPosition(qint64(cell.Left) + cell.Width),
                         ClampPosition(line.Top + height)};
            // This takes back the borders and the 2 that RequiredHeight and OwnerTextHeight added,
            // leaving the text's own height.
            const int textHeight = (cell.IsOwner() ? cell.OwnerTextHeight : cell.RequiredHeight) - cell.BorderWidths() - 2;
            TRectI text;
            text.Left = cell.Rect.Left + cell.Margin + 1;
            text.Right = cell.Rect.Right - cell.Margin - 1;
            const int topInside = cell.Rect.Top + cell.Borders[bsTop].DrawnWidth() + 1;
            // VAlign 0 puts text at the top and 2 at the bottom; any other value centres it. For a
            // rectangle 40 high and text 20 high, the text starts 10 below the top.
            if (cell.VAlign == 0)
                text.Top = topInside;
            else if (cell.VAlign == 2)
                text.Top = cell.Rect.Bottom - cell.Borders[bsBottom].DrawnWidth() - 1 - textHeight;
            else
                text.Top = cell.Rect.Top + int(std::lround((cell.Rect.Height() - textHeight) / 2.0));
            text.Bottom = text.Top + textHeight;
            cell.TextRect = text;
        }
    }
}

// Line heights are summed in 64 bits and clamped only at the end, so a long template cannot
// overflow partway.
int TotalHeight(const TReportTemplate &report)
{
    qint64 height = 0;
    for (const TReportLine &line : report.Lines)
        height += line.Height();
    return ClampPosition(height);
}

} // namespace ReportLayout
