/*
 * Keeps the queue of attachments waiting for their text, and the pages read from them, in two
 * plain tables reached through prepared statements. Queue, QueueUnqueued and Requeue add rows to
 * the file table or reset them, each inside a transaction. Queue and Requeue emit TQueueNotifier's
 * Queued signal after their commit. The indexer takes the oldest waiting row with NextWaiting,
 * counts the try with Claim, then writes through a TTextWriter. Each writer step opens its own
 * short transaction and first checks that the row still has the same QUEUE_NO and the waiting
 * state. FailedFiles, PageText and KeyOfDocument read the results back for the windows.
 */
#include "data/DocumentTextUnit.h"

#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace DocumentText {

namespace {

// A subquery that gives one more than the highest queue number in the file table, or 1 when the
// table is empty. With numbers 4 and 7 present, the next is 8. It is spliced into each statement,
// so the engine works it out as that statement runs.
const QString kNextQueueNo = QStringLiteral("(SELECT coalesce(max(QUEUE_NO), 0) + 1 FROM ") + kFileTable + u')';

// INDEX_DATE is stored as ISO text (YYYY-MM-DD), and FailedFiles parses it back with the same
// format.
QString Today() { return QDate::currentDate().toString(Qt::ISODate); }

// Runs a prepared statement with its values; false on an engine error.
bool Run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql))
        return false;
    // Values bind by position, in the order of the ? marks in sql.
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

QVariant Value(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    // Gives the first column of the first row, or an invalid QVariant when the statement fails or
    // returns no rows. Callers convert it, so a missing row reads as 0 or as an empty string.
    return Run(q, sql, values) && q.next() ? q.value(0) : QVariant();
}

// Queues key, which is known to be free of a row or to have one.
bool QueueOne(QSqlQuery &q, const QString &key)
{
    // The update runs first. An existing row, whether done, failed or still waiting, gets a fresh
    // queue number, and its tries and note are cleared. Its DOC_NO and pages stay until a writer's
    // first step replaces them. The new QUEUE_NO also makes a writer still holding the old number
    // stop with Superseded.
    if (!Run(q, QStringLiteral("UPDATE ") + kFileTable + QStringLiteral(" SET STATE = ?, QUEUE_NO = ") + kNextQueueNo
                    + QStringLiteral(", TRIES = 0, NOTE = NULL WHERE RECORD_ID = ?"),
             {kWaiting, key}))
        return false;
    // When no row matched the key, a row is inserted instead. It starts with TRIES and PAGE_COUNT
    // at 0, and DOC_NO stays null until a writer begins.
    if (q.numRowsAffected() > 0)
        return true;
    return Run(q, QStringLiteral("INSERT INTO ") + kFileTable
                      + QStringLiteral(" (RECORD_ID, STATE, QUEUE_NO, TRIES, PAGE_COUNT) VALUES (?, ?, ") + kNextQueueNo
                      + QStringLiteral(", 0, 0)"),
               {key, kWaiting});
}

} // namespace

bool Queue(QSqlDatabase db, const QString &key)
{
    Engine::TTransaction transaction(db);
    QSqlQuery q(db);
    if (!transaction.active() || !QueueOne(q, key) || !transaction.commit())
        return false;
    // The signal is emitted only after the commit, so a listener that reads the queue finds the
    // new row.
    emit TQueueNotifier::Instance().Queued();
    return true;
}

TQueueNotifier &TQueueNotifier::Instance()
{
    // A function-local static is built on first use and shared by every caller, so the indexer and
    // the window connect to one object.
    static TQueueNotifier notifier;
    return notifier;
}

bool QueueUnqueued(QSqlDatabase db, QString *error)
{
    // Keys are gathered from every attachment table first and inserted afterwards in one
    // transaction. A row qualifies when its title column is not empty and it has no file row yet.
    // This function emits no Queued signal.
    QSqlQuery q(db);
    QStringList keys;
    for (const AttachmentFiles::TTable &t : AttachmentFiles::Tables()) {
        // Table and column names from AttachmentFiles::Tables are spliced into the statement text;
        // only the key values of the later inserts are bound.
        if (!Engine::Exec(q,
                          QStringLiteral("SELECT ") + t.keyColumn + QStringLiteral(" FROM ") + t.table + QStringLiteral(" A WHERE ")
                              + t.titleColumn + QStringLiteral(" <> '' AND NOT EXISTS (SELECT 1 FROM ") + kFileTable
                              + QStringLiteral(" F WHERE F.RECORD_ID = A.") + t.keyColumn + u')',
                          error))
            return false;
        while (q.next())
            keys << q.value(0).toString();
    }
    // Record keys hold the time they were made: the oldest are read first.
    keys.sort();
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return false;
    for (const QString &key : std::as_const(keys)) {
        // Each insert takes the next queue number, so sorted keys get rising numbers. Keys A, B
        // and C after a highest number N get N+1, N+2 and N+3, and NextWaiting hands them out in
        // that order.
        if (!Run(q, QStringLiteral("INSERT INTO ") + kFileTable
                        + QStringLiteral(" (RECORD_ID, STATE, QUEUE_NO, TRIES, PAGE_COUNT) VALUES (?, ?, ") + kNextQueueNo
                        + QStringLiteral(", 0, 0)"),
                 {key, kWaiting})) {
            if (error)
                *error = QStringLiteral("数据库操作错误: ") + q.lastError().text();
            return false;
        }
    }
    // A failed commit returns false without filling error.
    return transaction.commit();
}

bool Requeue(QSqlDatabase db, const QStringList &keys)
{
    Engine::TTransaction transaction(db);
    QSqlQuery q(db);
    if (!transaction.active())
        return false;
    // All keys share one transaction, and the first key that fails ends the call with false before
    // the commit. The signal is emitted once for the whole list, even when the list is empty.
    for (const QString &key : keys) {
        if (!QueueOne(q, key))
            return false;
    }
    if (!transaction.commit())
        return false;
    emit TQueueNotifier::Instance().Queued();
    return true;
}

int WaitingCount(QSqlDatabase db)
{
    // Counts waiting rows. An engine error reads as 0 through the invalid QVariant.
    return Value(db, QStringLiteral("SELECT COUNT(*) FROM ") + kFileTable + QStringLiteral(" WHERE STATE = ?"), {kWaiting})
        .toInt();
}

bool FindAttachment(QSqlDatabase db, const QString &key, TAttachment *out)
{
    QSqlQuery q(db);
    // Tables are tried in the order AttachmentFiles::Tables gives, and the first table holding the
    // key wins. The result is false when no table has the key or a query fails, and out is left
    // untouched in that case.
    for (const AttachmentFiles::TTable &t : AttachmentFiles::Tables()) {
        if (!Run(q, QStringLiteral("SELECT ") + t.titleColumn + QStringLiteral(", ") + t.ownerColumn + QStringLiteral(" FROM ")
                        + t.table + QStringLiteral(" WHERE ") + t.keyColumn + QStringLiteral(" = ?"),
                 {key}))
            return false;
        if (!q.next())
            continue;
        *out = {};
        out->key = key;
        out->title = q.value(0).toString();
        out->owner = q.value(1).toString();
        out->picture = t.picture;
        out->item = t.item;
        // An item's attachment reaches its archive through the detail table's ARCHIVE_RECORD_ID,
        // while an archive's own attachment has the archive as its owner. A missing detail row
        // gives an empty archive.
        out->archive = t.item ? Value(db,
                                      QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE "
                                                     "WHERE DETAIL_RECORD_ID = ?"),
                                      {out->owner})
                                    .toString()
                              : out->owner;
        // The root is the first three characters of the archive's type id. An empty archive or a
        // missing master row gives an empty root.
        out->root = Value(db, QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                          {out->archive})
                        .toString()
                        .left(3);
        return true;
    }
    return false;
}

bool NextWaiting(QSqlDatabase db, TWaiting *out)
{
    QSqlQuery q(db);
    // Takes the waiting row with the lowest QUEUE_NO, which is the one queued longest ago. out is
    // written only when such a row is found.
    if (!Run(q,
             QStringLiteral("SELECT RECORD_ID, QUEUE_NO, TRIES FROM ") + kFileTable
                 + QStringLiteral(" WHERE STATE = ? ORDER BY QUEUE_NO LIMIT 1"),
             {kWaiting})
        || !q.next())
        return false;
    out->key = q.value(0).toString();
    out->queueNo = q.value(1).toLongLong();
    out->tries = q.value(2).toInt();
    return true;
}

namespace {

// Counts a reading begun (1) or hands one back (-1).
bool CountTry(QSqlDatabase db, const TWaiting &file, int step)
{
    QSqlQuery q(db);
    // The row must still have the same QUEUE_NO and the waiting state, so a requeued or finished
    // file is not counted. TRIES + step >= 0 keeps Release from going below zero: with TRIES 0, 0
    // - 1 = -1 matches no row, so false is returned. Success means exactly one row changed.
    return Run(q,
               QStringLiteral("UPDATE ") + kFileTable
                   + QStringLiteral(" SET TRIES = TRIES + ? WHERE RECORD_ID = ? AND QUEUE_NO = ? AND STATE = ? AND TRIES + ? >= 0"),
               {step, file.key, file.queueNo, kWaiting, step})
           && q.numRowsAffected() == 1;
}

} // namespace

bool Claim(QSqlDatabase db, const TWaiting &file) { return CountTry(db, file, 1); }

bool Release(QSqlDatabase db, const TWaiting &file) { return CountTry(db, file, -1); }

// ---- TTextWriter ----

bool TTextWriter::stillQueued()
{
    // The result is valid only while a row keeps this key, queue number and waiting state.
    // Requeueing changes QUEUE_NO and Done or Failed change STATE, so either one turns later steps
    // into Superseded. An engine error also reads as not queued.
    return Value(m_db,
                 QStringLiteral("SELECT 1 FROM ") + kFileTable + QStringLiteral(" WHERE RECORD_ID = ? AND QUEUE_NO = ? AND STATE = ?"),
                 {m_file.key, m_file.queueNo, kWaiting})
        .isValid();
}

TTextWriter::TResult TTextWriter::step(const std::function<bool()> &work)
{
    Engine::TTransaction transaction(m_db);
    if (!transaction.active())
        return TResult::EngineError;
    if (!stillQueued())
        return TResult::Superseded;
    // begin runs once, inside the first step that gets this far. Any failure clears m_begun, so
    // the next step runs begin again: the pages under the row's DOC_NO are deleted, a fresh DOC_NO
    // is taken and the page count restarts at 0.
    if ((!m_begun && !begin()) || !work() || !transaction.commit()) {
        m_begun = false;
        return TResult::EngineError;
    }
    return TResult::Written;
}

// The text stored before goes; the pages to come are numbered anew and filed where the
// attachment is now.
bool TTextWriter::begin()
{
    QSqlQuery q(m_db);
    TAttachment attachment;
    FindAttachment(m_db, m_file.key, &attachment);
    // The new DOC_NO is one above the highest in the table, so pages of other documents keep their
    // PAGE_IDs. When 5 is the highest, this file's pages go under 6, with PAGE_IDs starting at 6 *
    // 2^20.
    m_docNo = Value(m_db, QStringLiteral("SELECT coalesce(max(DOC_NO), 0) + 1 FROM ") + kFileTable, {}).toLongLong();
    m_pages = 0;
    // The delete removes the pages under the row's current DOC_NO, which matches nothing while
    // DOC_NO is null. The row then takes the new number, the root category and a PAGE_COUNT of 0.
    m_begun = m_docNo > 0
              && Run(q,
                     QStringLiteral("DELETE FROM ") + kPageTable + QStringLiteral(" WHERE DOC_NO IN (SELECT DOC_NO FROM ")
                         + kFileTable + QStringLiteral(" WHERE RECORD_ID = ?)"),
                     {m_file.key})
              && Run(q,
                     QStringLiteral("UPDATE ") + kFileTable
                         + QStringLiteral(" SET DOC_NO = ?, ROOT_TEXT = ?, PAGE_COUNT = 0 WHERE RECORD_ID = ?"),
                     {m_docNo, attachment.root, m_file.key});
    return m_begun;
}

TTextWriter::TResult TTextWriter::Pages(const QList<TPage> &pages)
{
    return step([&] {
        QSqlQuery q(m_db);
        // Each PAGE_ID packs the document and page number. With DOC_NO 6 and page 3 it is 6 *
        // 1048576 + 3 = 6291459. m_pages counts the pages sent, and Done stores that count as
        // PAGE_COUNT.
        if (!q.prepare(QStringLiteral("INSERT INTO ") + kPageTable
                       + QStringLiteral(" (PAGE_ID, DOC_NO, PAGE_NO, PAGE_TEXT) VALUES (?, ?, ?, ?)")))
            return false;
        for (const TPage &page : pages) {
            q.addBindValue(m_docNo * kPagesPerDocument + page.number);
            q.addBindValue(m_docNo);
            q.addBindValue(page.number);
            q.addBindValue(page.text);
            if (!q.exec())
                return false;
        }
        m_pages += int(pages.size());
        return true;
    });
}

TTextWriter::TResult TTextWriter::Done(const QString &note)
{
    return step([&] {
        QSqlQuery q(m_db);
        // When Done is the first step, begin still runs, so the old text goes and PAGE_COUNT
        // becomes 0. An empty note is stored as NULL. Leaving the waiting state makes any later
        // step of this writer Superseded.
        return Run(q,
                   QStringLiteral("UPDATE ") + kFileTable
                       + QStringLiteral(" SET STATE = ?, TRIES = 0, PAGE_COUNT = ?, NOTE = ?, INDEX_DATE = ? WHERE RECORD_ID = ?"),
                   {kDone, m_pages, note.isEmpty() ? QVariant() : QVariant(note), Today(), m_file.key});
    });
}

TTextWriter::TResult TTextWriter::Failed(const QString &reason)
{
    return step([&] {
        QSqlQuery q(m_db);
        // Unlike Done's note, the reason is stored as given, even when it is empty.
        return Run(q,
                   QStringLiteral("UPDATE ") + kFileTable
                       + QStringLiteral(" SET STATE = ?, TRIES = 0, PAGE_COUNT = 0, NOTE = ?, INDEX_DATE = ? WHERE RECORD_ID = ?"),
                   {kFailed, reason, Today(), m_file.key});
    });
}

QList<TFailedFile> FailedFiles(QSqlDatabase db)
{
    QList<TFailedFile> files;
    QSqlQuery q(db);
    // Lists the newest failure first, then orders by key; a statement error gives an empty list.
    // When the attachment or its owner is gone, the title or owner fields stay empty.
    if (!Run(q,
             QStringLiteral("SELECT RECORD_ID, NOTE, INDEX_DATE FROM ") + kFileTable
                 + QStringLiteral(" WHERE STATE = ? ORDER BY INDEX_DATE DESC, RECORD_ID"),
             {kFailed}))
        return files;
    while (q.next()) {
        TFailedFile file;
        file.key = q.value(0).toString();
        file.reason = q.value(1).toString();
        // INDEX_DATE holds Today()'s ISO text; any other text parses to an invalid QDate.
        file.date = QDate::fromString(q.value(2).toString(), Qt::ISODate);
        TAttachment attachment;
        if (FindAttachment(db, file.key, &attachment)) {
            file.title = attachment.title;
            file.item = attachment.item;
            QSqlQuery owner(db);
            // An item's number and name come from the detail table and an archive's from the
            // master table, both looked up by the attachment's owner.
            const bool found =
                attachment.item
                    ? Run(owner,
                          QStringLiteral("SELECT DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME FROM KX_ARCHIVE_DETAIL_TABLE "
                                         "WHERE DETAIL_RECORD_ID = ?"),
                          {attachment.owner})
                    : Run(owner,
                          QStringLiteral("SELECT ARCHIVE_ID, ARCHIVE_NAME FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                          {attachment.owner});
            if (found && owner.next()) {
                file.ownerNumber = owner.value(0).toString();
                file.ownerName = owner.value(1).toString();
            }
        }
        files << file;
    }
    return files;
}

QString PageText(QSqlDatabase db, qint64 docNo, int page)
{
    // Looks the page up by its packed PAGE_ID: DOC_NO 2 and page 5 give 2097157. A missing page
    // gives an empty string.
    return Value(db, QStringLiteral("SELECT PAGE_TEXT FROM ") + kPageTable + QStringLiteral(" WHERE PAGE_ID = ?"),
                 {docNo * kPagesPerDocument + page})
        .toString();
}

QString KeyOfDocument(QSqlDatabase db, qint64 docNo)
{
    // begin gives a row a new DOC_NO each time it starts, so a number the row has since left
    // yields an empty key.
    return Value(db, QStringLiteral("SELECT RECORD_ID FROM ") + kFileTable + QStringLiteral(" WHERE DOC_NO = ?"), {docNo})
        .toString();
}

} // namespace DocumentText
