#pragma once
// What passes between the program and its reader of document text (kxarchive-text), which reads
// PDF, office files, text files and pictures with libraries that a damaged or hostile file can
// crash. The program asks for one file at a time and checks every frame of the answer as
// untrusted input before a page reaches the database.
//
// Requests (program -> reader), after "KXTXQ01\n"; integers little-endian:
//   'Q' u32 OCR time per page in ms (0: no OCR), u32 most pages, u16 length + the file's path,
//       u16 length + its name (the title the user gave it, whose extension tells plain text)
// Answers (reader -> program), after "KXTXT01\n", for each request in turn:
//   'K' u8 kind                              at most once, before the pages
//   'P' u32 page (1 …, rising), u8 1 when read by OCR, UTF-8 text (≤ kMaxPageBytes, no NUL)
//   'N' u32 page (0: the whole file), u8 note
//   'E' u8 how the reading ended, u32 number of 'P' frames           last
#include "data/ChildProcessUnit.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace DocText {

// Pages are numbered within this bound (a page's place in the index depends on it).
inline constexpr int kMaxPageNumber = (1 << 20) - 1;
inline constexpr qint64 kMaxPageBytes = 4LL * 1024 * 1024;

enum class TKind : quint8 { Unknown, Pdf, Docx, Xlsx, Pptx, Odt, Ods, Odp, Picture, Text };
enum class TEnd : quint8 { Read, Damaged, Encrypted, UnknownKind, CannotOpen };
enum class TNote : quint8 { OcrTimeout = 1, OcrMissing, PageUnreadable, PagesLeftOut, TextCut, PictureTooLarge };

QString KindText(TKind kind);
// The reason a file's text could not be read, as the index window shows it.
QString EndText(TEnd end);
QString NoteText(int page, TNote note, int ocrSeconds);

struct TRequest {
    QString path;
    QString name;
    int ocrMilliseconds = 0;
    int maxPages = kMaxPageNumber;
};

// The program's side: the request's bytes.
QByteArray RequestMagic();
QByteArray RequestFrame(const TRequest &request);

// The reader's side: requests as they arrive on its input.
class TRequestReader {
public:
    TRequestReader();
    // False when the input breaks the layout; each whole request goes to take.
    bool Feed(QByteArrayView bytes, const std::function<void(const TRequest &)> &take);

private:
    ChildProcess::TFrameSplitter m_frames;
};

// The reader's side: the answer to one request.
class TAnswerWriter {
public:
    explicit TAnswerWriter(QByteArray &out) : m_out(out) {}
    static QByteArray Magic();
    void Kind(TKind kind);
    // Text longer than kMaxPageBytes is cut (at a character).
    void Page(int number, bool ocr, const QString &text);
    void Note(int page, TNote note);
    void End(TEnd end);

private:
    QByteArray &m_out;
    quint32 m_pages = 0;
};

// The program's side: what the answers hold, handed on as they are checked.
class TAnswerSink {
public:
    virtual ~TAnswerSink() = default;
    virtual void Kind(TKind kind) = 0;
    // False stops the reading (nothing more is wanted).
    virtual bool Page(int number, bool ocr, const QString &text) = 0;
    virtual void Note(int page, TNote note) = 0;
    virtual void End(TEnd end, int pages) = 0;
};

class TAnswerReader {
public:
    TAnswerReader();
    // A new request was sent: its answer comes next, with pages up to maxPages.
    void Expect(TAnswerSink *sink, int maxPages);
    // False from the first byte that breaks the layout or a bound, or when the sink wants no more.
    bool Feed(QByteArrayView bytes);
    // The answer to the request ended with its end frame.
    bool Ended() const { return m_state == TState::Idle; }
    bool Stopped() const { return m_stopped; }
    // Why the answer was refused, for the developer.
    const QString &Error() const { return m_frames.Error(); }

private:
    bool frame(char tag, QByteArrayView payload);
    bool fail(const QString &why) { return m_frames.Fail(why); }

    enum class TState { Idle, Head, Pages };
    ChildProcess::TFrameSplitter m_frames;
    TState m_state = TState::Idle;
    TAnswerSink *m_sink = nullptr;
    int m_maxPages = 0;
    int m_lastPage = 0;
    int m_pages = 0;
    bool m_stopped = false;
};

} // namespace DocText
