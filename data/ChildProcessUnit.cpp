/*
 * Starts helper programs under limits and reads the framed stream they write back. Limit installs
 * a modifier that runs TakeLimits in the child after fork and before exec. HelperProgram resolves
 * a helper against the application folder. AppendFrame writes one tag, length and payload frame.
 * TFrameSplitter takes the stream in pieces: it checks the magic once, then hands each complete
 * frame to a callback and keeps an incomplete tail in m_pending until more bytes come. After the
 * first failure it refuses all further input and keeps the first reason.
 */
#include "data/ChildProcessUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ChildProcess {

namespace {

// One tag byte plus the four bytes of the little-endian length.
constexpr qsizetype kFrameHeader = 5;

// Runs in the helper's process before it becomes the helper: async-signal-safe calls only.
void TakeLimits(rlim_t memory, rlim_t seconds, bool background)
{
    // Soft and hard limits are equal, so the helper cannot raise its own limit.
    const rlimit space{memory, memory};
    setrlimit(RLIMIT_AS, &space);
    if (seconds > 0) {
        // A clock limit is kept by the program; this one ends a helper that spins by itself.
        const rlimit cpu{seconds, seconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);  // no core file of a crash
    setrlimit(RLIMIT_FSIZE, &none); // no file written
    if (background)
        setpriority(PRIO_PROCESS, 0, 10);
    // Descriptors 0 to 2 stay open for the pipes, and every one from 3 up is marked close-on-exec.
    // If close_range fails, fcntl marks each descriptor up to the soft open-file limit, capped at
    // 65536.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        const int last = int(std::min<rlim_t>(files.rlim_cur, 65536));
        for (int fd = 3; fd < last; ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // The child gets SIGKILL when its parent ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
}

} // namespace

void Limit(QProcess &process, const TLimits &limits)
{
    const rlim_t memory = rlim_t(limits.memory);
    // A negative cpuSeconds becomes 0, which sets no processor limit. The values are captured by
    // copy because the lambda runs in the forked child.
    const rlim_t seconds = rlim_t(std::max(limits.cpuSeconds, 0));
    const bool background = limits.background;
    process.setChildProcessModifier([memory, seconds, background] { TakeLimits(memory, seconds, background); });
}

QString HelperProgram(const QString &name, const QString &installed)
{
    // A program path relative to the working folder is never run.
    if (!QCoreApplication::instance())
        return {};
    const QDir folder(QCoreApplication::applicationDirPath());
    // name is tried before installed; the first one that is an executable file wins.
    for (const QString &candidate : {name, installed}) {
        const QFileInfo program(QDir::cleanPath(folder.filePath(candidate)));
        if (program.isAbsolute() && program.isFile() && program.isExecutable())
            return program.filePath();
    }
    return {};
}

void AppendFrame(QByteArray &out, char tag, QByteArrayView payload)
{
    out.append(tag);
    char length[4];
    // For example, a 3-byte payload appends 8 bytes: the tag, then 03 00 00 00, then the payload.
    qToLittleEndian<quint32>(quint32(payload.size()), length);
    out.append(length, 4);
    out.append(payload.data(), payload.size());
}

TFrameSplitter::TFrameSplitter(QByteArrayView magic, std::function<qint64(char)> maxPayload)
    : m_magic(magic.toByteArray()), m_maxPayload(std::move(maxPayload))
{
}

// Only the first reason is kept. It always returns false, so a frame callback can return its
// result directly.
bool TFrameSplitter::Fail(const QString &why)
{
    if (!m_broken)
        m_error = why;
    m_broken = true;
    return false;
}

bool TFrameSplitter::Feed(QByteArrayView bytes, const std::function<bool(char, QByteArrayView)> &frame)
{
    if (m_broken)
        return false;
    if (m_pending.isEmpty()) {
        // When nothing is pending, frames are read straight from bytes and only the unread tail is
        // copied.
        const qsizetype used = frames(bytes, frame);
        if (!m_broken)
            m_pending = bytes.sliced(used).toByteArray();
    } else {
        m_pending.append(bytes.data(), bytes.size());
        // The frames are read from a copy: frame() may feed nothing back, but m_pending changes.
        const QByteArray pending = m_pending;
        const qsizetype used = frames(pending, frame);
        if (!m_broken)
            m_pending.remove(0, used);
    }
    if (m_broken)
        m_pending.clear();
    return !m_broken;
}

// Returns how many bytes were consumed; a partial magic or frame is left for the next Feed.
qsizetype TFrameSplitter::frames(QByteArrayView bytes, const std::function<bool(char, QByteArrayView)> &frame)
{
    qsizetype pos = 0;
    if (!m_magicRead) {
        const qsizetype n = std::min(bytes.size(), m_magic.size());
        // Only the bytes that have arrived are compared, so a wrong first byte fails at once and a
        // partial magic waits.
        if (bytes.first(n) != QByteArrayView(m_magic).first(n)) {
            Fail(QStringLiteral("no frame stream"));
            return 0;
        }
        if (n < m_magic.size())
            return 0;
        pos = m_magic.size();
        m_magicRead = true;
    }
    while (pos < bytes.size() && !m_broken) {
        const char tag = bytes.at(pos);
        // The tag is checked before its header is complete, so an unknown tag fails as soon as its
        // byte arrives.
        const qint64 limit = m_maxPayload(tag);
        if (limit < 0) {
            Fail(QStringLiteral("unknown frame"));
            break;
        }
        if (bytes.size() - pos < kFrameHeader)
            break;
        const quint32 length = qFromLittleEndian<quint32>(bytes.data() + pos + 1);
        // The length is checked before the payload is awaited, so an oversized length never makes
        // the splitter buffer it.
        if (qint64(length) > limit) {
            Fail(QStringLiteral("frame length out of bounds"));
            break;
        }
        // If a frame declares 10 payload bytes and only 7 have come, pos stays at its tag and its
        // 12 bytes remain pending.
        if (bytes.size() - pos - kFrameHeader < qsizetype(length))
            break;
        if (!frame(tag, bytes.sliced(pos + kFrameHeader, length))) {
            Fail(QStringLiteral("frame refused"));
            break;
        }
        pos += kFrameHeader + length;
    }
    return pos;
}

} // namespace ChildProcess
