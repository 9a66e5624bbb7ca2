#pragma once
// The program's side of the reader of document text: kxarchive-text runs in a process of its own,
// under a memory limit, at a lower priority, with nothing of the program's open in it, and serves
// one file after another; every frame it writes is checked as it arrives (TextFrameLogic). A
// reader that crashes, passes its limit, stops answering or writes anything malformed is ended
// and the file counts as unreadable; the next file gets a new reader.
#include "doctext/TextFrameLogic.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

namespace DocText {

// Who reads the text of files, and under which limits.
struct TReaderCommand {
    QString Program; // empty: the reader installed with the program (ReaderProgram)
    QStringList Arguments;
    qint64 MemoryLimit = 2048LL * 1024 * 1024; // the reader's address space, in bytes
    // A reader that writes nothing for this long beyond the OCR time of a page is stuck.
    int StallSeconds = 60;
};
// Tests and benchmarks point it at the reader of their build, or at one that misbehaves; returns
// the command it replaces. No setting or environment variable makes the program start another
// program.
TReaderCommand SetReaderCommand(const TReaderCommand &command);
// The reader installed with the program: beside it, or in ../libexec/kxarchive/; empty when
// neither is there.
QString ReaderProgram();

// "没有找到读取文件文字的程序kxarchive-text"
QString NoReaderText();

// How the reading of one file ended.
struct TReadOutcome {
    enum class TStatus {
        Read,      // the reader read the file (end tells whether it could)
        Crashed,   // the reader ended without finishing (a crash, or its memory limit)
        Stalled,   // the reader wrote nothing for too long
        Malformed, // the reader wrote what the layout forbids
        NoReader,  // no reader program could be started
        Stopped,   // the caller wanted no more
    };
    TStatus status = TStatus::Read;
    TEnd end = TEnd::Read;
    TKind kind = TKind::Unknown;
    int pages = 0;
    QList<QPair<int, TNote>> notes;
    QString why; // for the developer: what the reader did wrong

    // The file could not be read, for a reason of its own (not the reader's absence or a stop).
    bool Unreadable() const;
    // Why the file could not be read, as the person is told.
    QString Reason() const;
    // What was left out of a file that was read, one line each.
    QStringList NoteLines(int ocrSeconds) const;
};

class TTextReader {
public:
    TTextReader();
    ~TTextReader();
    TTextReader(const TTextReader &) = delete;
    TTextReader &operator=(const TTextReader &) = delete;

    // Reads the file at path (name: the title the user gave it) through the reader; each page
    // goes to page(number, byOcr, text) as it arrives, false from it ends the reading. stop() is
    // asked every few tenths of a second; true ends the reading at once.
    TReadOutcome Read(const TRequest &request, const std::function<bool(int, bool, const QString &)> &page,
                      const std::function<bool()> &stop = {});
    // Ends the reader process, if one runs.
    void End();

private:
    bool start(QString *why);

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<TAnswerReader> m_answers;
};

} // namespace DocText
