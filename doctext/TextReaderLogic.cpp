/*
 * Runs the text reader as a child process and turns one request at a time into a TReadOutcome.
 * TTextReader starts the process on the first Read that finds none running, writes the request
 * magic once and pairs the process with a fresh TAnswerReader. Each Read announces its request
 * with Expect, sends the frame, then polls the output and feeds it to the answer reader. The
 * answer reader passes checked results to a TOutcomeSink, which fills the outcome and forwards
 * pages to the caller. A complete answer leaves the process running for the next file; every other
 * ending kills it.
 */
#include "doctext/TextReaderLogic.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace DocText {

namespace {

constexpr int kWaitStep = 100; // milliseconds between looks at stop()

TReaderCommand &Command()
{
    // One command for the whole program, created on first use; start copies it, so a replacement
    // takes effect at the next start.
    static TReaderCommand command;
    return command;
}

// What one answer holds, the pages passed on as they come.
class TOutcomeSink final : public TAnswerSink {
public:
    // Holds references to the caller's outcome and page callback, both of which live in Read's
    // frame for as long as the sink is used.
    TOutcomeSink(TReadOutcome &outcome, const std::function<bool(int, bool, const QString &)> &page)
        : m_outcome(outcome), m_page(page)
    {
    }
    void Kind(TKind kind) override { m_outcome.kind = kind; }
    bool Page(int number, bool ocr, const QString &text) override
    {
        ++m_outcome.pages;
        // With no page callback every page is accepted; otherwise its answer decides whether
        // reading goes on. Either way the page is counted first.
        return !m_page || m_page(number, ocr, text);
    }
    void Note(int page, TNote note) override { m_outcome.notes << qMakePair(page, note); }
    // The count passed here is ignored: Page already counted each page, and TAnswerReader calls
    // End only when its own count matches the end frame.
    void End(TEnd end, int) override { m_outcome.end = end; }

private:
    TReadOutcome &m_outcome;
    const std::function<bool(int, bool, const QString &)> &m_page;
};

} // namespace

// Returns the old command so the caller can put it back afterwards.
TReaderCommand SetReaderCommand(const TReaderCommand &command) { return std::exchange(Command(), command); }

QString ReaderProgram()
{
    return ChildProcess::HelperProgram(QStringLiteral("kxarchive-text"), QStringLiteral(KX_TEXT_READER_INSTALLED));
}

bool TReadOutcome::Unreadable() const
{
    // Under Read the file is unreadable only when the reader reported a failing end; NoReader and
    // Stopped are not the file's fault and give false.
    switch (status) {
    case TStatus::Read:
        return end != TEnd::Read;
    case TStatus::Crashed:
    case TStatus::Stalled:
    case TStatus::Malformed:
        return true;
    case TStatus::NoReader:
    case TStatus::Stopped:
        break;
    }
    return false;
}

QString TReadOutcome::Reason() const
{
    switch (status) {
    case TStatus::Read:
        return EndText(end);
    case TStatus::Crashed:
        return QStringLiteral("读取文件的程序异常结束,文件可能已损坏");
    case TStatus::Stalled:
        return QStringLiteral("读取文件超时");
    case TStatus::Malformed:
        return QStringLiteral("读取文件的程序输出错误,文件可能已损坏");
    case TStatus::NoReader:
        return NoReaderText();
    case TStatus::Stopped:
        break;
    }
    return {};
}

QString NoReaderText() { return QStringLiteral("没有找到读取文件文字的程序kxarchive-text"); }

QStringList TReadOutcome::NoteLines(int ocrSeconds) const
{
    QStringList lines;
    for (const auto &[page, note] : notes)
        lines << NoteText(page, note, ocrSeconds);
    return lines;
}

TTextReader::TTextReader() = default;

TTextReader::~TTextReader() { End(); }

bool TTextReader::start(QString *why)
{
    const TReaderCommand command = Command();
    // An empty Program falls back to the installed reader; when that is missing too, the start
    // fails with a reason for the developer.
    const QString program = command.Program.isEmpty() ? ReaderProgram() : command.Program;
    if (program.isEmpty()) {
        *why = QStringLiteral("no text reader program");
        return false;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(command.Arguments);
    // Standard error is discarded; only standard output carries frames.
    process->setStandardErrorFile(QProcess::nullDevice());
    // One thread of OCR: the reader works beside the person, not in their way.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // OMP_THREAD_LIMIT=1 caps OpenMP at one thread.
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    ChildProcess::Limit(*process, {command.MemoryLimit, 0, true});
    process->start(QIODevice::ReadWrite);
    // Waits up to ten seconds for the start. On failure the local unique_ptr destroys the process
    // object, and m_process stays empty.
    if (!process->waitForStarted(10000)) {
        *why = QStringLiteral("the text reader did not start: ") + process->errorString();
        return false;
    }
    // The magic is written once per process, and a new TAnswerReader comes with it, so each new
    // process's answers are read from their start.
    process->write(RequestMagic());
    m_process = std::move(process);
    m_answers = std::make_unique<TAnswerReader>();
    return true;
}

void TTextReader::End()
{
    if (!m_process)
        return;
    // The process is killed rather than asked to quit. After up to five seconds of waiting, the
    // process and its answer reader are dropped so the next Read starts over.
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
    m_answers.reset();
}

TReadOutcome TTextReader::Read(const TRequest &request, const std::function<bool(int, bool, const QString &)> &page,
                               const std::function<bool()> &stop)
{
    using TStatus = TReadOutcome::TStatus;
    TReadOutcome outcome;
    // A reader is started only when none runs; a failed start is reported as NoReader, with the
    // reason in why.
    if (!m_process && !start(&outcome.why)) {
        outcome.status = TStatus::NoReader;
        return outcome;
    }
    TOutcomeSink sink(outcome, page);
    m_answers->Expect(&sink, request.maxPages);
    m_process->write(RequestFrame(request));
    // The silence allowed between outputs is the OCR time plus StallSeconds, e.g. 30000 ms of OCR
    // and 60 s give 90000 ms. It restarts whenever bytes arrive, so a long file that keeps writing
    // never counts as stalled.
    const int quietMs = request.ocrMilliseconds + Command().StallSeconds * 1000;
    QDeadlineTimer quiet(quietMs);
    for (;;) {
        // Output is drained before the process state is checked, so frames written just before the
        // reader exited are still fed.
        if (m_process->bytesAvailable() > 0) {
            const bool fed = m_answers->Feed(m_process->readAll());
            quiet.setRemainingTime(quietMs);
            if (!fed) {
                // A false from Feed means either that the sink wanted no more pages or that the
                // bytes broke the layout.
                outcome.status = m_answers->Stopped() ? TStatus::Stopped : TStatus::Malformed;
                outcome.why = m_answers->Error();
                break;
            }
            // Only a complete answer returns here, keeping the process for the next request.
            if (m_answers->Ended())
                return outcome;
            continue;
        }
        if (m_process->state() == QProcess::NotRunning) {
            outcome.status = TStatus::Crashed;
            break;
        }
        if (quiet.hasExpired()) {
            outcome.status = TStatus::Stalled;
            break;
        }
        if (stop && stop()) {
            outcome.status = TStatus::Stopped;
            break;
        }
        // Waits at most kWaitStep ms, so stop is asked about ten times a second while the reader
        // is quiet.
        m_process->waitForReadyRead(kWaitStep);
    }
    // The reader is in the middle of something, or broken: the next file gets a new one.
    End();
    return outcome;
}

} // namespace DocText
