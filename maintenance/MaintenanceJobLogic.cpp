/*
 * Takes an exclusive, non-blocking flock on a lock file in the program folder and writes the job's
 * name into it, so a refused caller can read who holds it. The descriptor stays open for the
 * object's life; the destructor empties the file and closes it, which lets the lock go. Running
 * probes the lock the same way and drops it at once. The quiet hooks run only around a lock this
 * program holds, and g_runningHere mirrors that hold.
 */
#include "maintenance/MaintenanceJobLogic.h"

#include "data/SessionUnit.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString g_runningHere;
std::function<void()> g_quietBegin;
std::function<void()> g_quietEnd;

QString lockFile() { return QDir(AppPath).filePath(QStringLiteral(".kxmaintenance.lock")); }

// Not handed to the programs this one starts: a child would hold the lock on.
int openLock() { return ::open(QFile::encodeName(lockFile()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

// The name the holder wrote; it may not have written it yet.
QString holderOf(int fd)
{
    QByteArray text(1024, '\0');
    // pread at offset 0 leaves the file position alone; a failed or empty read (got -1 or 0) gives
    // an empty name and so the generic text.
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    const QString name = QString::fromUtf8(text.left(got > 0 ? qsizetype(got) : 0)).trimmed();
    return name.isEmpty() ? QStringLiteral("其它的数据维护操作") : name;
}

} // namespace

TMaintenanceJob::TMaintenanceJob(const QString &name)
{
    const int fd = openLock();
    if (fd < 0) {
        m_refusal = QStringLiteral("不能建立文件:") + lockFile();
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_refusal = RefusalFor(holderOf(fd));
        ::close(fd);
        return;
    }
    const QByteArray text = name.toUtf8();
    // Truncated first: a shorter name would otherwise keep the tail of an earlier holder's longer
    // one.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != ssize_t(text.size())) {
        m_refusal = QStringLiteral("不能写文件:") + lockFile();
        ::close(fd);
        return;
    }
    m_fd = fd;
    g_runningHere = name;
    if (g_quietBegin)
        g_quietBegin();
}

TMaintenanceJob::~TMaintenanceJob()
{
    if (m_fd < 0)
        return;
    if (g_quietEnd)
        g_quietEnd();
    g_runningHere.clear();
    ::ftruncate(m_fd, 0);
    ::close(m_fd);
}

QString TMaintenanceJob::Running()
{
    const int fd = openLock();
    if (fd < 0)
        return {};
    QString running;
    // A free lock is taken here only to test it, and the close below lets it go again.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        running = holderOf(fd);
    ::close(fd);
    return running;
}

QString TMaintenanceJob::RunningHere() { return g_runningHere; }

void TMaintenanceJob::SetQuietHooks(std::function<void()> begin, std::function<void()> end)
{
    g_quietBegin = std::move(begin);
    g_quietEnd = std::move(end);
}

QString TMaintenanceJob::RefusalFor(const QString &running)
{
    return QStringLiteral("正在进行") + running + QStringLiteral(",请等它完成后再操作");
}
