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

// Paints page streams from..to (0-based, inclusive) onto a printer or PDF writer. False when a
// page cannot be read or stop was pressed.
bool PaintPages(QPagedPaintDevice &device, const QList<QByteArray> &pages, int from, int to,
                TProgress &progress = NoProgress());
// Writes every page into a PDF file; false when the file cannot be written.
bool WritePdf(const QString &path, const QList<QByteArray> &pages, TProgress &progress = NoProgress());

} // namespace ReportDraw
