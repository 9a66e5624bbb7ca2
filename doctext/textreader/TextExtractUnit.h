#pragma once
// The text of a file, page by page: PDF (poppler), .docx/.xlsx/.pptx/.odt/.ods/.odp (their XML
// parts), .txt/.csv in UTF-8 or GBK, and pictures and scanned PDF pages by OCR (tesseract, simplified
// Chinese and English). The file is not trusted: what is read is bounded (pages one at a time,
// pictures scaled within a bound, OCR given a time per page). The reader program
// (kxarchive-text) runs this for the program; tests, benchmarks and fuzzing call it directly.
// Widget-free; pictures go through QImage (Qt Gui).
#include "doctext/TextFrameLogic.h"

#include <QByteArray>
#include <QString>

namespace TextExtract {

struct TOptions {
    int ocrMilliseconds = 60000; // OCR time of one page; 0: no OCR
    int maxPages = DocText::kMaxPageNumber;
};

// Where the pages go, one at a time, as they are read.
class TSink {
public:
    virtual ~TSink() = default;
    virtual void Kind(DocText::TKind kind) = 0;
    // False stops the reading.
    virtual bool Page(int number, bool ocr, const QString &text) = 0;
    virtual void Note(int page, DocText::TNote note) = 0;
};

// The text of the file at path; name is the title the user gave it (its extension tells a text
// file, which has no mark of its own).
DocText::TEnd ExtractFile(const QString &path, const QString &name, const TOptions &options, TSink &sink);
// The same for a file's bytes.
DocText::TEnd ExtractBytes(const QByteArray &bytes, const QString &name, const TOptions &options, TSink &sink);

// A page's text as it is stored and searched: lines trimmed, blanks folded, control characters
// gone, and a line break or blank between two Chinese characters left out (a line wrapped inside
// a word would otherwise split it).
QString Normalize(const QString &text);

} // namespace TextExtract
