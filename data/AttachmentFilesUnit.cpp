/*
 * Keeps attachment files on disk in step with the rows that name them, and records one content
 * hash per file. Deleting rows notes their keys in the notes table. FinishRemovals later deletes
 * each noted file that no row of the four attachment tables names, then drops those notes and
 * their hash rows in one transaction. ContentHash reads a file in 1 MiB chunks into a libsodium
 * SHA-256. RecordHash stores that hash by inserting or updating the hash row, and logs a changed
 * hash in the same transaction.
 */
#include "data/AttachmentFilesUnit.h"

#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"
#include "data/SessionUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>
#include <sodium.h>

namespace AttachmentFiles {

namespace {

const QString kNotes = QStringLiteral("KX_DATAFILE_REMOVE_TABLE");

// Noted keys that no attachment row names.
QString UnusedNotesSql()
{
    // WHERE 1 = 1 lets each table's NOT EXISTS be appended with AND in the same way. A note is
    // kept only when none of the four tables has a row with that key.
    QString sql = QStringLiteral("SELECT N.RECORD_ID FROM ") + kNotes + QStringLiteral(" N WHERE 1 = 1");
    for (const TTable &t : Tables())
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + t.table + QStringLiteral(" A WHERE A.") + t.keyColumn
               + QStringLiteral(" = N.RECORD_ID)");
    return sql;
}

} // namespace

const QList<TTable> &Tables()
{
    static const QList<TTable> tables{
        {QStringLiteral("KX_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID"), QStringLiteral("FILE_TITLE_NAME"),
         QStringLiteral("ARCHIVE_RECORD_ID"), false, false},
        {QStringLiteral("KX_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID"),
         QStringLiteral("PICTURE_TITLE_NAME"), QStringLiteral("ARCHIVE_RECORD_ID"), false, true},
        {QStringLiteral("KX_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID"), QStringLiteral("FILE_TITLE_NAME"),
         QStringLiteral("DETAIL_RECORD_ID"), true, false},
        {QStringLiteral("KX_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID"),
         QStringLiteral("PICTURE_TITLE_NAME"), QStringLiteral("DETAIL_RECORD_ID"), true, true},
    };
    return tables;
}

QString FileOf(const QString &key)
{
    const QString name = key.trimmed();
    // Rejects keys that could reach outside the folder: an empty key, "." or "..", any slash or
    // backslash, or a drive colon.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(u':'))
        return {};
    // For example, key "A1" gives AppPath/DataFile/A1.
    return QDir(AppPath).filePath(kFolder + u'/' + name);
}

bool NoteRemovals(const QStringList &keys)
{
    QSqlQuery note(Engine::Database());
    // ON CONFLICT DO NOTHING skips a key that is already noted instead of failing the caller's
    // transaction.
    if (!note.prepare(QStringLiteral("INSERT INTO ") + kNotes + QStringLiteral(" (RECORD_ID) VALUES (?) ON CONFLICT DO NOTHING")))
        return false;
    for (const QString &key : keys) {
        note.addBindValue(key);
        if (!note.exec())
            return false;
    }
    return true;
}

void FinishRemovals()
{
    QSqlDatabase db = Engine::Database();
    QSqlQuery q(db);
    if (!q.exec(UnusedNotesSql()))
        return;
    QStringList done;
    while (q.next()) {
        const QString key = q.value(0).toString();
        const QString path = FileOf(key);
        // A key counts as done when it has no usable path, its file is already gone, or removing
        // the file succeeds. A file that cannot be removed keeps its note for a later run.
        if (path.isEmpty() || !QFile::exists(path) || QFile::remove(path))
            done << key;
    }
    // Ends the SELECT so its cursor is not left open while the deletes run.
    q.finish();
    // One commit for every note, however many files went.
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return;
    // A key some row names again belongs to that row's file now: its note is void.
    QSqlQuery forget(db);
    // First drops the notes whose key a row names again, so that row's file is kept; its hash row
    // stays.
    forget.exec(QStringLiteral("DELETE FROM ") + kNotes + QStringLiteral(" WHERE NOT RECORD_ID IN (")
                + UnusedNotesSql() + u')');
    QSqlQuery hashes(db);
    // The forget query object is reused for the per-key delete now that the bulk delete has run.
    if (!forget.prepare(QStringLiteral("DELETE FROM ") + kNotes + QStringLiteral(" WHERE RECORD_ID = ?"))
        || !hashes.prepare(QStringLiteral("DELETE FROM ") + kHashTable + QStringLiteral(" WHERE RECORD_ID = ?")))
        return;
    // Only keys whose file is gone lose both their note and their hash row.
    for (const QString &key : std::as_const(done)) {
        forget.addBindValue(key);
        forget.exec();
        hashes.addBindValue(key);
        hashes.exec();
    }
    transaction.commit();
}

QString ContentHash(const QString &path, TProgress &progress)
{
    QFile in(path);
    // Returns empty when libsodium cannot start or the file cannot be opened, and likewise on a
    // read error partway through.
    if (sodium_init() < 0 || !in.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 kChunk = 1 << 20;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // Progress counts bytes: a 3.5 MiB file gives a maximum of 3670016 and positions 1048576,
    // 2097152, 3145728 and 3670016.
    progress.SetMaximum(in.size());
    qint64 done = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), kChunk);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()), size_t(n));
        done += n;
        progress.SetPosition(done);
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    // The 32 digest bytes become 64 lower-case hex characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
}

QString RecordedHash(const QString &key)
{
    QSqlQuery q(Engine::Database());
    q.prepare(QStringLiteral("SELECT CONTENT_HASH FROM ") + kHashTable + QStringLiteral(" WHERE RECORD_ID = ?"));
    q.addBindValue(key);
    // A failed query gives the same empty result as a key with no hash row.
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

bool RecordHash(const QString &key, const QString &hash)
{
    QSqlDatabase db = Engine::Database();
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return false;
    // Read inside the transaction, so the choice between INSERT and UPDATE, and the old hash that
    // gets logged, come from the same state the write changes.
    const QString before = RecordedHash(key);
    QSqlQuery q(db);
    // Both statements take hash, time and key in that order, so one set of binds serves either.
    q.prepare(before.isEmpty() ? QStringLiteral("INSERT INTO ") + kHashTable
                                     + QStringLiteral(" (CONTENT_HASH, HASH_TIME, RECORD_ID) VALUES (?, ?, ?)")
                               : QStringLiteral("UPDATE ") + kHashTable
                                     + QStringLiteral(" SET CONTENT_HASH = ?, HASH_TIME = ? WHERE RECORD_ID = ?"));
    q.addBindValue(hash);
    q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addBindValue(key);
    if (!q.exec())
        return false;
    // A first hash or an unchanged hash writes no log entry. A failed log entry returns false
    // before the commit, so this call does not commit the hash change.
    if (!before.isEmpty() && before != hash
        && !OperationLog::Note(QStringLiteral("替换文件"), key + QStringLiteral(": ") + before + QStringLiteral(" → ") + hash, db))
        return false;
    return transaction.commit();
}

} // namespace AttachmentFiles
