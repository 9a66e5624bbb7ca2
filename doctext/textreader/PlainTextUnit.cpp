// Text files (.txt, .csv) in UTF-8 (with or without its mark), UTF-16 with its mark, or GBK;
// pages of kLinesPerPage lines, or as form feeds divide them.
#include "doctext/textreader/TextReaderPrivate.h"

#include <QStringDecoder>

namespace TextExtract::Detail {

using DocText::TEnd;

namespace {

constexpr int kLinesPerPage = 60;
// A text file's bytes read at most (a log of years is not an archive's document).
constexpr qint64 kMaxTextBytes = 32LL * 1024 * 1024;

QStringDecoder DecoderFor(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringDecoder::Utf8);
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError())
        return QStringDecoder(QStringDecoder::Utf8);
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? std::move(gbk) : QStringDecoder(QStringDecoder::Latin1);
}

// Text, not the bytes of a program or a picture: no NUL outside UTF-16.
bool LooksLikeText(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || !bytes.left(64 * 1024).contains('\0');
}

} // namespace

TEnd ReadPlainText(const TSource &source, TPages &pages)
{
    std::unique_ptr<QIODevice> device = source.Open();
    if (!device)
        return TEnd::CannotOpen;
    const QByteArray bytes = device->read(kMaxTextBytes);
    const bool cut = !device->atEnd();
    if (!LooksLikeText(bytes))
        return TEnd::UnknownKind;
    QStringDecoder decoder = DecoderFor(bytes);
    const QString text = decoder.decode(bytes);
    int number = 1;
    int lines = 0;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const bool end = at == text.size();
        const QChar c = end ? QChar() : text.at(at);
        if (!end && c != u'\n' && c != u'\f')
            continue;
        if (c == u'\n')
            ++lines;
        if (end || c == u'\f' || lines == kLinesPerPage) {
            if (!pages.Add(number, false, text.mid(start, at - start)))
                return TEnd::Read;
            ++number;
            lines = 0;
            start = at + 1;
        }
    }
    if (cut)
        pages.Note(number - 1, DocText::TNote::TextCut);
    return TEnd::Read;
}

} // namespace TextExtract::Detail
