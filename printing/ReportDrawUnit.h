#pragma once
// Drawing templates and pages with QPainter: on screen with grey guide lines where no border is,
// on paper and in PDF files without them. Coordinates are template pixels; PageTransform maps
// them onto a device by the template's millimetre factors.
#include "data/ProgressUnit.h"
#include "printing/ReportLayoutLogic.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPageLayout>
#include <QTransform>

#include <vector>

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

// Templates and windows name their font "宋体"; it stands for the Song-style CJK font of this
// system.
void MapSongFont();
QFont FontOf(const TFontRecord &record);
TFontRecord FontRecordOf(const QFont &font);
// A stored colour (red in the low byte) and back.
QColor ColorOf(int stored);
int StoredColor(const QColor &color);

// The fonts of the records a template uses, each made once (a template holds a few).
class TFontCache {
public:
    const QFont &Font(const TFontRecord &record);
    const QFontMetrics &Metrics(const TFontRecord &record);

private:
    struct TEntry {
        TFontRecord record;
        QFont font;
        QFontMetrics metrics;
    };
    std::vector<TEntry> m_entries;
    size_t m_last = 0;
    TEntry &entry(const TFontRecord &record);
};

class TQtTextMeasurer : public TTextMeasurer {
public:
    int TextHeight(const TFontRecord &font, const QString &text, int width) override;

private:
    struct TKey {
        qsizetype font;
        int width;
        QString text;
        bool operator==(const TKey &other) const = default;
        friend size_t qHash(const TKey &key, size_t seed = 0) { return qHashMulti(seed, key.font, key.width, key.text); }
    };
    TFontCache m_fonts;
    QList<TFontRecord> m_records; // the fonts measured, by the number the key holds
    QHash<TKey, int> m_cache;
};

namespace ReportDraw {

enum class TMode { Screen, Print };

void DrawCell(QPainter &painter, const TReportCell &cell, bool firstInLine, bool firstLine, TMode mode, TFontCache &fonts);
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
