#pragma once
// What the readers of the file kinds share inside the text extraction.
#include "doctext/textreader/TextExtractUnit.h"

#include <QImage>
#include <QIODevice>

#include <memory>

typedef struct zip zip_t;

namespace TextExtract::Detail {

// A picture is read by OCR with at most this many pixels (A4 at 400 dpi); larger ones are scaled
// down as they are decoded.
inline constexpr qint64 kMaxOcrPixels = 16LL * 1000 * 1000;
// The resolution scanned pages are rendered at for OCR (within kMaxOcrPixels).
inline constexpr int kOcrDpi = 300;

// A file, or its bytes.
class TSource {
public:
    static TSource File(const QString &path);
    static TSource Bytes(const QByteArray &bytes);
    bool IsFile() const { return m_isFile; }
    const QString &Path() const { return m_path; }
    const QByteArray &Data() const { return m_bytes; }
    // A device on the content, open for reading; null when the file cannot be opened.
    std::unique_ptr<QIODevice> Open() const;

private:
    bool m_isFile = false;
    QString m_path;
    QByteArray m_bytes;
};

// The pages handed to the sink, normalized, within the page bound.
class TPages {
public:
    TPages(TSink &sink, const TOptions &options) : m_sink(sink), m_options(options) {}
    const TOptions &Options() const { return m_options; }
    bool OcrAllowed() const { return m_options.ocrMilliseconds > 0; }
    // False when number is past the bound (noted once) or the sink wants no more: stop reading.
    bool Add(int number, bool ocr, const QString &text);
    // Whether page number may still be read; notes the first page left out.
    bool Within(int number);
    // A note on the whole file (page 0) is made once.
    void Note(int page, DocText::TNote note);
    bool Stopped() const { return m_stopped; }

private:
    TSink &m_sink;
    TOptions m_options;
    bool m_stopped = false;
    bool m_leftOut = false;
    QList<DocText::TNote> m_fileNotes;
};

DocText::TEnd ReadPdf(const TSource &source, TPages &pages);
// An office package of kind (Docx … Odp).
DocText::TEnd ReadOffice(zip_t *zip, DocText::TKind kind, TPages &pages);
// The kind of an office package, Unknown when it is none.
DocText::TKind OfficeKind(zip_t *zip);
DocText::TEnd ReadPictures(const TSource &source, TPages &pages);
DocText::TEnd ReadPlainText(const TSource &source, TPages &pages);
// Whether the content is a picture the OCR can be given.
bool IsPicture(const TSource &source);

// The text OCR reads in a picture (one per process: the engine's data is loaded once).
class TOcr {
public:
    enum class TOutcome { Read, TimedOut, Missing, Failed };
    static TOutcome Read(const QImage &image, int dpi, int milliseconds, QString *text);
};

// OCR of one page, its outcome noted; text receives what was read.
bool OcrPage(const QImage &image, int dpi, int page, TPages &pages, QString *text);

} // namespace TextExtract::Detail
