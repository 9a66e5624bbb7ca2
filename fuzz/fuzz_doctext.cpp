// The text of attached files: what the reader program makes of a file's bytes (office packages,
// text in UTF-8 or GBK, PDF), and what the program makes of the reader's answer, which a crafted
// file may have turned into anything. The input's first byte picks how the rest is read: as one
// of the kinds of file, or as an answer stream.
#include "FuzzSupport.h"

#include "doctext/TextFrameLogic.h"
#include "doctext/textreader/TextExtractUnit.h"

#include <iterator>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Init(argc, argv);
    return 0;
}

namespace {

// The title's extension tells a text file; the others are also known by their content.
const char *const kNames[] = {"a.docx", "a.xlsx", "a.pptx", "a.odt", "a.ods", "a.odp", "a.txt", "a.csv", "a.pdf"};
constexpr int kMaxPages = 50;

class TPages : public TextExtract::TSink {
public:
    void Kind(DocText::TKind) override {}
    bool Page(int number, bool, const QString &text) override
    {
        Fuzz::Check(number > m_last && number <= kMaxPages, "pages rise, within the pages asked for");
        Fuzz::Check(!text.contains(QChar(0)), "a page holds no NUL");
        m_last = number;
        return true;
    }
    void Note(int, DocText::TNote) override {}

private:
    int m_last = 0;
};

// What the program takes from an answer, written down to compare two readings.
class TTaken : public DocText::TAnswerSink {
public:
    void Kind(DocText::TKind kind) override { text += u'K' + QString::number(int(kind)); }
    bool Page(int number, bool ocr, const QString &page) override
    {
        Fuzz::Check(number >= 1 && number <= kMaxPages, "a page taken is one asked for");
        text += u'P' + QString::number(number) + (ocr ? u'o' : u'-') + page;
        return true;
    }
    void Note(int page, DocText::TNote note) override { text += u'N' + QString::number(page) + u'.' + QString::number(int(note)); }
    void End(DocText::TEnd end, int pages) override { text += u'E' + QString::number(int(end)) + u'.' + QString::number(pages); }

    QString text;
};

void ReadAnswer(QByteArrayView bytes)
{
    TTaken whole;
    DocText::TAnswerReader reader;
    reader.Expect(&whole, kMaxPages);
    const bool ok = reader.Feed(bytes);
    Fuzz::Check(ok || !reader.Error().isEmpty(), "a refused answer says why");

    // As a pipe hands it over: pieces of 1 to 97 bytes.
    TTaken pieces;
    DocText::TAnswerReader pieceReader;
    pieceReader.Expect(&pieces, kMaxPages);
    bool fed = true;
    qsizetype at = 0;
    for (int i = 0; at < bytes.size() && fed; ++i) {
        const qsizetype n = std::min<qsizetype>(1 + (i * 37) % 97, bytes.size() - at);
        fed = pieceReader.Feed(bytes.sliced(at, n));
        at += n;
    }
    Fuzz::Check(fed == ok && pieceReader.Ended() == reader.Ended(), "taken or refused whatever its pieces");
    Fuzz::Check(pieces.text == whole.text, "the same pages whatever the pieces");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const size_t pick = data[0] % (std::size(kNames) + 1);
    if (pick == std::size(kNames)) {
        ReadAnswer(rest);
        return 0;
    }
    TPages pages;
    TextExtract::ExtractBytes(rest, QString::fromLatin1(kNames[pick]), {0, kMaxPages}, pages);
    return 0;
}
