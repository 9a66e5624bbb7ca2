#pragma once
// Drawing templates and pages with QPainter: on screen with grey guide lines where no border is,
// on paper and in PDF files without them. Coordinates are template pixels; PageTransform maps
// them onto a device by the template's millimetre factors.
#include "data/ProgressUnit.h"
#include "printing/ReportLayoutLogic.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPageLayout>
#include <QTransform>

class QPagedPaintDevice;
class QPainter;

// The pages a preview, a printer or a PDF file is given: the runtime's page streams, or pages laid
// out in memory (the fixed list reports, whose texts then need no code page).
class TReportPages {
public:
    TReportPages() = default;
    TReportPages(const QList<QByteArray> &streams) : m_streams(streams) {}
    TReportPages(const QList<TReportTemplate> &pages) : m_pages(pages), m_laidOut(true) {}
    int size() const { return int(m_laidOut ? m_pages.size() : m_streams.size()); }
    bool isEmpty() const { return size() == 0; }
    // False when the page's stream cannot be read.
    bool Page(int index, TReportTemplate &page) const;

private:
    QList<QByteArray> m_streams;
    QList<TReportTemplate> m_pages;
    bool m_laidOut = false;
};

QFont FontOf(const TFontRecord &record);
TFontRecord FontRecordOf(const QFont &font);
// A stored colour (red in the low byte) and back.
QColor ColorOf(int stored);
int StoredColor(const QColor &color);

class TQtTextMeasurer : public TTextMeasurer {
public:
    int TextHeight(const TFontRecord &font, const QString &text, int width) override;

private:
    QHash<QString, int> m_cache;
};

namespace ReportDraw {

enum class TMode { Screen, Print };

void DrawCell(QPainter &painter, const TReportCell &cell, bool firstInLine, bool firstLine, TMode mode);
void DrawTemplate(QPainter &painter, const TReportTemplate &report, TMode mode);

// Device dots per template pixel at the given resolution.
QTransform PageTransform(double dpiX, double dpiY);
// The template's paper (its paper code, or its own size for code 256) and orientation.
QPageLayout PageLayoutOf(const TReportTemplate &report);

// How painting pages onto a device ended.
enum class TPaintResult {
    Done,
    Stopped,    // stop was pressed
    NotStarted, // the device would not begin (a printer that cannot start, a file that cannot be written)
    BadPage,    // a page cannot be read (found before the device starts)
    Failed,     // the device failed on a later page or at its end
};
// Paints pages from..to (0-based, inclusive) onto a printer or PDF writer.
TPaintResult PaintPages(QPagedPaintDevice &device, const TReportPages &pages, int from, int to,
                        TProgress &progress = NoProgress());
// Writes every page into a PDF file; false when the file cannot be written.
bool WritePdf(const QString &path, const TReportPages &pages, TProgress &progress = NoProgress());

} // namespace ReportDraw
