/*
 * Builds the row triggers that note changes, seals noted rows into a hash-chained log, and checks
 * that chain. For each table in kLogged, Triggers makes insert, update and delete triggers that
 * write one pending row with the action, a text record key, the owning archive and a description
 * of the change. Three more triggers refuse updates and deletes of the log and deletes of its
 * head. Seal numbers the pending rows, links each hash to the previous entry, appends them to the
 * log and moves the head forward. Verify recomputes the chain in number order and compares its end
 * with the head.
 */
#include "data/OperationLogUnit.h"

#include "data/EngineBackend.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>
#include <QtEndian>
#include <sodium.h>

namespace OperationLog {

namespace {

// How a logged row names its archive.
enum class TArchiveVia { None, Self, ArchiveKey, ItemKey };

struct TLogged {
    const char *table;
    TArchiveVia via;
};

// Self reads the archive columns from the row itself; ArchiveKey looks its ARCHIVE_RECORD_ID up in
// the master table; ItemKey first goes through the detail table by DETAIL_RECORD_ID; None leaves
// the three archive columns null. Every name here must exist in the schema, as Triggers uses
// FindTable's pointer as found.
constexpr TLogged kLogged[] = {
    {"KX_ARCHIVE_TYPE_TABLE", TArchiveVia::None},
    {"KX_ARCHIVE_NODE_NAME_TABLE", TArchiveVia::None},
    {"KX_ARCHIVE_MASTER_TABLE", TArchiveVia::Self},
    {"KX_ARCHIVE_DETAIL_TABLE", TArchiveVia::ArchiveKey},
    {"KX_ARCHIVE_LEND_TABLE", TArchiveVia::ArchiveKey},
    {"KX_MARCHIVE_MASTER_FILE_TABLE", TArchiveVia::ArchiveKey},
    {"KX_MARCHIVE_MASTER_PICTURE_TABLE", TArchiveVia::ArchiveKey},
    {"KX_DARCHIVE_MASTER_FILE_TABLE", TArchiveVia::ItemKey},
    {"KX_DARCHIVE_MASTER_PICTURE_TABLE", TArchiveVia::ItemKey},
    {"SYS_ARCHIVE_FIELD_TABLE", TArchiveVia::None},
    {"SYS_ARCHIVE_DETAIL_FIELD_TABLE", TArchiveVia::None},
    {"SYS_ID_TABLE", TArchiveVia::None},
    {"SYS_USER_TABLE", TArchiveVia::None},
    {"SYS_RIGHT_TABLE", TArchiveVia::None},
    {"SYS_COMPANY_TABLE", TArchiveVia::None},
};

// Columns whose values stay out of the log: a password hash is a secret, a blob is no text.
bool ValueHidden(const Schema::Column &c) { return c.name == QLatin1String("USE_PASSWORD") || c.type == Schema::ColType::Blob; }

const QString kNewLine = QStringLiteral("\n");
const QString kPendingColumns =
    QStringLiteral("LOG_ACTION, TABLE_NAME, RECORD_KEY, ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, LOG_CHANGES");

QString AsText(const QString &row, const QString &column)
{
    // COALESCE turns a null into empty text, so concatenating it with || does not make the whole
    // expression null.
    return QStringLiteral("COALESCE(CAST(") + row + u'.' + column + QStringLiteral(" AS TEXT), '')");
}

// Doubles each single quote: it's becomes 'it''s'.
QString Quoted(const QString &text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; }

QString Concat(const QStringList &parts) { return parts.isEmpty() ? QStringLiteral("''") : parts.join(QStringLiteral(" || ")); }

QString RecordKey(const Schema::Table &t, const QString &row)
{
    QStringList parts;
    // Key values joined by '/': keys 7 and 2 give "7/2"; a null key value contributes empty text.
    for (const QString &key : t.keys) {
        if (!parts.isEmpty())
            parts << QStringLiteral("'/'");
        parts << AsText(row, key);
    }
    return Concat(parts);
}

// ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME of the row's archive, as three expressions.
QStringList ArchiveOf(TArchiveVia via, const QString &row)
{
    auto master = [](const QString &column, const QString &archiveKey) {
        return QStringLiteral("(SELECT ") + column + QStringLiteral(" FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ")
               + archiveKey + u')';
    };
    switch (via) {
    case TArchiveVia::None:
        return {QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")};
    case TArchiveVia::Self:
        return {row + QStringLiteral(".ARCHIVE_RECORD_ID"), row + QStringLiteral(".ARCHIVE_ID"),
                row + QStringLiteral(".ARCHIVE_NAME")};
    case TArchiveVia::ArchiveKey: {
        const QString key = row + QStringLiteral(".ARCHIVE_RECORD_ID");
        return {key, master(QStringLiteral("ARCHIVE_ID"), key), master(QStringLiteral("ARCHIVE_NAME"), key)};
    }
    case TArchiveVia::ItemKey: {
        // An ItemKey row carries only DETAIL_RECORD_ID, so the archive key is a sub-select on the
        // detail table, reused inside both master look-ups.
        const QString key = QStringLiteral("(SELECT ARCHIVE_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = ")
                            + row + QStringLiteral(".DETAIL_RECORD_ID)");
        return {key, master(QStringLiteral("ARCHIVE_ID"), key), master(QStringLiteral("ARCHIVE_NAME"), key)};
    }
    }
    return {};
}

// Changed columns as "COLUMN: old → new" lines.
QString EditChanges(const Schema::Table &t)
{
    QStringList parts;
    for (const Schema::Column &c : t.columns) {
        // A hidden column reports only that it changed, never its old or new value.
        const QString shown = ValueHidden(c) ? Quoted(c.name + QStringLiteral(": (已修改)") + kNewLine)
                                             : Quoted(c.name + QStringLiteral(": ")) + QStringLiteral(" || ")
                                                   + AsText(QStringLiteral("OLD"), c.name) + QStringLiteral(" || ' → ' || ")
                                                   + AsText(QStringLiteral("NEW"), c.name) + QStringLiteral(" || ")
                                                   + Quoted(kNewLine);
        // IS DISTINCT FROM treats two nulls as equal and a null against a value as a change, so
        // only columns that really changed produce a line.
        parts << QStringLiteral("CASE WHEN OLD.") + c.name + QStringLiteral(" IS DISTINCT FROM NEW.") + c.name
                     + QStringLiteral(" THEN ") + shown + QStringLiteral(" ELSE '' END");
    }
    return Concat(parts);
}

// What a deleted row held, as "COLUMN: value" lines of its non-empty columns.
QString HeldValues(const Schema::Table &t)
{
    QStringList parts;
    for (const Schema::Column &c : t.columns) {
        if (ValueHidden(c))
            continue;
        // A null or an empty value yields no line, since AsText makes both ''.
        parts << QStringLiteral("CASE WHEN ") + AsText(QStringLiteral("OLD"), c.name) + QStringLiteral(" <> '' THEN ")
                     + Quoted(c.name + QStringLiteral(": ")) + QStringLiteral(" || CAST(OLD.") + c.name
                     + QStringLiteral(" AS TEXT) || ") + Quoted(kNewLine) + QStringLiteral(" ELSE '' END");
    }
    return Concat(parts);
}

QString AnyChanged(const Schema::Table &t)
{
    QStringList parts;
    // Serves as the update trigger's condition, so an update that changes no column writes no
    // pending row.
    for (const Schema::Column &c : t.columns)
        parts << QStringLiteral("OLD.") + c.name + QStringLiteral(" IS DISTINCT FROM NEW.") + c.name;
    return parts.join(QStringLiteral(" OR "));
}

QString NoteStatement(const QString &action, const Schema::Table &t, TArchiveVia via, const QString &row,
                      const QString &changes)
{
    const QStringList archive = ArchiveOf(via, row);
    return QStringLiteral("INSERT INTO ") + kPendingTable + QStringLiteral(" (") + kPendingColumns
           + QStringLiteral(") VALUES (") + Quoted(action) + QStringLiteral(", ") + Quoted(t.name) + QStringLiteral(", ")
           + RecordKey(t, row) + QStringLiteral(", ") + archive.join(QStringLiteral(", ")) + QStringLiteral(", ") + changes
           + u')';
}

struct TTrigger {
    QString name;
    QString event;
    QString table;
    QString when;
    QString statement;
};

QList<TTrigger> Triggers(const Engine::TBackend &engine)
{
    QList<TTrigger> list;
    for (const TLogged &logged : kLogged) {
        const Schema::Table *t = Schema::FindTable(QLatin1StringView(logged.table));
        const QString name = QStringLiteral("KXLOG_") + t->name;
        // Insert notes carry empty changes; the delete note reads OLD, because a deleted row has
        // no NEW.
        list << TTrigger{name + QStringLiteral("_I"), QStringLiteral("INSERT"), t->name, {},
                         NoteStatement(kAdd, *t, logged.via, QStringLiteral("NEW"), QStringLiteral("''"))}
             << TTrigger{name + QStringLiteral("_U"), QStringLiteral("UPDATE"), t->name, AnyChanged(*t),
                         NoteStatement(kEdit, *t, logged.via, QStringLiteral("NEW"), EditChanges(*t))}
             << TTrigger{name + QStringLiteral("_D"), QStringLiteral("DELETE"), t->name, {},
                         NoteStatement(kDelete, *t, logged.via, QStringLiteral("OLD"), HeldValues(*t))};
    }
    // The log only ever takes inserts, from Seal; the head may still be updated, which Seal needs,
    // but its row cannot be deleted.
    const QString refusal = engine.refuseStatement(QStringLiteral("操作日志不能修改或删除"));
    list << TTrigger{QStringLiteral("KXLOG_KEEP_U"), QStringLiteral("UPDATE"), kLogTable, {}, refusal}
         << TTrigger{QStringLiteral("KXLOG_KEEP_D"), QStringLiteral("DELETE"), kLogTable, {}, refusal}
         << TTrigger{QStringLiteral("KXLOG_KEEP_HEAD_D"), QStringLiteral("DELETE"), kHeadTable, {}, refusal};
    return list;
}

bool Run(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    QSqlQuery q(db);
    for (const QString &sql : statements) {
        // Stops at the first failing statement; statements already run stay run.
        if (!Engine::Exec(q, sql, error))
            return false;
    }
    return true;
}

// Connections known to hold the log (a database never loses it once it has it).
bool HasLog(QSqlDatabase &db)
{
    static QMutex mutex;
    static QSet<QString> known;
    // The key joins connection, database and host names, so a connection reopened on another
    // database is checked again.
    const QString id = db.connectionName() + u'|' + db.databaseName() + u'|' + db.hostName();
    {
        QMutexLocker lock(&mutex);
        // Only a positive answer is cached: a database without the log is asked again on every
        // call and is found once it has the log.
        if (known.contains(id))
            return true;
    }
    // The mutex is not held during this query; two threads may both ask and insert, which the set
    // absorbs.
    if (!Engine::BackendOf(db).columns(db, kPendingTable).contains(QStringLiteral("LOG_CHANGES")))
        return false;
    QMutexLocker lock(&mutex);
    known.insert(id);
    return true;
}

bool Fail(QString *error, const QSqlQuery &q)
{
    if (error)
        *error = QStringLiteral("操作日志写入错误: ") + q.lastError().text();
    return false;
}

void AddField(crypto_hash_sha256_state &state, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char length[4];
    // A four-byte big-endian length before each field keeps boundaries apart: a five-byte field
    // starts with 00 00 00 05, and ("ab","c") no longer hashes like ("a","bc").
    qToBigEndian<quint32>(quint32(bytes.size()), length);
    crypto_hash_sha256_update(&state, length, sizeof length);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
}

QString Text(const QSqlQuery &q, int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); }

// Thirteen columns in TEntry's field order; ReadEntry's indexes and Seal's thirteen placeholders
// rely on these positions.
const QString kLogColumns = QStringLiteral("LOG_SEQ, LOG_TIME, USE_NAME, PC_NAME, ") + kPendingColumns
                            + QStringLiteral(", PREV_HASH, ENTRY_HASH");

TEntry ReadEntry(const QSqlQuery &q)
{
    return TEntry{q.value(0).toLongLong(), Text(q, 1), Text(q, 2),  Text(q, 3),  Text(q, 4),  Text(q, 5),  Text(q, 6),
                  Text(q, 7),              Text(q, 8), Text(q, 9), Text(q, 10), Text(q, 11), Text(q, 12)};
}

} // namespace

const QStringList &LoggedTables()
{
    static const QStringList names = [] {
        QStringList list;
        for (const TLogged &logged : kLogged)
            list << QString::fromLatin1(logged.table);
        return list;
    }();
    return names;
}

bool CreateTriggers(QSqlDatabase db, QString *error)
{
    const Engine::TBackend &engine = Engine::BackendOf(db);
    for (const TTrigger &t : Triggers(engine)) {
        // The backend may turn one trigger into several statements; the first failure stops the
        // loop and leaves the triggers made before it in place.
        if (!Run(db, engine.rowTrigger(t.name, t.event, t.table, t.when, t.statement), error))
            return false;
    }
    return true;
}

bool DropTriggers(QSqlDatabase db, QString *error)
{
    const Engine::TBackend &engine = Engine::BackendOf(db);
    for (const TTrigger &t : Triggers(engine)) {
        if (!Run(db, engine.dropRowTrigger(t.name, t.table), error))
            return false;
    }
    return true;
}

QString EntryHash(const TEntry &e)
{
    // When libsodium cannot initialise the hash is empty, so Verify reports the first entry with a
    // stored hash as changed.
    if (sodium_init() < 0)
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    for (const QString &field : {QString::number(e.seq), e.time, e.user, e.pc, e.action, e.table, e.recordKey,
                                 e.archiveRecordId, e.archiveId, e.archiveName, e.changes, e.prevHash})
        AddField(state, field);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
}

bool Seal(QSqlDatabase db, QString *error)
{
    // A closed database, or one without the log, has nothing to seal and counts as success.
    if (!db.isOpen() || !HasLog(db))
        return true;
    const QString rowId = Engine::BackendOf(db).rowIdColumn();
    QSqlQuery noted(db);
    noted.setForwardOnly(true);
    if (!noted.exec(QStringLiteral("SELECT ") + rowId + QStringLiteral(", ") + kPendingColumns + QStringLiteral(" FROM ")
                    + kPendingTable + QStringLiteral(" ORDER BY ") + rowId))
        return Fail(error, noted);
    // All read before anything else runs: the server's driver keeps one result at a time.
    QList<TEntry> entries;
    // Ends as the highest row id read, which bounds the delete below.
    qint64 lastNoted = 0;
    while (noted.next()) {
        lastNoted = noted.value(0).toLongLong();
        entries << TEntry{0, {}, {}, {}, Text(noted, 1), Text(noted, 2), Text(noted, 3), Text(noted, 4),
                          Text(noted, 5), Text(noted, 6), Text(noted, 7), {}, {}};
    }
    noted.finish();
    // With nothing pending no lock is taken and nothing is written.
    if (entries.isEmpty())
        return true;
    // Sealers take their turns, so that every entry follows the one sealed last.
    QSqlQuery q(db);
    if (!Engine::LockForWriting(kHeadTable, db))
        return Fail(error, q);
    if (!q.exec(QStringLiteral("SELECT LAST_SEQ, LAST_HASH FROM ") + kHeadTable + QStringLiteral(" WHERE HEAD_ID = 1")))
        return Fail(error, q);
    const bool headStored = q.next();
    // Without a head row numbering starts at 1 and the first entry's prevHash is empty.
    qint64 seq = headStored ? q.value(0).toLongLong() : 0;
    QString hash = headStored ? Text(q, 1) : QString();
    q.finish();
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO ") + kLogTable + QStringLiteral(" (") + kLogColumns
                        + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return Fail(error, insert);
    // All entries of one seal share the same time, user and PC.
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString pc = QSysInfo::machineHostName();
    // Each entry's hash covers the one before: entry 6's prevHash is entry 5's entryHash, and hash
    // ends holding the last one for the head.
    for (TEntry &e : entries) {
        e.seq = ++seq;
        e.time = time;
        e.user = UserName;
        e.pc = pc;
        e.prevHash = hash;
        e.entryHash = EntryHash(e);
        hash = e.entryHash;
        for (const QVariant &v : QVariantList{e.seq, e.time, e.user, e.pc, e.action, e.table, e.recordKey,
                                              e.archiveRecordId, e.archiveId, e.archiveName, e.changes, e.prevHash,
                                              e.entryHash})
            insert.addBindValue(v);
        if (!insert.exec())
            return Fail(error, insert);
    }
    // Only rows up to the last one read are removed; pending rows with higher ids stay for the
    // next seal.
    if (!q.exec(QStringLiteral("DELETE FROM ") + kPendingTable + QStringLiteral(" WHERE ") + rowId
                + QStringLiteral(" <= ") + QString::number(lastNoted)))
        return Fail(error, q);
    // The head row is updated when it existed, else created with HEAD_ID 1.
    q.prepare(headStored ? QStringLiteral("UPDATE ") + kHeadTable + QStringLiteral(" SET LAST_SEQ = ?, LAST_HASH = ? WHERE HEAD_ID = 1")
                         : QStringLiteral("INSERT INTO ") + kHeadTable + QStringLiteral(" (LAST_SEQ, LAST_HASH, HEAD_ID) VALUES (?, ?, 1)"));
    q.addBindValue(seq);
    q.addBindValue(hash);
    return q.exec() || Fail(error, q);
}

bool Note(const QString &action, const QString &what, QSqlDatabase db)
{
    Engine::TTransaction transaction(db);
    // Without a transaction or without the log, nothing is written and Note reports false.
    if (!transaction.active() || !HasLog(db))
        return false;
    QSqlQuery q(db);
    // A note has empty table and record key and null archive columns; only the action and the text
    // vary. It waits in the pending table like a trigger's note, to be sealed when the transaction
    // commits.
    q.prepare(QStringLiteral("INSERT INTO ") + kPendingTable + QStringLiteral(" (") + kPendingColumns
              + QStringLiteral(") VALUES (?, '', '', NULL, NULL, NULL, ?)"));
    q.addBindValue(action);
    q.addBindValue(what);
    return q.exec() && transaction.commit();
}

bool Note(const QString &action, const QString &what) { return Note(action, what, Engine::Database()); }

TVerifyResult Verify(QSqlDatabase db)
{
    TVerifyResult r;
    if (!HasLog(db)) {
        r.message = QStringLiteral("数据库中没有操作日志");
        return r;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ") + kLogColumns + QStringLiteral(" FROM ") + kLogTable + QStringLiteral(" ORDER BY LOG_SEQ"))) {
        r.message = QStringLiteral("操作日志读不出来: ") + q.lastError().text();
        return r;
    }
    // Records the first bad number and its message and returns a copy of r, which ends Verify.
    auto bad = [&r](qint64 seq, const QString &what) {
        r.firstBad = seq;
        r.message = QStringLiteral("操作日志第 ") + QString::number(seq) + QStringLiteral(" 条") + what;
        return r;
    };
    QString prev;
    qint64 expected = 1;
    while (q.next()) {
        const TEntry e = ReadEntry(q);
        // A gap: with 1, 2, 4 the entry numbered 4 arrives while 3 is expected, so 3 is reported
        // removed.
        if (e.seq > expected)
            return bad(expected, QStringLiteral("被删除了"));
        // A repeat: a second 2 arrives while 3 is expected.
        if (e.seq < expected)
            return bad(e.seq, QStringLiteral("是插入的(编号重复)"));
        // A recomputed hash unlike the stored one means the entry's fields changed.
        if (EntryHash(e) != e.entryHash)
            return bad(e.seq, QStringLiteral("被修改了"));
        // Number and hash fit but the link does not: the entry was rebuilt, or the one before it
        // was removed.
        if (e.prevHash != prev)
            return bad(e.seq, QStringLiteral("是插入的,或它前面的记录被删除了"));
        prev = e.entryHash;
        ++expected;
        ++r.entries;
    }
    q.finish();
    if (!q.exec(QStringLiteral("SELECT LAST_SEQ, LAST_HASH FROM ") + kHeadTable + QStringLiteral(" WHERE HEAD_ID = 1"))) {
        r.message = QStringLiteral("操作日志读不出来: ") + q.lastError().text();
        return r;
    }
    // A missing head row reads as 0, which matches an empty log.
    const qint64 lastSeq = q.next() ? q.value(0).toLongLong() : 0;
    const QString lastHash = lastSeq > 0 ? Text(q, 1) : QString();
    q.finish();
    // The head counts past the log's end: a head at 10 with 8 entries reports entry 9 removed.
    if (lastSeq > r.entries)
        return bad(r.entries + 1, QStringLiteral("被删除了(日志的末尾少了记录)"));
    if (lastSeq < r.entries)
        return bad(lastSeq + 1, QStringLiteral("是插入的(日志的末尾多了记录)"));
    // Counts agree but the last hash does not: the final entry was changed or replaced as a whole.
    if (lastHash != prev)
        return bad(lastSeq, QStringLiteral("被修改或替换了"));
    // If the count cannot be read, unsealed stays 0 and the log still counts as whole.
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + kPendingTable) && q.next())
        r.unsealed = q.value(0).toLongLong();
    r.whole = true;
    r.message = QStringLiteral("操作日志完整,共 ") + QString::number(r.entries) + QStringLiteral(" 条")
                + (prev.isEmpty() ? QString() : QStringLiteral(",最后一条的SHA-256: ") + prev);
    return r;
}

} // namespace OperationLog
