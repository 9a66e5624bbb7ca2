// The program's side of the .xls reader: kxarchive-xls runs with the workbook as its standard
// input, in a process with bounded memory and time that holds nothing of the program's, and its
// frames are checked as they arrive.
#include "excel/WorkbookReaderUnit.h"
#include "excel/XlsFrameLogic.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Workbook {

namespace {

constexpr int kPaintEvery = 100; // milliseconds

TXlsReaderCommand &Command()
{
    static TXlsReaderCommand command;
    return command;
}

// Runs in the reader's process before it becomes the reader: async-signal-safe calls only.
void LimitReader(rlim_t memory, rlim_t seconds)
{
    const rlimit space{memory, memory};
    setrlimit(RLIMIT_AS, &space);
    // The clock limit is kept by the program; this one ends a reader that spins by itself.
    const rlimit cpu{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);  // no core file of a crash
    setrlimit(RLIMIT_FSIZE, &none); // no file written
    // Nothing the program holds open, the database among it, reaches the reader.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        const int last = int(std::min<rlim_t>(files.rlim_cur, 65536));
        for (int fd = 3; fd < last; ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // The reader goes when the program goes.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
}

int Milliseconds(const QDeadlineTimer &deadline, int most)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, most));
}

} // namespace

TXlsReaderCommand SetXlsReaderCommand(const TXlsReaderCommand &command)
{
    return std::exchange(Command(), command);
}

QString XlsReaderProgram()
{
    // A program path relative to the working folder is never run.
    if (!QCoreApplication::instance())
        return {};
    const QDir folder(QCoreApplication::applicationDirPath());
    for (const QString &name : {QStringLiteral("kxarchive-xls"), QStringLiteral(KX_XLS_READER_INSTALLED)}) {
        const QFileInfo program(QDir::cleanPath(folder.filePath(name)));
        if (program.isAbsolute() && program.isFile() && program.isExecutable())
            return program.filePath();
    }
    return {};
}

bool ReadXls(const QString &fileName, TSheet &sheet, QString *why, TProgress &progress)
{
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
    const rlim_t memory = rlim_t(command.MemoryLimit);
    const rlim_t seconds = rlim_t(command.TimeLimit);
    reader.setChildProcessModifier([memory, seconds] { LimitReader(memory, seconds); });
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
        if (paint.hasExpired()) {
            progress.StopPressed();
            paint.setRemainingTime(kPaintEvery);
        }
    }
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(-1);
    }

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
    sheet = TSheet();
    return false;
}

} // namespace Workbook
