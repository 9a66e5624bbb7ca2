/*
 * Maintains the embedded SQLite database file: integrity checks, file swaps, and a rebuild that
 * copies whatever can still be read. TFrozenDatabase opens a connection of its own and holds a
 * read transaction on it, so writers stay out. Meanwhile it serves the file's bytes as a read-only
 * QIODevice through SQLite's file object, and it can run an integrity check on a second thread.
 * Rebuild attaches a scratch file beside the live one, recreates the schema there and copies the
 * rows with TRebuilder, row by row where a table is damaged. It then rebuilds the full-text index,
 * checks the result, disconnects and swaps the file in with ReplaceDatabaseFile before
 * reconnecting.
 */
#include "data/EngineMaintenanceUnit.h"

#include "data/EngineUnit.h"
#include "data/FullTextIndexUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>

namespace Engine {

namespace {

// Every copied object is created under this schema name, as kx_rebuilt.<name>.
const QString kScratch = QStringLiteral("kx_rebuilt");
// A fixed name, so only one connection made by onOwnConnection exists at a time.
const QString kOwnConnection = QStringLiteral("KXMaintenanceConnection");

// Fills the optional message and returns false, so callers can write return fail(error, text).
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Runs work on a connection of its own to file, set up as every connection is.
bool onOwnConnection(const QString &file, QString *error, const std::function<bool(QSqlDatabase)> &work)
{
    // The connection is closed and removed even when opening failed, which frees the fixed name
    // for the next call. The QSqlDatabase copy handed to work is gone by the time removeDatabase
    // runs.
    bool ok = false;
    if (OpenConnection(kOwnConnection, file, error))
        ok = work(QSqlDatabase::database(kOwnConnection, false));
    QSqlDatabase::database(kOwnConnection, false).close();
    QSqlDatabase::removeDatabase(kOwnConnection);
    return ok;
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    // The driver handle is a QVariant holding a sqlite3 pointer only for the SQLite driver; the
    // type-name check gives nullptr for any other driver.
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

// Flushes a file (or a folder's entries) to the disk.
void syncPath(const QString &path, bool folder = false)
{
    // A file is opened read-write and a folder read-only as a directory, since fsync on the folder
    // is what makes a rename last. A path that cannot be opened is skipped without error.
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Doubles any double quote inside the name, so a"b becomes "a""b".
QString quoted(QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QStringList integrityLines(QSqlQuery &q, const QString &sql, QString *report)
{
    // A failed statement puts the engine's text in report and returns the single line error, which
    // never equals ok. A clean check returns exactly ok and clears report.
    if (!q.exec(sql)) {
        if (report)
            *report = q.lastError().text();
        return {QStringLiteral("error")};
    }
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    if (report)
        *report = lines == QStringList{QStringLiteral("ok")} ? QString() : lines.join(u'\n');
    return lines;
}

// One sqlite_master row: type, name, tbl_name and its CREATE text. The flags add whether it is a
// virtual table, a shadow table the engine made for one, or a table without rowid.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
    bool isVirtual = false;
    bool shadow = false;
    bool withoutRowid = false;
};

// The same statement, creating the object in the scratch database.
QString inScratch(const QString &sql)
{
    // Inserts the scratch schema before the object's name, so CREATE INDEX ix ON t(a) becomes
    // CREATE INDEX kx_rebuilt.ix ON t(a). Any other head gives an empty string, which create
    // counts as a structure error.
    static const char *const heads[] = {"CREATE TABLE ", "CREATE VIRTUAL TABLE ", "CREATE UNIQUE INDEX ",
                                        "CREATE INDEX ", "CREATE VIEW ",          "CREATE TRIGGER "};
    for (const char *head : heads) {
        const QLatin1StringView h(head);
        if (sql.startsWith(h, Qt::CaseInsensitive))
            return sql.left(h.size()) + kScratch + u'.' + sql.mid(h.size());
    }
    return {};
}

class TRebuilder {
public:
    // One forward-only query is reused for every schema read and copy, and each result is read
    // before the next exec.
    explicit TRebuilder(QSqlDatabase db) : m_db(db), m_q(db) { m_q.setForwardOnly(true); }

    bool readSchema(QList<SchemaObject> &objects, QString *error)
    {
        // Objects without sql, such as automatic indexes, and names beginning sqlite_ are left to
        // the engine. Rowid order keeps the order of creation.
        if (!m_q.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE sql IS NOT NULL "
                                     "AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid")))
            return fail(error, m_q.lastError().text());
        while (m_q.next()) {
            SchemaObject o{m_q.value(0).toString(), m_q.value(1).toString(), m_q.value(2).toString(),
                           m_q.value(3).toString()};
            o.isVirtual = o.sql.startsWith(QLatin1StringView("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive);
            objects << o;
        }
        // In table_list, column 2 is the kind (table, view, shadow, virtual) and column 4 the
        // without-rowid flag. Objects missing from it, such as indexes, get an empty kind and
        // false.
        if (!m_q.exec(QStringLiteral("PRAGMA main.table_list")))
            return fail(error, m_q.lastError().text());
        QHash<QString, std::pair<QString, bool>> kinds;
        while (m_q.next())
            kinds.insert(m_q.value(1).toString(), {m_q.value(2).toString(), m_q.value(4).toInt() != 0});
        for (SchemaObject &o : objects) {
            o.shadow = kinds.value(o.name).first == u"shadow";
            o.withoutRowid = kinds.value(o.name).second;
        }
        return true;
    }

    bool run(const QString &sql) { return m_q.exec(sql); }

    qint64 count(const QString &table)
    {
        // Counts the rows now in the scratch copy; an error also gives 0.
        return m_q.exec(QStringLiteral("SELECT count(*) FROM ") + kScratch + u'.' + quoted(table)) && m_q.next()
                   ? m_q.value(0).toLongLong()
                   : 0;
    }

    // Copies every readable row; false when some could not be read or written.
    bool copyRows(const SchemaObject &table)
    {
        QStringList columns;
        // Column 1 of table_info is the column name. A table whose columns cannot be listed counts
        // as not copied.
        if (!m_q.exec(QStringLiteral("PRAGMA main.table_info(") + quoted(table.name) + u')'))
            return false;
        while (m_q.next())
            columns << quoted(m_q.value(1).toString());
        if (columns.isEmpty())
            return false;
        // Listing rowid with the columns makes each row keep its rowid in the new file.
        const bool byRowid = !table.withoutRowid;
        const QString list = (byRowid ? QStringLiteral("rowid, ") : QString()) + columns.join(QStringLiteral(", "));
        // Creating a virtual table already wrote some of its shadow rows.
        const QString insert = (table.shadow ? QStringLiteral("INSERT OR REPLACE INTO ") : QStringLiteral("INSERT INTO "))
                               + kScratch + u'.' + quoted(table.name) + QStringLiteral(" (") + list + u')';
        const QString from = QStringLiteral(" FROM main.") + quoted(table.name);
        // A single INSERT … SELECT copies the whole table when every page can be read.
        if (m_q.exec(insert + QStringLiteral(" SELECT ") + list + from))
            return true;
        // Damaged: row by row, stepping over what cannot be read.
        QSqlQuery put(m_db);
        // One ? per listed column, rowid included: three columns with rowid give (?,?,?,?).
        put.prepare(insert + QStringLiteral(" VALUES (") + QStringList(columns.size() + (byRowid ? 1 : 0), QStringLiteral("?")).join(u',') + u')');
        return byRowid ? salvageByRowid(list, from, put) : salvageInOrder(list, from, put);
    }

private:
    bool putRow(const QSqlQuery &row, QSqlQuery &put)
    {
        // Binds the read row's values by position; put lists its columns in the same order as the
        // read.
        for (int i = 0; i < row.record().count(); ++i)
            put.bindValue(i, row.value(i));
        return put.exec();
    }

    // A table without rowid gives no point to resume from. The copy runs until the first read
    // error and then returns false, keeping the rows already written.
    bool salvageInOrder(const QString &list, const QString &from, QSqlQuery &put)
    {
        QSqlQuery read(m_db);
        read.setForwardOnly(true);
        bool whole = read.exec(QStringLiteral("SELECT ") + list + from);
        while (whole && read.next())
            whole = putRow(read, put);
        return whole && !read.lastError().isValid();
    }

    bool salvageByRowid(const QString &list, const QString &from, QSqlQuery &put)
    {
        QSqlQuery read(m_db);
        read.setForwardOnly(true);
        // Starts below every possible rowid, so the first read asks for all rows.
        qint64 last = std::numeric_limits<qint64>::min();
        bool whole = true;
        // Each pass reads forward in rowid order from last, and a read error sends it probing past
        // the damage. After 10000 damaged stretches it gives up.
        for (int damaged = 0; damaged < 10000; ++damaged) {
            read.prepare(QStringLiteral("SELECT ") + list + from + QStringLiteral(" WHERE rowid > ? ORDER BY rowid"));
            read.addBindValue(last);
            if (read.exec()) {
                while (read.next()) {
                    last = read.value(0).toLongLong();
                    // A row that fails to write does not stop the copy, but whole becomes false.
                    whole = putRow(read, put) && whole;
                }
                // The read reached its end without error, so the result is whether every row was
                // written.
                if (!read.lastError().isValid())
                    return whole;
            }
            whole = false;
            // Seek ever further past the damage for the next row that can be read.
            bool resumed = false;
            // Probes at last+1, +2, +4 and so on. With last at 100, the probes ask for rows above
            // 101, 102, 104, 108, until one answers. A probe that errors doubles the step. A probe
            // that finds no row and no error means the table ends there.
            for (qint64 step = 1; step > 0 && !resumed; step *= 2) {
                // Stops before last + step would overflow qint64.
                if (last > std::numeric_limits<qint64>::max() - step)
                    return false;
                QSqlQuery probe(m_db);
                probe.prepare(QStringLiteral("SELECT rowid") + from + QStringLiteral(" WHERE rowid > ? ORDER BY rowid LIMIT 1"));
                probe.addBindValue(last + step);
                if (!probe.exec())
                    continue;
                if (probe.next()) {
                    // Sets last one below the rowid found, so the next read's rowid > last starts
                    // at that row.
                    last = probe.value(0).toLongLong() - 1;
                    resumed = true;
                } else if (!probe.lastError().isValid()) {
                    return false; // nothing readable lies beyond
                }
            }
            if (!resumed)
                return false;
        }
        return false;
    }

    QSqlDatabase m_db;
    QSqlQuery m_q;
};

} // namespace

TFrozenDatabase::TFrozenDatabase(const QString &file)
    : m_file(file), m_connection(QStringLiteral("KXFrozenConnection") + QString::number(quintptr(this)))
{
}

TFrozenDatabase::~TFrozenDatabase() { release(); }

void TFrozenDatabase::release()
{
    // The check must end while the hold is kept.
    if (m_check.joinable())
        m_check.join();
    close();
    m_handle = nullptr;
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        // Committing ends the read transaction and with it the shared lock.
        db.commit();
        db.close();
    }
    // The QSqlDatabase copy has left scope by now; removeDatabase wants no copies of the
    // connection still in use.
    QSqlDatabase::removeDatabase(m_connection);
}

bool TFrozenDatabase::Freeze(QString *error)
{
    // Any earlier hold is released first, so Freeze can be called again on the same object.
    release();
    if (!QFileInfo(m_file).isFile())
        return fail(error, QStringLiteral("数据库文件不存在"));
    if (!OpenConnection(m_connection, m_file, error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // The first read of a transaction takes the engine's shared lock, kept to its end.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode")) || !q.next()) {
        const QString text = q.lastError().text();
        release();
        return fail(error, text);
    }
    // With a write-ahead log, committed pages live outside the file.
    if (q.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0) {
        release();
        return fail(error, QStringLiteral("数据库使用预写日志,不能单独读取数据库文件:") + m_file);
    }
    // Reading sqlite_master inside the transaction is what takes the lock; count(*) only forces a
    // read.
    if (!db.transaction() || !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
        const QString text = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
        release();
        return fail(error, text);
    }
    // finish lets the statement go while the transaction, and so the lock, stays open.
    q.finish();
    sqlite3 *handle = handleOf(db);
    sqlite3_int64 size = 0;
    // SQLITE_FCNTL_FILE_POINTER gives the sqlite3_file behind the main database. Its xFileSize and
    // xRead methods serve the device's size and reads.
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &m_handle) != SQLITE_OK || !m_handle
        || !m_handle->pMethods || m_handle->pMethods->xFileSize(m_handle, &size) != SQLITE_OK) {
        release();
        return fail(error, QStringLiteral("不能读数据库文件:") + m_file);
    }
    // The size is taken once, under the lock, so the device length stays fixed while the file is
    // held.
    m_size = size;
    return open(QIODevice::ReadOnly);
}

void TFrozenDatabase::StartVerify()
{
    // Does nothing unless the file is held and no check is running. The report starts as not
    // checked and is read only after Verified joins the thread.
    if (!isOpen() || m_check.joinable())
        return;
    m_checkReport = QStringLiteral("数据库没有检查");
    // A connection of the thread's own: it begins while the hold is kept, so it sees the same file.
    m_check = std::thread([this] {
        sqlite3 *db = nullptr;
        QStringList lines;
        // The file is opened read-only through the C API on the worker thread, since a Qt
        // connection may only be used on the thread that made it.
        if (sqlite3_open_v2(QFile::encodeName(m_file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            // A writer waiting for the hold to end keeps new readers out until it gives up.
            sqlite3_busy_timeout(db, 10000);
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
                int rc = SQLITE_ROW;
                while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
                    lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
                // A step that ends in anything other than SQLITE_DONE adds the engine's message,
                // so the report cannot read as just ok.
                if (rc != SQLITE_DONE)
                    lines << QString::fromUtf8(sqlite3_errmsg(db));
            } else {
                lines << QString::fromUtf8(sqlite3_errmsg(db));
            }
            sqlite3_finalize(statement);
        } else {
            lines << QString::fromUtf8(sqlite3_errmsg(db));
        }
        // sqlite3_close runs even when the open failed, to free the handle the C API still made.
        sqlite3_close(db);
        m_checkReport = lines == QStringList{QStringLiteral("ok")} ? QString() : lines.join(u'\n');
    });
}

bool TFrozenDatabase::Verified(QString *report)
{
    // Blocks until the check ends. After the join the thread is no longer joinable, so a second
    // call reports not checked.
    if (!m_check.joinable())
        return fail(report, QStringLiteral("数据库没有检查"));
    m_check.join();
    if (report)
        *report = m_checkReport;
    return m_checkReport.isEmpty();
}

qint64 TFrozenDatabase::readData(char *data, qint64 maxSize)
{
    // Reads at most 1 GiB per call so the count fits xRead's int: with maxSize at 3 GiB and 3 GiB
    // left, 1 GiB is read. The call returns 0 at the end, and -1 before Freeze or past the size.
    const qint64 count = std::min({maxSize, m_size - pos(), qint64(1) << 30});
    if (!m_handle || count < 0)
        return -1;
    if (count == 0)
        return 0;
    return m_handle->pMethods->xRead(m_handle, data, int(count), pos()) == SQLITE_OK ? count : -1;
}

bool VerifyFile(const QString &file, QString *report)
{
    // Opening a missing file would create an empty database that passes.
    if (!QFileInfo(file).isFile())
        return fail(report, QStringLiteral("数据库文件不存在"));
    // Runs the full check on a connection of its own; true only when the engine answers exactly
    // ok.
    return onOwnConnection(file, report, [report](QSqlDatabase db) {
        QSqlQuery q(db);
        return integrityLines(q, QStringLiteral("PRAGMA integrity_check"), report) == QStringList{QStringLiteral("ok")};
    });
}

bool VerifyTable(const QString &table, QString *report)
{
    QSqlQuery q(Database());
    return integrityLines(q, QStringLiteral("PRAGMA integrity_check(") + QuotedStr(table) + u')', report)
           == QStringList{QStringLiteral("ok")};
}

int FileSchemaVersion(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return -1;
    int version = -1;
    // The lambda always returns true, so a failed read simply leaves -1, the same value a missing
    // file gives.
    onOwnConnection(file, nullptr, [&version](QSqlDatabase db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
            version = q.value(0).toInt();
        return true;
    });
    return version;
}

QStringList RebuildScratchFiles(const QString &databaseFile)
{
    // The scratch file is the database name with .rebuild appended, followed by its journal, WAL
    // and shared-memory names. Rebuild removes all four before it starts.
    const QString scratch = databaseFile + QStringLiteral(".rebuild");
    return {scratch, scratch + QStringLiteral("-journal"), scratch + QStringLiteral("-wal"), scratch + QStringLiteral("-shm")};
}

QStringList CompanionFiles(const QString &databaseFile)
{
    // The live file's journal, WAL and shared-memory companions, plus its leftover scratch file.
    return {databaseFile + QStringLiteral("-journal"), databaseFile + QStringLiteral("-wal"),
            databaseFile + QStringLiteral("-shm"), databaseFile + QStringLiteral(".rebuild")};
}

bool ReplaceDatabaseFile(const QString &file, const QString &target, QString *error)
{
    const QStringList companions = CompanionFiles(target);
    // When the target still has a journal or WAL (the first two companions), opening it and
    // reading the schema lets the engine roll back or checkpoint them. Only after that are the
    // companions deleted, so no old journal stays beside the new file.
    if (QFileInfo::exists(target)
        && std::any_of(companions.begin(), companions.begin() + 2, [](const QString &f) { return QFileInfo::exists(f); })) {
        // The engine plays back (or checkpoints) what the old file still needs when it reads it.
        sqlite3 *old = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(target).constData(), &old, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(old, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close(old);
    }
    for (const QString &companion : companions) {
        // The file being moved in is skipped, since it may itself be the target's .rebuild
        // companion.
        if (companion != file && QFileInfo::exists(companion) && !QFile::remove(companion))
            return fail(error, QStringLiteral("不能删除文件:") + companion);
    }
    // The new file's data is flushed before the rename, and the folder after it.
    syncPath(file);
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(error, QStringLiteral("不能替换数据库文件:") + target);
    syncPath(QFileInfo(target).absolutePath(), true);
    return true;
}

TRebuildResult Rebuild(TProgress &progress)
{
    // Returns the outcome of each table; result.swapped tells whether the live file was replaced.
    TRebuildResult result;
    QSqlDatabase db = Database();
    const QString live = db.databaseName();
    const QString scratch = RebuildScratchFiles(live).constFirst();
    // Leftovers from an earlier rebuild would otherwise be attached as the scratch database.
    for (const QString &file : RebuildScratchFiles(live))
        QFile::remove(file);

    TRebuilder rebuilder(db);
    QList<SchemaObject> objects;
    if (!rebuilder.readSchema(objects, &result.error))
        return result;
    // The full-text index is made anew from the rows saved, never copied: a copy would still find
    // rows that could not be read, and a damaged index would stay damaged.
    const bool fullText = FullTextIndex::Exists(db);
    objects.removeIf([](const SchemaObject &o) { return FullTextIndex::IsIndexTable(o.name) || FullTextIndex::IsIndexTable(o.table); });
    {
        QSqlQuery attach(db);
        // The scratch path is bound as a value; only the schema name is spliced into the
        // statement.
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + kScratch);
        attach.addBindValue(scratch);
        if (!attach.exec()) {
            result.error = attach.lastError().text();
            return result;
        }
    }
    // The scratch file is not synced while it fills; ReplaceDatabaseFile flushes it before the
    // swap.
    rebuilder.run(QStringLiteral("PRAGMA ") + kScratch + QStringLiteral(".synchronous = OFF"));

    QHash<QString, int> tableIndex;
    for (const SchemaObject &o : std::as_const(objects)) {
        if (o.type == u"table") {
            // Keys are lower case because SQLite names ignore case. Every table starts out as
            // Copied.
            tableIndex.insert(o.name.toLower(), int(result.tables.size()));
            result.tables.append({o.name, TRebuiltTable::Copied});
        }
    }
    auto mark = [&](const QString &table, TRebuiltTable::Outcome outcome) {
        const int i = tableIndex.value(table.toLower(), -1);
        // An outcome only replaces a lower one in the enum's order; names missing from the list
        // are ignored.
        if (i >= 0 && result.tables[i].outcome < outcome)
            result.tables[i].outcome = outcome;
    };
    auto create = [&](const SchemaObject &o) {
        const QString sql = inScratch(o.sql);
        if (sql.isEmpty() || !rebuilder.run(sql))
            mark(o.table, TRebuiltTable::StructureError);
    };

    // Stays true until some table has been marked StructureError.
    auto structureIntact = [&result] {
        return std::none_of(result.tables.begin(), result.tables.end(),
                            [](const TRebuiltTable &t) { return t.outcome == TRebuiltTable::StructureError; });
    };

    progress.SetMaximum(result.tables.size());
    // Plain tables, then virtual tables (which make their shadow tables), then the rows; indexes,
    // views and triggers last, so that no trigger fires while rows are copied.
    for (const SchemaObject &o : std::as_const(objects))
        if (o.type == u"table" && !o.isVirtual && !o.shadow)
            create(o);
    for (const SchemaObject &o : std::as_const(objects))
        if (o.isVirtual)
            create(o);
    qint64 done = 0;
    for (const SchemaObject &o : std::as_const(objects)) {
        // Once any table could not be created, no further rows are copied, because such a rebuild
        // is never swapped in.
        if (o.type != u"table" || !structureIntact())
            continue;
        // Virtual tables get no copy of their own: their shadow tables carry the rows and are
        // copied as plain tables with INSERT OR REPLACE.
        if (!o.isVirtual && !rebuilder.copyRows(o))
            mark(o.name, TRebuiltTable::RowsLost);
        if (!o.isVirtual && tableIndex.contains(o.name.toLower()))
            result.tables[tableIndex.value(o.name.toLower())].rowsSaved = rebuilder.count(o.name);
        progress.SetPosition(++done);
        progress.StopPressed();
    }
    for (const char *type : {"index", "view", "trigger"})
        for (const SchemaObject &o : std::as_const(objects))
            if (o.type == QLatin1StringView(type))
                create(o);
    // A full-text index is made again from its content where its module can; not all can.
    for (const SchemaObject &o : std::as_const(objects))
        if (o.isVirtual)
            rebuilder.run(QStringLiteral("INSERT INTO ") + kScratch + u'.' + quoted(o.name) + u'(' + quoted(o.name)
                          + QStringLiteral(") VALUES('rebuild')"));
    // AUTOINCREMENT counters move over, so new keys keep rising past rows deleted before.
    rebuilder.run(QStringLiteral("INSERT OR REPLACE INTO ") + kScratch
                  + QStringLiteral(".sqlite_sequence SELECT * FROM main.sqlite_sequence"));
    // The schema version and application id are header values, so they do not travel with the
    // rows.
    for (const char *pragma : {"user_version", "application_id"}) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("PRAGMA main.") + QLatin1StringView(pragma)) && q.next())
            rebuilder.run(QStringLiteral("PRAGMA ") + kScratch + u'.' + QLatin1StringView(pragma) + QStringLiteral(" = ")
                          + QString::number(q.value(0).toLongLong()));
    }

    QString report;
    bool sound = structureIntact();
    // The program's full-text index is remade on a separate connection to the scratch file, which
    // by now holds all the rows.
    if (sound && fullText)
        sound = onOwnConnection(scratch, &report,
                                [&](QSqlDatabase fresh) { return FullTextIndex::Rebuild(fresh, progress, &report); });
    if (sound) {
        QSqlQuery check(db);
        sound = integrityLines(check, QStringLiteral("PRAGMA ") + kScratch + QStringLiteral(".integrity_check"), &report)
                == QStringList{QStringLiteral("ok")};
    }
    // The scratch database is detached before the live connection closes and the file is renamed.
    rebuilder.run(QStringLiteral("DETACH DATABASE ") + kScratch);
    if (!sound) {
        // A table that could not be made again would be lost with the swap: keep the old file.
        result.error = structureIntact() ? report : QString();
        QFile::remove(scratch);
        return result;
    }
    const QString folder = QFileInfo(live).absolutePath();
    // The live connection closes before the swap, and Connect reopens the folder's database
    // whether or not the swap worked. Its error is reported only when no earlier error was.
    Disconnect();
    result.swapped = ReplaceDatabaseFile(scratch, live, &result.error);
    if (!result.swapped)
        QFile::remove(scratch);
    QString error;
    if (!Connect(folder, &error) && result.error.isEmpty())
        result.error = error;
    return result;
}

} // namespace Engine
