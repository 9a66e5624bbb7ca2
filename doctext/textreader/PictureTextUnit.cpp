// Pictures (each image of a multi-page TIFF or GIF a page) and scanned pages, read by OCR.
#include "doctext/textreader/TextReaderPrivate.h"

#include <QImageReader>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <clocale>
#include <cstdlib>
#include <cmath>

namespace TextExtract::Detail {

using DocText::TEnd;
using DocText::TNote;

namespace {

// Kinds of pictures scans come in; others (icons, vector images) hold no page to read.
bool ReadableFormat(const QByteArray &format)
{
    static const QList<QByteArray> formats{"jpeg", "jpg", "png", "bmp", "tiff", "tif", "gif", "webp", "pbm", "pgm", "ppm"};
    return formats.contains(format.toLower());
}

class TEngine {
public:
    static TEngine &Instance()
    {
        static TEngine engine;
        return engine;
    }

    bool Ready()
    {
        if (!m_tried) {
            m_tried = true;
            // The engine reads its data with the C conventions for numbers.
            std::setlocale(LC_NUMERIC, "C");
            m_api = std::make_unique<tesseract::TessBaseAPI>();
            m_ready = m_api->Init(nullptr, "chi_sim+eng") == 0;
            if (!m_ready)
                m_api.reset();
            // The engine goes before the caches its data came from (made by Init, so they would
            // go first at the program's end).
            std::atexit([] { Instance().m_api.reset(); });
        }
        return m_ready;
    }

    tesseract::TessBaseAPI *Api() { return m_api.get(); }

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    bool m_tried = false;
    bool m_ready = false;
};

} // namespace

TOcr::TOutcome TOcr::Read(const QImage &image, int dpi, int milliseconds, QString *text)
{
    TEngine &engine = TEngine::Instance();
    if (!engine.Ready())
        return TOutcome::Missing;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        return TOutcome::Failed;
    tesseract::TessBaseAPI *api = engine.Api();
    api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api->SetSourceResolution(dpi);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(milliseconds);
    const int failed = api->Recognize(&monitor);
    TOutcome outcome = TOutcome::Failed;
    if (monitor.deadline_exceeded()) {
        outcome = TOutcome::TimedOut;
    } else if (failed == 0) {
        const std::unique_ptr<char[]> utf8(api->GetUTF8Text());
        *text = utf8 ? QString::fromUtf8(utf8.get()) : QString();
        outcome = TOutcome::Read;
    }
    api->Clear();
    return outcome;
}

bool OcrPage(const QImage &image, int dpi, int page, TPages &pages, QString *text)
{
    switch (TOcr::Read(image, dpi, pages.Options().ocrMilliseconds, text)) {
    case TOcr::TOutcome::Read:
        return true;
    case TOcr::TOutcome::TimedOut:
        pages.Note(page, TNote::OcrTimeout);
        return false;
    case TOcr::TOutcome::Missing:
        pages.Note(0, TNote::OcrMissing);
        return false;
    case TOcr::TOutcome::Failed:
        break;
    }
    pages.Note(page, TNote::PageUnreadable);
    return false;
}

bool IsPicture(const TSource &source)
{
    std::unique_ptr<QIODevice> device = source.Open();
    return device && ReadableFormat(QImageReader::imageFormat(device.get()));
}

TEnd ReadPictures(const TSource &source, TPages &pages)
{
    std::unique_ptr<QIODevice> device = source.Open();
    if (!device)
        return TEnd::CannotOpen;
    QImageReader reader(device.get());
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return TEnd::Damaged;
    int number = 0;
    do {
        ++number;
        if (!pages.Within(number))
            break;
        // Decoded no larger than the bound: a JPEG is scaled as it is decoded.
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > kMaxOcrPixels) {
            const double f = std::sqrt(double(kMaxOcrPixels) / (double(size.width()) * size.height()));
            reader.setScaledSize(QSize(qMax(1, int(size.width() * f)), qMax(1, int(size.height() * f))));
        } else {
            reader.setScaledSize(QSize());
        }
        const QImage image = reader.read();
        if (image.isNull()) {
            if (number == 1)
                return TEnd::Damaged;
            pages.Note(number, TNote::PageUnreadable);
            break;
        }
        if (qint64(image.width()) * image.height() > kMaxOcrPixels) {
            pages.Note(number, TNote::PictureTooLarge);
            continue;
        }
        // The resolution the picture states (the OCR engine judges sizes by it).
        const int dpi = qBound(70, int(std::lround(image.dotsPerMeterX() * 0.0254)), 1200);
        QString text;
        if (!pages.OcrAllowed() || !OcrPage(image, dpi, number, pages, &text))
            continue;
        if (!pages.Add(number, true, text))
            break;
    } while (reader.jumpToNextImage());
    return TEnd::Read;
}

} // namespace TextExtract::Detail
