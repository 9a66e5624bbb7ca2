/*
 * Turns laid-out report templates into painting. Fonts and colours stored in the template's
 * records become QFont and QColor, and each unmerged cell is drawn with its fill, picture,
 * borders, diagonals and text or barcode. Whole page sets are painted onto a printer or PDF
 * device. TFontCache keeps each QFont and QFontMetrics built once per font record, and
 * TQtTextMeasurer also caches the text heights used by layout. PaintPages reads every page first,
 * then takes the device's page layout from the first page and scales template units to device dots
 * with PageTransform.
 */
#include "printing/ReportDrawUnit.h"

#include "printing/BarcodeUnit.h"
#include "printing/ReportStreamLogic.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

// Text set in 宋体 is drawn with the substitute family when no font of that name is found.
void MapSongFont() { QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN")); }

QFont FontOf(const TFontRecord &record)
{
    QFont font(record.FaceName);
    // The sign of Height is dropped, and a zero height still gives a 1-pixel font.
    font.setPixelSize(qMax(1, std::abs(record.Height)));
    // Weight is rounded down to a multiple of 10 and clamped to 1–1000: 405 gives 400, and 0 gives
    // 1.
    font.setWeight(QFont::Weight(qBound(1, int(record.Weight / 10 * 10), 1000)));
    font.setItalic(record.Italic != 0);
    font.setUnderline(record.Underline != 0);
    font.setStrikeOut(record.StrikeOut != 0);
    return font;
}

TFontRecord FontRecordOf(const QFont &font)
{
    TFontRecord record;
    record.FaceName = font.family();
    // Pixel-sized fonts are stored as a negative height; point-sized ones go through SetPointSize,
    // rounded to whole points.
    if (font.pixelSize() > 0)
        record.Height = -font.pixelSize();
    else
        record.SetPointSize(int(std::lround(font.pointSizeF())));
    record.Weight = font.weight();
    record.Italic = font.italic() ? 1 : 0;
    record.Underline = font.underline() ? 1 : 0;
    record.StrikeOut = font.strikeOut() ? 1 : 0;
    return record;
}

// Stored colours keep red in the low byte, then green, then blue: 0x0000FF is red and 0xFF0000 is
// blue. StoredColor packs the same layout back.
QColor ColorOf(int stored) { return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF); }

int StoredColor(const QColor &color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

bool TReportPages::Page(int index, TReportTemplate &page) const
{
    if (index < 0 || index >= size())
        return false;
    // Laid-out pages are copied out. Otherwise the page is parsed from its stream on every call,
    // and a stream that fails to read gives false.
    if (m_laidOut) {
        page = m_pages[index];
        return true;
    }
    ReportStream::TReadResult read = ReportStream::Read(m_streams[index]);
    if (!read.ok())
        return false;
    page = std::move(read.Template);
    return true;
}

TFontCache::TEntry &TFontCache::entry(const TFontRecord &record)
{
    // The entry hit last time is tried first, then a linear search, and only then is a new entry
    // built.
    if (m_last < m_entries.size() && m_entries[m_last].record == record)
        return m_entries[m_last];
    for (m_last = 0; m_last < m_entries.size(); ++m_last) {
        if (m_entries[m_last].record == record)
            return m_entries[m_last];
    }
    const QFont font = FontOf(record);
    m_entries.push_back({record, font, QFontMetrics(font)});
    return m_entries.back();
}

const QFont &TFontCache::Font(const TFontRecord &record) { return entry(record).font; }

const QFontMetrics &TFontCache::Metrics(const TFontRecord &record) { return entry(record).metrics; }

int TQtTextMeasurer::TextHeight(const TFontRecord &font, const QString &text, int width)
{
    // Each font gets a number in order of first use, so the cache key holds an int instead of a
    // whole font record.
    qsizetype number = m_records.indexOf(font);
    if (number < 0) {
        number = m_records.size();
        m_records << font;
    }
    TKey key{number, width, text};
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd())
        return found.value();
    QString plain = text;
    // CRLF becomes LF and one trailing newline is dropped, so a text ending in a line break does
    // not measure an extra empty line.
    plain.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    if (plain.endsWith(u'\n'))
        plain.chop(1);
    const int height =
        m_fonts.Metrics(font).boundingRect(QRect(0, 0, qMax(1, width), 1 << 20), Qt::TextWordWrap, plain).height();
    m_cache.insert(std::move(key), height);
    return height;
}

namespace ReportDraw {

namespace {

// Template rectangles end before Right and Bottom, while QRect corners are inclusive, hence the
// -1: Left 10 and Right 20 give a QRect 10 wide.
QRect RectOf(const TRectI &r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

void DrawBorder(QPainter &painter, const QLine &line, const TCellBorder &border, bool guide, TMode mode)
{
    // A border that is on is black at its width, at least 1. One that is off may get a 1-pixel
    // silver guide on screen, but never in print.
    if (border.On) {
        painter.setPen(QPen(Qt::black, qMax(1, border.Width), Qt::SolidLine, Qt::SquareCap));
        painter.drawLine(line);
    } else if (guide && mode == TMode::Screen) {
        painter.setPen(QPen(ColorOf(kSilver), 1));
        painter.drawLine(line);
    }
}

void DrawDiagonals(QPainter &painter, const TRectI &r, int bits)
{
    if (!bits)
        return;
    painter.setPen(QPen(Qt::black, 1));
    const int l = r.Left + 1, t = r.Top + 1, rt = r.Right - 1, b = r.Bottom - 1;
    // The cell's rounded midpoints, where the second and third diagonals end.
    const int midX = int(std::lround((r.Left + r.Right) / 2.0)), midY = int(std::lround((r.Top + r.Bottom) / 2.0));
    // Left diagonals start at the top-left corner, right ones at the top-right corner.
    const struct {
        int bit;
        QLine line;
    } diagonals[] = {{dgLeft1, {l, t, rt, b}},  {dgLeft2, {l, t, rt, midY}},  {dgLeft3, {l, t, midX, b}},
                     {dgRight1, {rt, t, l, b}}, {dgRight2, {rt, t, l, midY}}, {dgRight3, {rt, t, midX, b}}};
    for (const auto &d : diagonals) {
        if (bits & d.bit)
            painter.drawLine(d.line);
    }
}

void DrawPicture(QPainter &painter, const TReportCell &cell)
{
    const QImage image = QImage::fromData(cell.Picture, "BMP");
    if (image.isNull())
        return;
    // The image is fitted inside the borders, keeping its aspect, and centred: a 100 x 50 box and
    // a 40 x 40 image give a 50 x 50 picture placed 25 units from the left.
    const QRect box = RectOf(cell.Rect).adjusted(cell.Borders[bsLeft].DrawnWidth(), cell.Borders[bsTop].DrawnWidth(),
                                                 -cell.Borders[bsRight].DrawnWidth(), -cell.Borders[bsBottom].DrawnWidth());
    const QSize size = image.size().scaled(box.size(), Qt::KeepAspectRatio);
    const QRect target(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                       size.width(), size.height());
    painter.drawImage(target, image);
}

bool DrawBarcode(QPainter &painter, const TReportCell &cell)
{
    // Inset horizontally by the border plus the cell's Margin, and vertically by the border plus
    // 1.
    const QRectF box = QRectF(RectOf(cell.Rect))
                           .adjusted(cell.Borders[bsLeft].DrawnWidth() + cell.Margin, cell.Borders[bsTop].DrawnWidth() + 1,
                                     -cell.Borders[bsRight].DrawnWidth() - cell.Margin,
                                     -cell.Borders[bsBottom].DrawnWidth() - 1);
    return Barcode::Draw(painter, box, cell.Barcode, cell.Text, FontOf(cell.Font));
}

} // namespace

void DrawCell(QPainter &painter, const TReportCell &cell, bool firstInLine, bool firstLine, TMode mode, TFontCache &fonts)
{
    const TRectI &r = cell.Rect;
    if (cell.BackColor != kWhite)
        painter.fillRect(RectOf(r), ColorOf(cell.BackColor));
    if (!cell.Picture.isEmpty())
        DrawPicture(painter, cell);
    // Left and top guides are drawn only for the first cell of a line and for the first line,
    // while right and bottom guides always are, so an edge shared with a neighbour gets one guide.
    DrawBorder(painter, QLine(r.Left, r.Top, r.Left, r.Bottom), cell.Borders[bsLeft], firstInLine, mode);
    DrawBorder(painter, QLine(r.Left, r.Top, r.Right, r.Top), cell.Borders[bsTop], firstLine, mode);
    DrawBorder(painter, QLine(r.Right, r.Top, r.Right, r.Bottom), cell.Borders[bsRight], true, mode);
    DrawBorder(painter, QLine(r.Left, r.Bottom, r.Right, r.Bottom), cell.Borders[bsBottom], true, mode);
    // Diagonals go over the picture and under the text.
    DrawDiagonals(painter, r, cell.Diagonal);
    if (cell.Text.isEmpty())
        return;
    // A text that cannot be a barcode of its kind (a placeholder in the designer) shows as text.
    if (cell.Barcode != bcNone && DrawBarcode(painter, cell))
        return;
    // HAlign 0, 1 and 2 pick left, centre and right; other values are clamped into that range.
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    QString text = cell.Text;
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    painter.setFont(fonts.Font(cell.Font));
    painter.setPen(ColorOf(cell.TextColor));
    const TRectI &t = cell.TextRect;
    // Text that does not fit its place is clipped to it by drawText itself, and only then: a clip
    // of every cell made the page cost a third more.
    painter.drawText(QRect(t.Left, t.Top, qMax(1, t.Width()), qMax(1, r.Bottom - t.Top)),
                     int(aligns[qBound(0, cell.HAlign, 2)] | Qt::AlignTop) | Qt::TextWordWrap, text);
}

void DrawTemplate(QPainter &painter, const TReportTemplate &report, TMode mode)
{
    painter.save();
    // A new cache on each call keeps the fonts of one template out of another.
    TFontCache fonts;
    for (int l = 0; l < report.Lines.size(); ++l) {
        const QList<TReportCell> &cells = report.Lines[l].Cells;
        for (int c = 0; c < cells.size(); ++c) {
            // A merged cell is covered by its owner.
            if (!cells[c].IsMerged())
                DrawCell(painter, cells[c], c == 0, l == 0, mode, fonts);
        }
    }
    painter.restore();
}

QTransform PageTransform(double dpiX, double dpiY)
{
    // A device at dpi has dpi / 25.4 dots per millimetre, and the template has kPixelsPerMmX units
    // per millimetre. At 300 dpi, one template unit therefore spans 300 / 25.4 / kPixelsPerMmX
    // dots.
    return QTransform::fromScale(dpiX / 25.4 / kPixelsPerMmX, dpiY / 25.4 / kPixelsPerMmY);
}

QPageLayout PageLayoutOf(const TReportTemplate &report)
{
    QPageSize size;
    // QPageSize::id(int) maps a platform paper code to a Qt size; the custom code skips this step.
    if (report.PaperSize != TReportTemplate::kCustomPaper)
        size = QPageSize(QPageSize::id(report.PaperSize));
    if (!size.isValid() || size.id() == QPageSize::Custom) {
        // PaperWidth and PaperLength are in tenths of a millimetre, so 2100 x 2970 gives 210 x 297
        // mm; without them the page is A4.
        if (report.PaperWidth > 0 && report.PaperLength > 0)
            size = QPageSize(QSizeF(report.PaperWidth / 10.0, report.PaperLength / 10.0), QPageSize::Millimeter,
                             QString(), QPageSize::ExactMatch);
        else
            size = QPageSize(QPageSize::A4);
    }
    const QPageLayout::Orientation orientation =
        report.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

TPaintResult PaintPages(QPagedPaintDevice &device, const TReportPages &pages, int from, int to, TProgress &progress)
{
    TReportTemplate page;
    // Every page is read before the device starts: a printer's job cannot be taken back once it
    // began, and half a report would go out.
    for (int i = from; i <= to && i < pages.size(); ++i) {
        if (!pages.Page(i, page))
            return TPaintResult::BadPage;
    }
    QPainter painter;
    progress.SetMaximum(to - from + 1);
    for (int i = from; i <= to && i < pages.size(); ++i) {
        pages.Page(i, page);
        if (i == from) {
            // The layout comes from the first page only, and it must be set before begin().
            device.setPageLayout(PageLayoutOf(page));
            if (!painter.begin(&device))
                return TPaintResult::NotStarted;
        } else if (!device.newPage()) {
            return TPaintResult::Failed;
        }
        painter.setTransform(PageTransform(device.logicalDpiX(), device.logicalDpiY()));
        DrawTemplate(painter, page, TMode::Print);
        progress.SetPosition(i - from + 1);
        // Stop is checked after each page is drawn, so at least one page is painted.
        if (progress.StopPressed())
            return TPaintResult::Stopped;
    }
    // When no page falls in the range, the painter never began, and that counts as done.
    return !painter.isActive() || painter.end() ? TPaintResult::Done : TPaintResult::Failed;
}

bool WritePdf(const QString &path, const TReportPages &pages, TProgress &progress)
{
    if (pages.isEmpty())
        return false;
    {
        // The writer sits in its own block so that it is destroyed before the file size is read.
        QPdfWriter writer(path);
        // Sets 300 dots per inch, which PageTransform turns into the scale from template units.
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("KXzuze管理系统"));
        if (PaintPages(writer, pages, 0, int(pages.size()) - 1, progress) != TPaintResult::Done)
            return false;
    }
    // An empty or missing file counts as failure.
    return QFile(path).size() > 0;
}

} // namespace ReportDraw
