/*
 * Chooses a reader for a file or its bytes from what its first bytes show, then passes every page
 * through TPages to the caller's sink. TSource holds a path or a byte array and gives a new
 * read-only device on each Open, so the sniffing and each reader all read from the start. Extract
 * checks, in order, for a PDF marker, a zip signature (office packages), a text extension on the
 * given name, then a picture format, and tells the sink the kind before any page. TPages keeps the
 * page bound, sends each file-wide note once, stops once the sink refuses a page, and runs each
 * page's text through Normalize.
 */
#include "doctext/textreader/TextExtractUnit.h"

#include "doctext/textreader/TextReaderPrivate.h"
#include "excel/officezip/OfficeZipUnit.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace TextExtract {

using DocText::TEnd;
using DocText::TKind;

namespace Detail {

TSource TSource::File(const QString &path)
{
    TSource s;
    s.m_isFile = true;
    s.m_path = path;
    return s;
}

TSource TSource::Bytes(const QByteArray &bytes)
{
    TSource s;
    s.m_bytes = bytes;
    return s;
}

// Each call opens a separate device positioned at the start. Extract, IsPicture and the readers
// each call it for the same source.
std::unique_ptr<QIODevice> TSource::Open() const
{
    std::unique_ptr<QIODevice> device;
    if (m_isFile)
        device = std::make_unique<QFile>(m_path);
    else
        device = std::make_unique<QBuffer>(const_cast<QByteArray *>(&m_bytes));
    if (!device->open(QIODevice::ReadOnly))
        return nullptr;
    return device;
}

// With maxPages 3, Within(4) notes PagesLeftOut for page 4 and returns false. Within(5) returns
// false too but notes nothing, so the sink gets a single note for the cut.
bool TPages::Within(int number)
{
    if (number <= m_options.maxPages)
        return true;
    if (!m_leftOut)
        m_sink.Note(number, DocText::TNote::PagesLeftOut);
    m_leftOut = true;
    return false;
}

// Page notes pass on every time. A page-0 note passes only the first time, so OcrMissing, which
// OcrPage reports as page 0 for every page it cannot read, reaches the sink once.
void TPages::Note(int page, DocText::TNote note)
{
    if (page == 0) {
        if (m_fileNotes.contains(note))
            return;
        m_fileNotes << note;
    }
    m_sink.Note(page, note);
}

// After the sink returns false, every later call returns false without calling the sink. A page
// that normalizes to empty is not sent, but it returns true so reading goes on.
bool TPages::Add(int number, bool ocr, const QString &text)
{
    if (m_stopped || !Within(number))
        return false;
    const QString normal = Normalize(text);
    if (!normal.isEmpty() && !m_sink.Page(number, ocr, normal))
        m_stopped = true;
    return !m_stopped;
}

} // namespace Detail

namespace {

using namespace Detail;

// Only the last suffix counts, in any case: "Notes.TXT" is text, but "a.txt.gz" gives "gz" and is
// not.
bool IsTextName(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"txt" || suffix == u"csv" || suffix == u"text";
}

TEnd Extract(const TSource &source, const QString &name, const TOptions &options, TSink &sink)
{
    std::unique_ptr<QIODevice> device = source.Open();
    if (!device)
        return TEnd::CannotOpen;
    // The device is dropped before the readers run, since each reader opens its own.
    const QByteArray head = device->read(1024);
    device.reset();
    TPages pages(sink, options);
    // The marker may stand anywhere in the first 1024 bytes, not only at offset 0.
    if (head.contains("%PDF-")) {
        sink.Kind(TKind::Pdf);
        return ReadPdf(source, pages);
    }
    // The kind goes to the sink even when the package cannot be opened (Unknown), before Damaged
    // is returned.
    if (head.startsWith("PK\x03\x04")) {
        const OfficeZip::TZip zip = source.IsFile() ? OfficeZip::Open(source.Path()) : OfficeZip::OpenBytes(source.Data());
        const TKind kind = zip ? OfficeKind(zip.get()) : TKind::Unknown;
        sink.Kind(kind);
        if (!zip)
            return TEnd::Damaged;
        return kind == TKind::Unknown ? TEnd::UnknownKind : ReadOffice(zip.get(), kind, pages);
    }
    // Text has no signature of its own, so the name decides. It is checked before the picture
    // sniffing, so a .txt file is always read as text.
    if (IsTextName(name)) {
        sink.Kind(TKind::Text);
        return ReadPlainText(source, pages);
    }
    if (IsPicture(source)) {
        sink.Kind(TKind::Picture);
        return ReadPictures(source, pages);
    }
    sink.Kind(TKind::Unknown);
    return TEnd::UnknownKind;
}

// Chinese, Japanese and Korean script: no blank stands between their words.
bool IsCjk(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x3134F)
           || (c >= 0xF900 && c <= 0xFAFF) || c == 0x3005 || c == 0x3007 || (c >= 0x3040 && c <= 0x30FF)
           || (c >= 0xAC00 && c <= 0xD7AF);
}

// Blanks are space, tab, the ideographic space, the no-break space and U+2000 to U+200B.
bool IsBlank(char32_t c) { return c == u' ' || c == u'\t' || c == 0x3000 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B); }

} // namespace

DocText::TEnd ExtractFile(const QString &path, const QString &name, const TOptions &options, TSink &sink)
{
    return Extract(TSource::File(path), name, options, sink);
}

DocText::TEnd ExtractBytes(const QByteArray &bytes, const QString &name, const TOptions &options, TSink &sink)
{
    return Extract(TSource::Bytes(bytes), name, options, sink);
}

// A separator is written only before a later kept character and only when output is not empty, so
// leading and trailing blanks and breaks vanish. For example "a \r\n b" becomes "a\nb", "中 \n文"
// becomes "中文", and "\n\nx  " becomes "x".
QString Normalize(const QString &text)
{
    // By code point, so that surrogate pairs stay together; lone halves and characters that could
    // not be decoded (U+FFFD) separate words.
    const QList<uint> in = text.toUcs4();
    QList<char32_t> out;
    out.reserve(in.size());
    bool blank = false;  // a blank waits to be written
    bool newline = false; // a line break waits to be written
    for (const uint code : in) {
        char32_t c = code;
        // Any run of these, such as CR LF, sets one pending break, and a pending break wins over a
        // pending blank.
        if (c == u'\r' || c == u'\n' || c == u'\f' || c == 0x2028 || c == 0x2029 || c == 0x85) {
            newline = true;
            continue;
        }
        // Control characters, C1 codes, surrogate halves, the byte-order mark and U+FFFD become a
        // pending blank.
        if (IsBlank(c) || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF)
            || c == 0xFEFF || c == 0xFFFD || c > 0x10FFFF) {
            blank = true;
            continue;
        }
        if (!out.isEmpty() && (blank || newline)) {
            // Between two Chinese characters a break is layout, not a word's end.
            if (!(IsCjk(out.last()) && IsCjk(c)))
                out.append(newline ? U'\n' : U' ');
        }
        blank = newline = false;
        out.append(c);
    }
    return QString::fromUcs4(out.constData(), out.size());
}

} // namespace TextExtract
