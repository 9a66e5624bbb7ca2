/*
 * Encodes and checks the frames that pass between the program and the text reader process.
 * Requests go out through RequestFrame and are parsed by TRequestReader; answers are written by
 * TAnswerWriter and checked by TAnswerReader before they reach a TAnswerSink. Both readers hand
 * raw bytes to a ChildProcess::TFrameSplitter, built with the stream's magic and a payload bound
 * for each tag, and get back one tagged payload at a time. TAnswerReader must be told through
 * Expect before each request. It then moves from Head to Pages and back to Idle as the kind, page,
 * note and end frames arrive, refusing a kind frame after a page and any frame while Idle.
 */
#include "doctext/TextFrameLogic.h"

#include <QStringDecoder>
#include <QtEndian>

namespace DocText {

namespace {

constexpr QByteArrayView kRequestMagic("KXTXQ01\n");
constexpr QByteArrayView kAnswerMagic("KXTXT01\n");
constexpr qint64 kMaxPathBytes = 65535;

// Appends value as sizeof(T) little-endian bytes; for example Put<quint16>(out, 0x0102) appends
// 0x02, then 0x01.
template <typename T> void Put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Reads a little-endian T at offset at with no bounds check, so every caller checks the payload's
// length before reading.
template <typename T> T Get(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<T>(bytes.data() + at); }

// A length-prefixed UTF-8 text at at; false when it runs past the payload.
bool GetText(QByteArrayView p, qsizetype *at, QString *text)
{
    // Two bytes of length must remain before the prefix is read; *at is left unchanged on this
    // failure.
    if (p.size() - *at < 2)
        return false;
    const int length = Get<quint16>(p, *at);
    *at += 2;
    // A length of 10 with only 6 bytes left fails here, so a short or lying prefix never reads
    // past the payload.
    if (p.size() - *at < length)
        return false;
    *text = QString::fromUtf8(p.sliced(*at, length));
    *at += length;
    return true;
}

void PutText(QByteArray &out, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Caps the text at 65535 bytes so its length fits the u16 prefix; the 'Q' payload bound in
    // TRequestReader rests on the same cap.
    bytes.truncate(qMin<qsizetype>(bytes.size(), kMaxPathBytes));
    Put<quint16>(out, quint16(bytes.size()));
    out.append(bytes);
}

// Well-formed UTF-8 without NUL; text receives it.
bool DecodeText(QByteArrayView bytes, QString *text)
{
    // A NUL anywhere is refused before decoding, so no page text handed to the sink holds one.
    if (bytes.contains('\0'))
        return false;
    // The whole view is decoded in one call; hasError afterwards reports whether any invalid
    // sequence was met.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = utf8(bytes);
    return !utf8.hasError();
}

// Only codes from OcrTimeout to PictureTooLarge pass; 0 and anything beyond the last note are
// refused.
bool KnownNote(quint8 code) { return code >= quint8(TNote::OcrTimeout) && code <= quint8(TNote::PictureTooLarge); }

} // namespace

QString KindText(TKind kind)
{
    // Unknown and any code outside the enum reach the unrecognised-file text after the switch.
    switch (kind) {
    case TKind::Pdf:
        return QStringLiteral("PDF文件");
    case TKind::Docx:
        return QStringLiteral("Word文档");
    case TKind::Xlsx:
        return QStringLiteral("Excel工作簿");
    case TKind::Pptx:
        return QStringLiteral("PowerPoint演示文稿");
    case TKind::Odt:
        return QStringLiteral("ODF文本文档");
    case TKind::Ods:
        return QStringLiteral("ODF电子表格");
    case TKind::Odp:
        return QStringLiteral("ODF演示文稿");
    case TKind::Picture:
        return QStringLiteral("图片");
    case TKind::Text:
        return QStringLiteral("文本文件");
    case TKind::Unknown:
        break;
    }
    return QStringLiteral("不能识别的文件");
}

QString EndText(TEnd end)
{
    // Read gives an empty string, as there is no failure to show; CannotOpen and any value outside
    // the enum share the last text.
    switch (end) {
    case TEnd::Read:
        return {};
    case TEnd::Damaged:
        return QStringLiteral("文件已损坏,不能读取");
    case TEnd::Encrypted:
        return QStringLiteral("文件有密码保护,不能读取");
    case TEnd::UnknownKind:
        return QStringLiteral("不能识别的文件类型");
    case TEnd::CannotOpen:
        break;
    }
    return QStringLiteral("文件不能打开");
}

QString NoteText(int page, TNote note, int ocrSeconds)
{
    // Every note but OcrMissing begins with this page prefix, e.g. page 3 gives "第 3 页";
    // OcrMissing concerns the whole file and leaves it out.
    const QString at = QStringLiteral("第 ") + QString::number(page) + QStringLiteral(" 页");
    switch (note) {
    case TNote::OcrTimeout:
        return at + QStringLiteral("的文字识别超过 ") + QString::number(ocrSeconds) + QStringLiteral(" 秒,已放弃");
    case TNote::OcrMissing:
        return QStringLiteral("没有文字识别的数据,扫描的页和图片没有识别");
    case TNote::PageUnreadable:
        return at + QStringLiteral("不能读取");
    case TNote::PagesLeftOut:
        return at + QStringLiteral("和以后的页没有读取");
    case TNote::TextCut:
        return at + QStringLiteral("的文字太多,只保存了前面的部分");
    case TNote::PictureTooLarge:
        return at + QStringLiteral("的图片太大,没有识别");
    }
    // Reached only for a value outside TNote, which gets the bare page prefix.
    return at;
}

QByteArray RequestMagic() { return kRequestMagic.toByteArray(); }

QByteArray RequestFrame(const TRequest &request)
{
    QByteArray payload;
    // A negative OCR time is sent as 0, and maxPages is clamped to 0 … kMaxPageNumber, so neither
    // u32 carries a wrapped negative. The fields go in the order TRequestReader reads them: two
    // u32, then path, then name.
    Put<quint32>(payload, quint32(qMax(request.ocrMilliseconds, 0)));
    Put<quint32>(payload, quint32(qBound(0, request.maxPages, kMaxPageNumber)));
    PutText(payload, request.path);
    PutText(payload, request.name);
    QByteArray frame;
    ChildProcess::AppendFrame(frame, 'Q', payload);
    return frame;
}

// The 'Q' payload holds two u32 and two length-prefixed texts of at most 65535 bytes each: 8 + 2 *
// (2 + 65535) = 131082 bytes. Every other tag gets -1.
TRequestReader::TRequestReader()
    : m_frames(kRequestMagic, [](char tag) -> qint64 { return tag == 'Q' ? 8 + 2 * (2 + kMaxPathBytes) : -1; })
{
}

bool TRequestReader::Feed(QByteArrayView bytes, const std::function<void(const TRequest &)> &take)
{
    return m_frames.Feed(bytes, [&](char, QByteArrayView p) {
        TRequest request;
        // The texts start after the two u32 fields at offsets 0 and 4.
        qsizetype at = 8;
        // A short payload, a text running past the end or bytes left over after the name all fail
        // the stream through m_frames.Fail.
        if (p.size() < 8 || !GetText(p, &at, &request.path) || !GetText(p, &at, &request.name) || at != p.size())
            return m_frames.Fail(QStringLiteral("bad request"));
        // Values above INT_MAX or kMaxPageNumber are clamped rather than refused, in the same way
        // RequestFrame clamps them.
        request.ocrMilliseconds = int(qMin<quint32>(Get<quint32>(p, 0), quint32(INT_MAX)));
        request.maxPages = int(qMin<quint32>(Get<quint32>(p, 4), quint32(kMaxPageNumber)));
        take(request);
        return true;
    });
}

QByteArray TAnswerWriter::Magic() { return kAnswerMagic.toByteArray(); }

void TAnswerWriter::Kind(TKind kind)
{
    const char code = char(kind);
    ChildProcess::AppendFrame(m_out, 'K', QByteArrayView(&code, 1));
}

void TAnswerWriter::Page(int number, bool ocr, const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    // NUL becomes a space so the page passes DecodeText on the program's side, which refuses NUL.
    utf8.replace('\0', ' ');
    if (utf8.size() > kMaxPageBytes) {
        // Cut before a continuation byte's character.
        qsizetype cut = kMaxPageBytes;
        // Steps back from the first byte past the limit over continuation bytes (10xxxxxx) to a
        // lead byte and cuts before it. Example: a three-byte character in bytes kMaxPageBytes-1
        // to kMaxPageBytes+1 makes cut step back once, leaving 4194303 bytes.
        while (cut > 0 && (quint8(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    QByteArray payload;
    Put<quint32>(payload, quint32(number));
    Put<quint8>(payload, ocr ? 1 : 0);
    payload.append(utf8);
    ChildProcess::AppendFrame(m_out, 'P', payload);
    // Counts pages since the last End; End writes this count and TAnswerReader compares it with
    // the pages it accepted.
    ++m_pages;
}

void TAnswerWriter::Note(int page, TNote note)
{
    QByteArray payload;
    Put<quint32>(payload, quint32(page));
    Put<quint8>(payload, quint8(note));
    ChildProcess::AppendFrame(m_out, 'N', payload);
}

void TAnswerWriter::End(TEnd end)
{
    QByteArray payload;
    Put<quint8>(payload, quint8(end));
    Put<quint32>(payload, m_pages);
    ChildProcess::AppendFrame(m_out, 'E', payload);
    // Reset so the answer to the next request counts from zero.
    m_pages = 0;
}

TAnswerReader::TAnswerReader()
    : m_frames(kAnswerMagic, [](char tag) -> qint64 {
          switch (tag) {
          case 'K':
              return 1;
          case 'P':
              return 5 + kMaxPageBytes;
          case 'N':
          case 'E':
              return 5;
          default:
              return -1;
          }
      })
{
}

void TAnswerReader::Expect(TAnswerSink *sink, int maxPages)
{
    m_sink = sink;
    // Each request must be announced here before its frames arrive: this resets the order checks
    // and moves the state out of Idle, where every frame is refused.
    m_maxPages = qBound(0, maxPages, kMaxPageNumber);
    m_state = TState::Head;
    m_lastPage = 0;
    m_pages = 0;
    m_stopped = false;
}

bool TAnswerReader::Feed(QByteArrayView bytes)
{
    // The splitter may accept every frame while the sink has asked to stop; the trailing check
    // turns that into false, and Stopped() tells the two cases apart.
    return m_frames.Feed(bytes, [this](char tag, QByteArrayView payload) { return frame(tag, payload); })
           && !m_stopped;
}

bool TAnswerReader::frame(char tag, QByteArrayView p)
{
    if (m_state == TState::Idle)
        return fail(QStringLiteral("an answer nobody asked for"));
    switch (tag) {
    case 'K': {
        // The kind is allowed only before any page, and its code must lie from Unknown to Text.
        if (m_state != TState::Head || p.size() != 1 || quint8(p.at(0)) > quint8(TKind::Text))
            return fail(QStringLiteral("misplaced or bad kind frame"));
        m_sink->Kind(TKind(quint8(p.at(0))));
        m_state = TState::Pages;
        return true;
    }
    case 'P': {
        if (p.size() < 5)
            return fail(QStringLiteral("short page frame"));
        const quint32 number = Get<quint32>(p, 0);
        const quint8 ocr = quint8(p.at(4));
        // Pages must rise strictly and stay within 1 … m_maxPages, though gaps are allowed. With
        // maxPages 3, pages 1 and then 3 pass, but a following 2 or 4 fails.
        if (number == 0 || int(number) <= m_lastPage || number > quint32(m_maxPages) || ocr > 1)
            return fail(QStringLiteral("page number out of order or bounds"));
        QString text;
        if (!DecodeText(p.sliced(5), &text))
            return fail(QStringLiteral("page text not well-formed UTF-8"));
        // A page also ends the Head state, so a kind frame after it is refused.
        m_state = TState::Pages;
        m_lastPage = int(number);
        ++m_pages;
        // A false from the sink is not an error: the frame counts as accepted, and Feed reports
        // false through m_stopped.
        if (!m_sink->Page(int(number), ocr == 1, text))
            m_stopped = true;
        return true;
    }
    case 'N': {
        if (p.size() != 5)
            return fail(QStringLiteral("bad note frame"));
        const quint32 page = Get<quint32>(p, 0);
        const quint8 note = quint8(p.at(4));
        // Page 0 names the whole file, and the bound allows one page beyond kMaxPageNumber.
        if (page > quint32(kMaxPageNumber) + 1 || !KnownNote(note))
            return fail(QStringLiteral("bad note frame"));
        m_sink->Note(int(page), TNote(note));
        return true;
    }
    default: { // 'E'
        if (p.size() != 5)
            return fail(QStringLiteral("bad end frame"));
        const quint8 end = quint8(p.at(0));
        // The end code must be a TEnd value and the count must equal the pages accepted here, so a
        // reader that drops or adds 'P' frames is refused.
        if (end > quint8(TEnd::CannotOpen) || Get<quint32>(p, 1) != quint32(m_pages))
            return fail(QStringLiteral("bad end frame or wrong page count"));
        // Back to Idle: Ended() is now true, and any further frame fails until Expect is called
        // again.
        m_state = TState::Idle;
        m_sink->End(TEnd(end), m_pages);
        return true;
    }
    }
}

} // namespace DocText
