// The embedded engine: one SQLite file in the data folder.
#include "data/EngineBackend.h"

#include "data/FullTextIndexUnit.h"
#include "data/FullTextUnit.h"
#include "data/KXSqlShape.h"
#include "data/SqliteHandleUnit.h"
#include "data/SqlTranslateUnit.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace Engine {

// Gives null when the connection is closed or when its driver's handle is not a sqlite3 pointer.
// Checking the type name first means the cast below is only made on a QVariant that really holds
// that pointer type.
sqlite3 *NativeHandle(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant v = db.driver()->handle();
    return v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(v.constData())
                                                                  : nullptr;
}

namespace {

// Rows a list reads at a time (TKXQueryModel::BlockSize).
constexpr int kBlockRows = 256;

class TSqliteBackend final : public TBackend {
public:
    TEdition edition() const override { return TEdition::Embedded; }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    bool setUp(QSqlDatabase &db, QString *error) const override
    {
        // The full-text index's triggers run the tokenizer on every write of archive data.
        if (!FullText::Register(db, error))
            return false;
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Other programs on the same file wait their turn rather than fail: every write is short.
        pragma.exec(QStringLiteral("PRAGMA busy_timeout = 10000"));
        // A row replaced by INSERT OR REPLACE leaves the full-text index through its delete triggers.
        pragma.exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
        return true;
    }

    // Only ownFunctions is set. The other dialect rewrites stay off for this engine because it
    // already behaves the way they imitate.
    QString translate(const QString &sql) const override
    {
        SqlTranslate::TDialect dialect;
        dialect.ownFunctions = true;
        return SqlTranslate::Translate(sql, dialect);
    }

    // sqlite3_get_autocommit returns 0 only while a transaction is open. A closed or foreign
    // connection has no handle and counts as not in a transaction.
    bool inTransaction(const QSqlDatabase &db) const override
    {
        sqlite3 *handle = NativeHandle(db);
        return handle && sqlite3_get_autocommit(handle) == 0;
    }

    // The write lock at once: two writers never both read and then both write.
    QString beginWriting() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    // The transaction holds the database's one write lock already.
    bool lockForWriting(QSqlDatabase &db, const QString &) const override { return inTransaction(db); }

    // EXCLUSIVE also keeps readers on other connections out until the transaction ends, not only
    // other writers.
    bool beginExclusive(QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }

    QString rowIdColumn() const override { return QStringLiteral("rowid"); }
    bool orderUnorderedRows() const override { return false; }

    // Sorted without regard to case, so callers get the same order however the names were written
    // when created.
    QStringList tables(const QSqlDatabase &db) const override
    {
        QStringList names = db.tables(QSql::Tables);
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    QSet<QString> columns(const QSqlDatabase &db, const QString &table) const override
    {
        QSet<QString> names;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("PRAGMA table_info(") + table + u')')) {
            while (q.next())
                names.insert(q.value(1).toString().toUpper());
        }
        return names;
    }

    QString columnType(Schema::ColType type, int width) const override
    {
        switch (type) {
        case Schema::ColType::Text:
            // A positive width gives, for example, VARCHAR(40). Zero or a negative width gives an
            // unbounded TEXT column.
            return width > 0 ? QStringLiteral("VARCHAR(") + QString::number(width) + u')' : QStringLiteral("TEXT");
        case Schema::ColType::Number:
            return QStringLiteral("DOUBLE");
        case Schema::ColType::Integer:
            return QStringLiteral("INTEGER");
        case Schema::ColType::Date:
            return QStringLiteral("DATE");
        case Schema::ColType::Blob:
            return QStringLiteral("BLOB");
        }
        // Reached only for a value outside the enumerators; the caller then gets an empty type.
        return {};
    }

    QStringList extraColumns() const override
    {
        // New rows start with a row version of 0 without the inserting statement naming the
        // column.
        return {kRowVersionColumn + QStringLiteral(" INTEGER NOT NULL DEFAULT 0")};
    }

    QStringList afterCreate(const QString &) const override { return {}; }

    QStringList rowTrigger(const QString &name, const QString &event, const QString &table, const QString &when,
                           const QString &statement) const override
    {
        // The old trigger is dropped first, so running these two statements again replaces the
        // trigger instead of failing. For example, name t, event INSERT, table a and an empty when
        // give "CREATE TRIGGER t AFTER INSERT ON a FOR EACH ROW BEGIN s; END".
        return {QStringLiteral("DROP TRIGGER IF EXISTS ") + name,
                QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER ") + event + QStringLiteral(" ON ")
                    + table + QStringLiteral(" FOR EACH ROW")
                    + (when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when) + QStringLiteral(" BEGIN ")
                    + statement + QStringLiteral("; END")};
    }

    QStringList dropRowTrigger(const QString &name, const QString &) const override
    {
        return {QStringLiteral("DROP TRIGGER IF EXISTS ") + name};
    }

    QString refuseStatement(const QString &message) const override
    {
        // Meant as a trigger statement: RAISE(ABORT) ends the statement that fired the trigger
        // with message as its error text.
        return QStringLiteral("SELECT RAISE(ABORT, '") + message + QStringLiteral("')");
    }

    QString keyConstraint(const QStringList &keys) const override
    {
        return QStringLiteral("PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + u')';
    }

    QString createIndex(const QString &name, const QString &table, const QStringList &columns) const override
    {
        return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table + u'('
               + columns.join(QStringLiteral(", ")) + u')';
    }

    // Double quotes keep the name's case and let it hold reserved words. Reported names need no
    // mapping in this engine.
    QString quotedName(const QString &name) const override { return u'"' + name + u'"'; }
    QString columnName(const QString &reported) const override { return reported; }

    // The engine guesses how many rows a range on a condition's column holds, and then sorts them
    // all; a list holding a good part of its table has a page sooner by walking the index of its
    // order. The statement names that index (rows' own table first in its FROM).
    QString preferIndex(const QSqlDatabase &db, const QString &rowsSql, const QString &table,
                        const QStringList &columns, qint64 count) const override
    {
        QSqlQuery q(db);
        // The query is left unchanged unless count² exceeds kBlockRows × MAX(rowid). For example,
        // with MAX(rowid) 100000 the bound is 25,600,000: a count of 10000 (10⁸) gets the hint,
        // while a count of 1000 (10⁶) does not. An empty column list, a zero count or a failed
        // query also leave it unchanged.
        if (columns.isEmpty() || count == 0 || !q.exec(QStringLiteral("SELECT MAX(rowid) FROM ") + table) || !q.next()
            || double(count) * double(count) <= double(kBlockRows) * q.value(0).toDouble())
            return rowsSql;
        QStringList indexes;
        if (!q.exec(QStringLiteral("PRAGMA index_list(") + table + u')'))
            return rowsSql;
        while (q.next()) {
            // Partial indexes are skipped, because they may not hold every row the list reads.
            if (q.value(QStringLiteral("partial")).toInt() == 0)
                indexes << q.value(QStringLiteral("name")).toString();
        }
        for (const QString &index : std::as_const(indexes)) {
            QStringList indexed;
            if (!q.exec(QStringLiteral("PRAGMA index_xinfo(") + QuotedStr(index) + u')'))
                continue;
            while (q.next()) {
                // Only key columns (key = 1) are compared, not the rowid that index_xinfo also
                // lists. A descending key column is recorded as empty, so such an index matches
                // only an all-ascending order written in upper case, like the set from columns().
                if (q.value(QStringLiteral("key")).toInt() == 1)
                    indexed << (q.value(QStringLiteral("desc")).toInt() == 0
                                    ? q.value(QStringLiteral("name")).toString().toUpper()
                                    : QString());
            }
            // The index must list exactly the order columns, in the same sequence. The hint goes
            // right after the first FROM item that KXSqlShape reports, which is the rows' own
            // table.
            if (indexed == columns) {
                const KXSqlShape rows = KXSqlShape::Parse(rowsSql);
                return rows.text.left(rows.firstItemEnd) + QStringLiteral(" INDEXED BY \"") + index + u'"'
                       + rows.text.mid(rows.firstItemEnd);
            }
        }
        return rowsSql;
    }

    int schemaVersion(const QSqlDatabase &db, bool *ok) const override
    {
        QSqlQuery q(db);
        *ok = q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
        return *ok ? q.value(0).toInt() : 0;
    }

    bool setSchemaVersion(QSqlDatabase &db, int version, QString *error) const override
    {
        QSqlQuery q(db);
        return Exec(q, QStringLiteral("PRAGMA user_version = ") + QString::number(version), error);
    }

    TErrorKind classify(const QSqlError &error) const override
    {
        // SQLite's primary result codes, the low byte of the extended ones.
        enum { Busy = 5, Locked = 6, CantOpen = 14, TooBig = 18, Constraint = 19, NotADatabase = 26 };
        bool ok = false;
        // Masking keeps the primary code. For example, the extended code 2067 gives 2067 & 0xFF =
        // 19, a constraint error. A native code that is not a number switches on 0 and comes out
        // as Other.
        const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
        const QString text = error.databaseText();
        switch (ok ? code : 0) {
        case Constraint:
            // All constraint failures share code 19, so the engine's message text tells a broken
            // reference apart from a duplicate key.
            if (text.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive))
                return TErrorKind::Reference;
            if (text.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive)
                || text.contains(QStringLiteral("PRIMARY KEY"), Qt::CaseInsensitive))
                return TErrorKind::Duplicate;
            return TErrorKind::Other;
        case CantOpen:
        case NotADatabase:
            return TErrorKind::CannotOpen;
        case TooBig:
            return TErrorKind::TooBig;
        case Busy:
        case Locked:
            return TErrorKind::Busy;
        default:
            return TErrorKind::Other;
        }
    }

    // A local file has no link to lose and no register of other users, so these answers are
    // constant.
    bool connectionAlive(const QSqlDatabase &) const override { return true; }
    bool linkBroken(QSqlDatabase &) const override { return false; }
    QStringList otherUsers(const QSqlDatabase &) const override { return {}; }
    void announceUser(QSqlDatabase &, const QString &) const override {}

    bool verify(QSqlDatabase &db, QString *report) const override
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
            if (report)
                *report = q.lastError().text();
            return false;
        }
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString();
        q.finish();
        // A sound database answers with the single line "ok". That line is dropped, so only real
        // problems remain in the list.
        if (lines == QStringList{QStringLiteral("ok")})
            lines.clear();
        // The full-text index is part of the database: its own check runs too.
        QStringList index;
        FullTextIndex::Verify(db, &index);
        lines << index;
        // Sound only when neither check reported anything. The report is then cleared rather than
        // left as it was.
        const bool ok = lines.isEmpty();
        if (report)
            *report = ok ? QString() : lines.join(u'\n');
        return ok;
    }

    bool pack(QSqlDatabase &db, QString *error) const override
    {
        // The full-text index is packed too: merged into one piece it is smaller and quicker.
        if (!FullTextIndex::Optimize(db, error))
            return false;
        QSqlQuery q(db);
        // Without free pages there is no space to give back, and the whole file would be rewritten.
        if (q.exec(QStringLiteral("PRAGMA freelist_count")) && q.next() && q.value(0).toLongLong() == 0)
            return true;
        q.finish();
        if (q.exec(QStringLiteral("VACUUM")))
            return true;
        if (error)
            *error = q.lastError().text();
        return false;
    }
};

} // namespace

// Built once, on the first call; every caller shares that one stateless instance.
const TBackend &SqliteBackend()
{
    static const TSqliteBackend backend;
    return backend;
}

} // namespace Engine
