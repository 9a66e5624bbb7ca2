#pragma once
// Indexing the text of attached files: one step takes the file that waits longest, has the reader
// program read it, and stores its pages in short transactions (DocumentTextUnit), or notes why it
// could not be read. The program runs the steps in a thread of its own (TDocumentIndexer), so that
// no window waits for them; "kxarchive index-files" runs them until nothing waits. One indexer
// works on an archive at a time.
#include "data/DocumentTextUnit.h"
#include "doctext/TextReaderLogic.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace DocumentIndex {

struct TSettings {
    int ocrSeconds = 60;
    int maxPages = 10000;
    // The text kept of one file at most: a file that holds more is cut there, with a note.
    qint64 maxCharacters = 32LL * 1024 * 1024;
};
// From the settings store: the OCR time of a page.
TSettings ReadSettings();

// What the main window shows while files wait: "电子文档索引: 还有 N 个"; empty when none.
QString StatusText(int waiting);

struct TStep {
    enum class TKind {
        Indexed,    // its text is stored
        Failed,     // it cannot be read: the reason is stored
        Superseded, // it was replaced or removed meanwhile: it is done again, or not at all
        Stopped,    // stop() asked for it: the file waits as before
        NoReader,   // the reader program could not be started: the file waits as before
        Busy,       // the database could not be written now: the file waits as before
        Idle,       // nothing waits
    };
    TKind kind = TKind::Idle;
    QString title;  // the file's title
    QString reason; // why it cannot be read
    int pages = 0;
};
// One file from the queue of db, read through reader.
TStep IndexNext(QSqlDatabase db, DocText::TTextReader &reader, const TSettings &settings,
                const std::function<bool()> &stop = {});

// The lock of the indexer of the archive in appPath (a file beside the data folder, let go by the
// system when its holder ends however it ends).
class TIndexerLock {
public:
    explicit TIndexerLock(const QString &appPath);
    ~TIndexerLock();
    TIndexerLock(const TIndexerLock &) = delete;
    TIndexerLock &operator=(const TIndexerLock &) = delete;
    bool Acquired() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

class TIndexerThread;

// The program's indexer: a thread with a connection of its own that works the queue whenever
// something waits, at a lower priority than the windows.
class TDocumentIndexer : public QObject {
    Q_OBJECT
public:
    explicit TDocumentIndexer(QObject *parent = nullptr);
    ~TDocumentIndexer() override;

    // Starts on the database file of the archive in appPath.
    void Start(const QString &databaseFile, const QString &appPath, const TSettings &settings);
    // Ends the thread (a file being read waits for the next start).
    void Stop();
    // Something was queued.
    void Wake();
    // Maintenance replaces or packs the database: the indexer lets go of it (waits for this) until
    // Resume.
    void Pause();
    void Resume();
    bool Running() const;

signals:
    // The number of files that wait, after each file and whenever it may have changed.
    void WaitingChanged(int waiting);

private:
    TIndexerThread *m_thread = nullptr;
};

} // namespace DocumentIndex
