// The program's side of the .xls reader: kxarchive-xls runs with the workbook as its standard
// input, in a process with bounded memory and time that holds nothing of the program's, and its
// frames are checked as they arrive.
#include "data/ChildProcessUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "excel/XlsFrameLogic.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

namespace Workbook {

namespace {

// Both the interval between progress calls and the longest single wait for output.
constexpr int kPaintEvery = 100; // milliseconds

TXlsReaderCommand &Command()
{
    static TXlsReaderCommand command;
    return command;
}

// The deadline's remaining time, clamped to 0 … most: with 3000 ms left and most 100 it gives 100,
// and once expired it gives 0, so no wait runs past the limit.
int Milliseconds(const QDeadlineTimer &deadline, int most)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, most));
}

} // namespace

// Hands back the command it replaces, so a caller can put it back afterwards.
TXlsReaderCommand SetXlsReaderCommand(const TXlsReaderCommand &command)
{
    return std::exchange(Command(), command);
}

QString XlsReaderProgram()
{
    return ChildProcess::HelperProgram(QStringLiteral("kxarchive-xls"), QStringLiteral(KX_XLS_READER_INSTALLED));
}

bool ReadXls(const QString &fileName, TSheet &sheet, QString *why, TProgress &progress)
{
    // Taken once as a copy, so the whole run uses one set of settings.
    const TXlsReaderCommand command = Command();
    const QString program = command.Program.isEmpty() ? XlsReaderProgram() : command.Program;
    if (program.isEmpty()) {
        *why = QStringLiteral("no .xls reader program");
        return false;
    }
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments(command.Arguments);
    reader.setStandardInputFile(fileName);
    reader.setStandardErrorFile(QProcess::nullDevice());
    ChildProcess::Limit(reader, {command.MemoryLimit, command.TimeLimit});
    // Started before the process, so the time it takes to start counts against TimeLimit too.
    const QDeadlineTimer deadline(std::chrono::seconds(command.TimeLimit));
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(Milliseconds(deadline, command.TimeLimit * 1000))) {
        *why = QStringLiteral("the .xls reader did not start: ") + reader.errorString();
        return false;
    }

    TXlsFrameReader frames;
    bool fed = true;
    bool late = false;
    QDeadlineTimer paint(kPaintEvery);
    for (;;) {
        // Buffered output is drained before the exit check, so frames written just before the
        // process ended are still fed.
        if (reader.bytesAvailable() > 0) {
            if (!(fed = frames.Feed(reader.readAll())))
                break;
        } else if (reader.state() == QProcess::NotRunning) {
            break;
        } else if (deadline.hasExpired()) {
            late = true;
            break;
        } else if (!reader.waitForReadyRead(Milliseconds(deadline, kPaintEvery))
                   && reader.state() != QProcess::NotRunning) {
            // Its output closed, or nothing came: wait for its end instead.
            reader.waitForFinished(Milliseconds(deadline, kPaintEvery));
        }
        // Called at most once per kPaintEvery, however fast the output arrives.
        if (paint.hasExpired()) {
            progress.StopPressed();
            paint.setRemainingTime(kPaintEvery);
        }
    }
    // Reached after a refused frame or the time limit; waiting without a bound settles the exit
    // status read below.
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(-1);
    }

    // Lateness and refused frames come before the exit status, and Finish runs only after a clean
    // exit with code 0, so a stream cut short by a crash is reported as a crash.
    if (late)
        *why = QStringLiteral("the .xls reader ran past its time limit");
    else if (!fed)
        *why = QStringLiteral("the .xls reader's output: ") + frames.Error();
    else if (reader.exitStatus() != QProcess::NormalExit)
        *why = QStringLiteral("the .xls reader crashed or passed a limit");
    else if (reader.exitCode() != 0)
        *why = QStringLiteral("the .xls reader refused the file");
    else if (!frames.Finish(sheet))
        *why = QStringLiteral("the .xls reader's output: ") + frames.Error();
    else
        return true;
    // Every refusal leaves an empty sheet.
    sheet = TSheet();
    return false;
}

} // namespace Workbook
