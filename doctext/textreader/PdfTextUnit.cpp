// PDF pages: the text poppler finds on each, one page at a time; a page with no text of its own
// (a scan) is rendered and read by OCR.
#include "doctext/textreader/TextReaderPrivate.h"

#include <poppler-qt6.h>

#include <cmath>

namespace TextExtract::Detail {

using DocText::TEnd;

namespace {

// Fewer letters than this on a page: it is a scan (a stamp or a page number may be text).
constexpr int kScanBelow = 3;

int Letters(const QString &text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.isLetterOrNumber() ? 1 : 0;
    return n;
}

// The resolution that renders the page for OCR within the pixel bound.
double OcrResolution(const QSizeF &points)
{
    const double inches = (points.width() / 72.0) * (points.height() / 72.0);
    if (inches <= 0)
        return kOcrDpi;
    return std::clamp(std::sqrt(double(kMaxOcrPixels) / inches), 36.0, double(kOcrDpi));
}

} // namespace

TEnd ReadPdf(const TSource &source, TPages &pages)
{
    const std::unique_ptr<Poppler::Document> document =
        source.IsFile() ? Poppler::Document::load(source.Path()) : Poppler::Document::loadFromData(source.Data());
    if (!document)
        return TEnd::Damaged;
    if (document->isLocked())
        return TEnd::Encrypted;
    const int count = document->numPages();
    if (count <= 0)
        return TEnd::Damaged;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    for (int i = 0; i < count; ++i) {
        const int number = i + 1;
        if (!pages.Within(number))
            break;
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page) {
            pages.Note(number, DocText::TNote::PageUnreadable);
            continue;
        }
        QString text = page->text(QRectF());
        bool ocr = false;
        if (Letters(text) < kScanBelow && pages.OcrAllowed()) {
            const double dpi = OcrResolution(page->pageSizeF());
            const QImage image = page->renderToImage(dpi, dpi);
            QString read;
            if (!image.isNull() && OcrPage(image, int(dpi), number, pages, &read) && !read.trimmed().isEmpty()) {
                text = read;
                ocr = true;
            }
        }
        if (!pages.Add(number, ocr, text))
            break;
    }
    return TEnd::Read;
}

} // namespace TextExtract::Detail
