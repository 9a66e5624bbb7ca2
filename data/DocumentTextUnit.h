#pragma once
// The text of attached files and pictures, and the queue of those waiting for it. Storing or
// replacing an attachment's content queues its key; the indexer reads the file (outside any
// transaction) and writes its pages in short steps, so that it never holds up a window's save,
// and marks the file done or failed with its reason. The queue is a table: whatever ends the
// program, the next start goes on where it stopped. A file whose reading was begun and never
// finished kMaxTries times (the program was killed each time) counts as failed.
//
// Plain tables and standard SQL; the search index over the pages and what keeps it (and removes
// the text with its attachment, in the same transaction) is DocumentTextIndexUnit.
#include <QDate>
#include <functional>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace DocumentText {

// One row per attachment whose content was stored: RECORD_ID (the attachment's key), STATE,
// QUEUE_NO (raised each time it is queued), TRIES, DOC_NO (numbers the pages written last, null
// before), PAGE_COUNT, NOTE (why it failed, or what was left out), ROOT_TEXT (the first-level
// category its pages are indexed under), INDEX_DATE.
inline const QString kFileTable = QStringLiteral("KX_DOCTEXT_FILE_TABLE");
// One row per page with text: PAGE_ID = DOC_NO * kPagesPerDocument + PAGE_NO, DOC_NO, PAGE_NO,
// PAGE_TEXT.
inline const QString kPageTable = QStringLiteral("KX_DOCTEXT_PAGE_TABLE");
inline constexpr qint64 kPagesPerDocument = qint64(1) << 20;

inline const QString kWaiting = QStringLiteral("W");
inline const QString kDone = QStringLiteral("D");
inline const QString kFailed = QStringLiteral("F");
inline constexpr int kMaxTries = 3;

// Queues the attachment with key (its content is being stored); inside the caller's transaction
// when there is one. The text it had stays searchable until the new one replaces it.
bool Queue(QSqlDatabase db, const QString &key);

// Tells the indexer and the main window that files were queued.
class TQueueNotifier : public QObject {
    Q_OBJECT
public:
    static TQueueNotifier &Instance();
signals:
    void Queued();
};
// Queues every attachment with content that was never queued (an archive from before the text
// was read, or whose text was lost).
bool QueueUnqueued(QSqlDatabase db, QString *error = nullptr);
// Queues again files that failed (the person asks for it; a file is never retried by itself).
bool Requeue(QSqlDatabase db, const QStringList &keys);
int WaitingCount(QSqlDatabase db);

// An attachment row found by its key.
struct TAttachment {
    QString key;
    QString title;
    bool picture = false;
    bool item = false;      // owned by an item
    QString owner;          // ARCHIVE_RECORD_ID or DETAIL_RECORD_ID
    QString archive;        // the archive it belongs to (directly or through its item)
    QString root;           // that archive's first-level category
};
bool FindAttachment(QSqlDatabase db, const QString &key, TAttachment *out);

struct TWaiting {
    QString key;
    qint64 queueNo = 0;
    int tries = 0; // readings begun before this one
};
// The file that waits longest; false when none waits (or on an engine error).
bool NextWaiting(QSqlDatabase db, TWaiting *out);
// A reading begins (counted, so that a file that ends the program each time is given up) or is
// handed back unfinished (the program stops); false when the file is no longer queued as it was.
bool Claim(QSqlDatabase db, const TWaiting &file);
bool Release(QSqlDatabase db, const TWaiting &file);

struct TPage {
    int number = 0;
    QString text;
};

// The text of one file written in steps, each its own short transaction. Each step first checks
// that the file is still queued as it was (not replaced or removed meanwhile); otherwise it writes
// nothing and says Superseded.
class TTextWriter {
public:
    enum class TResult { Written, Superseded, EngineError };
    TTextWriter(QSqlDatabase db, const TWaiting &file) : m_db(db), m_file(file) {}
    // The first step removes the text stored before.
    TResult Pages(const QList<TPage> &pages);
    // The file is done; note tells what was left out (pages not read), if anything.
    TResult Done(const QString &note);
    // The file cannot be read: its text goes, the reason stays.
    TResult Failed(const QString &reason);

private:
    TResult step(const std::function<bool()> &work);
    bool begin();
    bool stillQueued();

    QSqlDatabase m_db;
    TWaiting m_file;
    bool m_begun = false;
    qint64 m_docNo = 0;
    int m_pages = 0;
};

// A file whose text could not be read, for the index window.
struct TFailedFile {
    QString key;
    QString title;
    QString reason;
    QDate date;
    QString ownerNumber; // the archive's or item's number and name
    QString ownerName;
    bool item = false;
};
QList<TFailedFile> FailedFiles(QSqlDatabase db);

// The stored text of a document's page (DOC_NO, PAGE_NO); empty when there is none.
QString PageText(QSqlDatabase db, qint64 docNo, int page);
// The attachment key of a document number; empty when there is none.
QString KeyOfDocument(QSqlDatabase db, qint64 docNo);

} // namespace DocumentText
