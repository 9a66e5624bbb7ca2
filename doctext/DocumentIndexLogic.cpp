/*
 * IndexNext takes one waiting file and claims it, then reads its pages through the reader while
 * buffering them into writes of at most 64 KiB or 16 pages. It ends by storing the notes, or the
 * reason the file failed. TIndexerLock takes an exclusive, non-blocking file lock, so only one
 * indexer works per archive. TIndexerThread loops over IndexNext on its own connection, sleeps for
 * a time chosen by each step's kind and lets go of everything while paused. TDocumentIndexer owns
 * that thread and passes Start, Stop, Wake, Pause and Resume on to it.
 */
#include "doctext/DocumentIndexLogic.h"

#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace DocumentIndex {

namespace {

using DocumentText::TTextWriter;

// Pages are stored in steps of about this much text: a window's save never waits long for one.
constexpr qsizetype kStepBytes = 64 * 1024;
constexpr int kStepPages = 16;

// Returns a copy with the kind set, keeping the title, reason and page count collected so far.
TStep Ended(TStep step, TStep::TKind kind)
{
    step.kind = kind;
    return step;
}

// The outcome of a write as a step: done, or why the file waits on.
TStep::TKind Unwritten(TTextWriter::TResult result)
{
    // Called only for results other than Written: anything but Superseded counts as Busy, so the
    // file waits for a later step.
    return result == TTextWriter::TResult::Superseded ? TStep::TKind::Superseded : TStep::TKind::Busy;
}

} // namespace

TSettings ReadSettings()
{
    TSettings settings;
    // A missing, zero or negative setting keeps the default of 60 seconds.
    const int seconds = ReadIntSetting(SettingName::OcrSeconds).toInt();
    if (seconds > 0)
        settings.ocrSeconds = seconds;
    return settings;
}

QString StatusText(int waiting)
{
    // Zero or fewer waiting files give an empty text, which clears the status.
    if (waiting <= 0)
        return {};
    return QStringLiteral("电子文档索引: 还有 ") + QString::number(waiting) + QStringLiteral(" 个");
}

TStep IndexNext(QSqlDatabase db, DocText::TTextReader &reader, const TSettings &settings, const std::function<bool()> &stop)
{
    TStep step;
    DocumentText::TWaiting file;
    if (!DocumentText::NextWaiting(db, &file))
        return Ended(step, TStep::TKind::Idle);
    TTextWriter writer(db, file);
    DocumentText::TAttachment attachment;
    DocumentText::FindAttachment(db, file.key, &attachment);
    step.title = attachment.title;
    auto fail = [&](const QString &reason) {
        step.reason = reason;
        const TTextWriter::TResult written = writer.Failed(reason);
        return Ended(step, written == TTextWriter::TResult::Written ? TStep::TKind::Failed : Unwritten(written));
    };
    // Each of the last readings ended with the program: this file may be what ends it.
    if (file.tries >= DocumentText::kMaxTries)
        return fail(QStringLiteral("多次读取都没有完成"));
    // Another holder of the claim, or a failed write, leaves the file waiting and reports Busy.
    if (!DocumentText::Claim(db, file))
        return Ended(step, TStep::TKind::Busy);
    const QString path = AttachmentFiles::FileOf(file.key);
    // A missing file is failed now instead of being tried again later.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return fail(QStringLiteral("电子文档不存在"));

    QList<DocumentText::TPage> pending;
    qsizetype pendingBytes = 0;
    qsizetype kept = 0; // characters
    int cutAt = 0;      // the page where the text was cut
    // Starts as Written, so flushing an empty buffer counts as success.
    TTextWriter::TResult written = TTextWriter::TResult::Written;
    // Writes the buffered pages in one step and empties the buffer even when the write failed.
    // Once a write fails, later calls keep reporting that failure.
    auto flush = [&] {
        if (!pending.isEmpty())
            written = writer.Pages(pending);
        pending.clear();
        pendingBytes = 0;
        return written == TTextWriter::TResult::Written;
    };
    DocText::TRequest request{path, attachment.title, settings.ocrSeconds * 1000, settings.maxPages};
    const DocText::TReadOutcome outcome = reader.Read(
        request,
        [&](int number, bool, const QString &text) {
            // The running total includes the page that crosses the limit. That page is not kept:
            // cutAt records its number and returning false ends the reading.
            if ((kept += text.size()) > settings.maxCharacters) {
                cutAt = number;
                return false;
            }
            pending << DocumentText::TPage{number, text};
            // Counts two bytes per character. For example, sixteen pages of 2000 characters make
            // 64000 bytes, still under 65536, so reaching the 16-page count flushes first; a
            // single page of 40000 characters (80000 bytes) flushes alone.
            pendingBytes += text.size() * 2;
            ++step.pages;
            return (pendingBytes < kStepBytes && pending.size() < kStepPages) || flush();
        },
        stop);
    // Writes whatever remains in the buffer. If any write failed, the claim is let go so the file
    // waits again.
    if (written != TTextWriter::TResult::Written || !flush()) {
        DocumentText::Release(db, file);
        return Ended(step, Unwritten(written));
    }
    using TStatus = DocText::TReadOutcome::TStatus;
    QStringList notes = outcome.NoteLines(settings.ocrSeconds);
    // Checked first, so a file that was cut short finishes with its note whatever status the
    // reading ended with.
    if (cutAt > 0) {
        notes << DocText::NoteText(cutAt, DocText::TNote::TextCut, settings.ocrSeconds);
    } else if (outcome.status == TStatus::Stopped || outcome.status == TStatus::NoReader) {
        DocumentText::Release(db, file);
        return Ended(step, outcome.status == TStatus::Stopped ? TStep::TKind::Stopped : TStep::TKind::NoReader);
    }
    // Kept text after a cut is enough to count as indexed, even when the reader called the rest
    // unreadable.
    if (cutAt == 0 && outcome.Unreadable())
        return fail(outcome.Reason());
    // All notes are stored together as one line.
    written = writer.Done(notes.join(QStringLiteral("；")));
    return Ended(step, written == TTextWriter::TResult::Written ? TStep::TKind::Indexed : Unwritten(written));
}

// ---- TIndexerLock ----

TIndexerLock::TIndexerLock(const QString &appPath)
{
    const QByteArray file = QFile::encodeName(QDir(appPath).filePath(QStringLiteral(".kxdoctext.lock")));
    // O_CLOEXEC keeps programs started from this one from inheriting the descriptor, which would
    // keep the lock held.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // LOCK_NB makes a second indexer fail at once instead of blocking. m_fd then stays -1 and
    // Acquired() is false.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

TIndexerLock::~TIndexerLock()
{
    // Closing the descriptor releases the flock.
    if (m_fd >= 0)
        ::close(m_fd);
}

// ---- TDocumentIndexer ----

class TIndexerThread : public QThread {
public:
    TIndexerThread(TDocumentIndexer *owner, const QString &databaseFile, const QString &appPath, const TSettings &settings)
        : m_owner(owner), m_databaseFile(databaseFile), m_appPath(appPath), m_settings(settings),
          m_connection(QStringLiteral("KXDocumentIndexer"))
    {
    }

    void stop()
    {
        const QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_change.wakeAll();
    }
    void wake()
    {
        const QMutexLocker lock(&m_mutex);
        m_woken = true;
        m_change.wakeAll();
    }
    void pause()
    {
        QMutexLocker lock(&m_mutex);
        m_pauses = true;
        m_change.wakeAll();
        // Waits until the thread reports that it is paused, or has finished. The 100 ms timeout
        // re-checks isRunning in case the thread ends, or never started, without signalling.
        while (!m_paused && isRunning() && !m_finished)
            m_change.wait(&m_mutex, 100);
    }
    void resume()
    {
        const QMutexLocker lock(&m_mutex);
        m_pauses = false;
        m_change.wakeAll();
    }

protected:
    void run() override
    {
        setPriority(QThread::LowPriority);
        DocText::TTextReader reader;
        std::unique_ptr<TIndexerLock> lock;
        // Passed to IndexNext as its stop test, so a pause also interrupts the file being read;
        // that file then waits.
        auto interrupted = [this] { return m_stopping.load() || m_pauses.load(); };
        while (!m_stopping) {
            // The reader, the lock and the connection are all let go before blocking, so
            // maintenance has the database file to itself.
            if (m_pauses) {
                reader.End();
                lock.reset();
                closeConnection();
                waitWhilePaused();
                continue;
            }
            // The lock is taken once and kept across steps. If either the connection or the lock
            // cannot be had, the loop tries again after 30 seconds, sooner if woken.
            if (!openConnection() || !(lock || (lock = acquire()))) {
                waitFor(30000);
                continue;
            }
            const TStep step = IndexNext(QSqlDatabase::database(m_connection, false), reader, m_settings, interrupted);
            // Emitted from this thread. Receivers living in another thread get the signal queued.
            emit m_owner->WaitingChanged(DocumentText::WaitingCount(QSqlDatabase::database(m_connection, false)));
            switch (step.kind) {
            case TStep::TKind::Idle:
                // An idle reader holds the OCR data in memory for nothing.
                reader.End();
                waitFor(60000);
                break;
            case TStep::TKind::NoReader:
                waitFor(300000);
                break;
            case TStep::TKind::Busy:
                waitFor(5000);
                break;
            // Indexed, Failed, Superseded and Stopped go on to the next turn at once; after a
            // stop, the loop condition ends it.
            default:
                break;
            }
        }
        reader.End();
        closeConnection();
        // Set under the mutex, so a pause() still waiting stops waiting once the thread has ended.
        const QMutexLocker done(&m_mutex);
        m_finished = true;
        m_change.wakeAll();
    }

private:
    std::unique_ptr<TIndexerLock> acquire()
    {
        auto lock = std::make_unique<TIndexerLock>(m_appPath);
        return lock->Acquired() ? std::move(lock) : nullptr;
    }

    bool openConnection()
    {
        // An open connection is reused. Otherwise a new one is opened under the thread's own name.
        if (QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen())
            return true;
        return Engine::OpenConnection(m_connection, m_databaseFile);
    }

    void closeConnection()
    {
        if (!QSqlDatabase::contains(m_connection))
            return;
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }

    // Until woken, stopped or paused, or the time is up (files queued by another program).
    void waitFor(int milliseconds)
    {
        QMutexLocker lock(&m_mutex);
        // A Wake that came during a step sets m_woken, so the next wait is skipped instead of
        // lost. The flag is cleared either way.
        if (!m_woken && !m_stopping && !m_pauses)
            m_change.wait(&m_mutex, milliseconds);
        m_woken = false;
    }

    void waitWhilePaused()
    {
        QMutexLocker lock(&m_mutex);
        m_paused = true;
        m_change.wakeAll();
        // Has no timeout: only resume() or stop() ends the pause.
        while (m_pauses && !m_stopping)
            m_change.wait(&m_mutex);
        m_paused = false;
    }

    TDocumentIndexer *m_owner;
    const QString m_databaseFile;
    const QString m_appPath;
    const TSettings m_settings;
    const QString m_connection;
    QMutex m_mutex;
    QWaitCondition m_change;
    // Atomic because the loop and the interrupted test read it without the mutex.
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_pauses{false};
    // m_paused, m_woken and m_finished are read and written only under m_mutex.
    bool m_paused = false;
    bool m_woken = false;
    bool m_finished = false;
};

TDocumentIndexer::TDocumentIndexer(QObject *parent) : QObject(parent) {}

TDocumentIndexer::~TDocumentIndexer() { Stop(); }

void TDocumentIndexer::Start(const QString &databaseFile, const QString &appPath, const TSettings &settings)
{
    // A running thread is stopped first, so there is at most one indexer thread per
    // TDocumentIndexer.
    Stop();
    m_thread = new TIndexerThread(this, databaseFile, appPath, settings);
    m_thread->start();
}

void TDocumentIndexer::Stop()
{
    if (!m_thread)
        return;
    m_thread->stop();
    // Joining before the delete means the thread object is no longer running when it is destroyed.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void TDocumentIndexer::Wake()
{
    if (m_thread)
        m_thread->wake();
}

void TDocumentIndexer::Pause()
{
    if (m_thread)
        m_thread->pause();
}

void TDocumentIndexer::Resume()
{
    if (m_thread)
        m_thread->resume();
}

bool TDocumentIndexer::Running() const { return m_thread && m_thread->isRunning(); }

} // namespace DocumentIndex
