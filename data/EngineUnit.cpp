#include "data/EngineUnit.h"

#include "data/FullTextIndexUnit.h"
#include "data/FullTextUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <cmath>
#include <sqlite3.h>

EDBEngineError::EDBEngineError(const QSqlError &e, const QString &s)
    : std::runtime_error(e.text().toStdString()), error(e), sql(s)
{
}

int EDBEngineError::nativeCode() const
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

namespace Engine {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Index just past the string literal that starts at i (a quote), or sql.size().
qsizetype skipLiteral(const QString &sql, qsizetype i)
{
    const QChar quote = sql[i];
    ++i;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// Index of the ')' matching the '(' at open, or -1.
qsizetype matchParen(const QString &sql, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            i = skipLiteral(sql, i);
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i;
        ++i;
    }
    return -1;
}

// Position of the keyword at parenthesis depth 0 inside [from, to), or -1.
qsizetype findKeyword(const QString &sql, qsizetype from, qsizetype to, QLatin1StringView word)
{
    int depth = 0;
    for (qsizetype i = from; i < to;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            i = skipLiteral(sql, i);
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && (i == from || !isWordChar(sql[i - 1]))
                 && QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0
                 && (i + word.size() >= to || !isWordChar(sql[i + word.size()])))
            return i;
        ++i;
    }
    return -1;
}

// If a function call name( starts at i, returns the index of its '('.
qsizetype callOpenParen(const QString &sql, qsizetype i, QLatin1StringView name)
{
    if (i > 0 && isWordChar(sql[i - 1]))
        return -1;
    if (QStringView(sql).mid(i, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return -1;
    qsizetype j = i + name.size();
    while (j < sql.size() && sql[j].isSpace())
        ++j;
    return j < sql.size() && sql[j] == u'(' ? j : -1;
}

QString rewriteSubstring(const QString &inner)
{
    const qsizetype from = findKeyword(inner, 0, inner.size(), QLatin1StringView("FROM"));
    if (from < 0)
        return {};
    const qsizetype forAt = findKeyword(inner, from + 4, inner.size(), QLatin1StringView("FOR"));
    const QString value = TranslateSql(inner.left(from).trimmed());
    if (forAt < 0)
        return QStringLiteral("substr(%1, %2)").arg(value, TranslateSql(inner.mid(from + 4).trimmed()));
    return QStringLiteral("substr(%1, %2, %3)")
        .arg(value, TranslateSql(inner.mid(from + 4, forAt - from - 4).trimmed()),
             TranslateSql(inner.mid(forAt + 3).trimmed()));
}

QString rewriteExtract(const QString &inner)
{
    const qsizetype from = findKeyword(inner, 0, inner.size(), QLatin1StringView("FROM"));
    if (from < 0)
        return {};
    const QString part = inner.left(from).trimmed().toUpper();
    const QString value = TranslateSql(inner.mid(from + 4).trimmed());
    QString format;
    if (part == u"YEAR")
        format = QStringLiteral("%Y");
    else if (part == u"MONTH")
        format = QStringLiteral("%m");
    else if (part == u"DAY")
        format = QStringLiteral("%d");
    else
        return {};
    return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(format, value);
}

bool isIdentifierPath(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(text).hasMatch();
}

// The word (or single character) just before position end, blanks skipped.
QString tokenBefore(const QString &text, qsizetype end)
{
    qsizetype j = end;
    while (j > 0 && text[j - 1].isSpace())
        --j;
    if (j == 0)
        return {};
    qsizetype k = j;
    while (k > 0 && isWordChar(text[k - 1]))
        --k;
    return k < j ? text.mid(k, j - k).toUpper() : QString(text[j - 1]);
}

// "SUBSTRING(column FROM 1 FOR n) = 'n characters'" on a text column is a prefix test: written as a
// range so that an index on the column can answer it. Only where nothing around the comparison
// binds tighter than it. Returns the index past the literal (and the range in out), or -1.
qsizetype rewritePrefixEquality(const QString &sql, const QString &done, qsizetype open, qsizetype close, QString *out)
{
    static const QStringList before =
        QStringLiteral("( , WHERE AND OR NOT ON WHEN THEN ELSE HAVING SELECT").split(u' ');
    static const QStringList after =
        QStringLiteral("AND OR THEN ELSE END WHEN ORDER GROUP LIMIT UNION EXCEPT INTERSECT HAVING FROM").split(u' ');
    const QString lead = tokenBefore(done, done.size());
    if (!lead.isEmpty() && !before.contains(lead))
        return -1;
    const QString inner = sql.mid(open + 1, close - open - 1);
    const qsizetype from = findKeyword(inner, 0, inner.size(), QLatin1StringView("FROM"));
    const qsizetype forAt = from < 0 ? -1 : findKeyword(inner, from + 4, inner.size(), QLatin1StringView("FOR"));
    if (forAt < 0)
        return -1;
    const QString column = inner.left(from).trimmed();
    bool lengthOk = false;
    const int length = inner.mid(forAt + 3).trimmed().toInt(&lengthOk);
    if (!isIdentifierPath(column) || inner.mid(from + 4, forAt - from - 4).trimmed() != u"1" || !lengthOk
        || length < 0 || !Schema::IsTextColumn(column.section(u'.', -1)))
        return -1;
    qsizetype i = close + 1;
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    if (i >= sql.size() || sql[i] != u'=')
        return -1;
    ++i;
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    if (i >= sql.size() || sql[i] != u'\'')
        return -1;
    const qsizetype end = skipLiteral(sql, i);
    if (end > sql.size() || sql[end - 1] != u'\'' || end - i < 2)
        return -1;
    QString prefix = sql.mid(i + 1, end - i - 2);
    prefix.replace(QStringLiteral("''"), QStringLiteral("'"));
    if (prefix.toUcs4().size() != length)
        return -1;
    qsizetype k = end;
    while (k < sql.size() && sql[k].isSpace())
        ++k;
    if (k < sql.size() && sql[k] != u')' && sql[k] != u',' && sql[k] != u';') {
        qsizetype w = k;
        while (w < sql.size() && isWordChar(sql[w]))
            ++w;
        if (!after.contains(sql.mid(k, w - k).toUpper()))
            return -1;
    }
    *out = PrefixRange(column, prefix);
    return end;
}

} // namespace

QString PrefixRange(const QString &column, const QString &prefix)
{
    // The first text after every text that starts with prefix: its last character raised by one
    // (surrogates skipped); a last character that cannot be raised goes and the one before it is.
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty() && points.last() >= 0x10FFFF)
        points.removeLast();
    const QString low = column + QStringLiteral(" >= ") + QuotedStr(prefix);
    if (points.isEmpty())
        return u'(' + low + u')';
    points.last() = points.last() == 0xD7FF ? 0xE000 : points.last() + 1;
    QString upper;
    for (uint c : std::as_const(points))
        upper += QChar::fromUcs4(char32_t(c));
    return u'(' + low + QStringLiteral(" AND ") + column + QStringLiteral(" < ") + QuotedStr(upper) + u')';
}

QString TranslateSql(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = skipLiteral(sql, i);
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        bool rewritten = false;
        for (const auto &[name, rewrite] :
             {std::pair{QLatin1StringView("SUBSTRING"), &rewriteSubstring},
              std::pair{QLatin1StringView("EXTRACT"), &rewriteExtract}}) {
            const qsizetype open = callOpenParen(sql, i, name);
            if (open < 0)
                continue;
            const qsizetype close = matchParen(sql, open);
            if (close < 0)
                continue;
            if (name == QLatin1StringView("SUBSTRING")) {
                QString range;
                if (const qsizetype past = rewritePrefixEquality(sql, out, open, close, &range); past > 0) {
                    out += range;
                    i = past;
                    rewritten = true;
                    break;
                }
            }
            const QString replacement = rewrite(sql.mid(open + 1, close - open - 1));
            if (replacement.isEmpty())
                continue;
            out += replacement;
            i = close + 1;
            rewritten = true;
            break;
        }
        if (!rewritten) {
            out += c;
            ++i;
        }
    }
    return out;
}

QString QuotedStr(const QString &value)
{
    QString v = value;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

QString SqlDate(const QDate &date)
{
    return date.isValid() ? u'\'' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'\'' : QStringLiteral("NULL");
}

QString SqlDate(const QString &text) { return SqlDate(ParseDate(text)); }

QDate ParseDate(const QString &text)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    auto m = separated.match(t);
    if (!m.hasMatch())
        m = compact.match(t);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool IsNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u',');
    if (t.isEmpty())
        return false;
    bool ok = false;
    // "inf" and "nan" parse, but are no value a column can hold or SQL text can carry.
    return std::isfinite(t.toDouble(&ok)) && ok;
}

bool AliasExists(const QString &alias)
{
    auto store = OpenSettingsStore();
    return store && store->contains(alias);
}

QString GetAliasPath(const QString &alias)
{
    auto store = OpenSettingsStore();
    return store ? store->value(alias).toString() : QString();
}

void SetAliasPath(const QString &path, const QString &alias)
{
    if (auto store = OpenSettingsStore())
        store->setValue(alias, QDir::toNativeSeparators(path));
}

QString DatabaseFile(const QString &dataPath) { return QDir(dataPath).filePath(kDatabaseFileName); }

bool Connect(const QString &dataPath, QString *error)
{
    return OpenConnection(kDatabaseName, DatabaseFile(dataPath), error);
}

bool OpenConnection(const QString &connectionName, const QString &file, QString *error)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                             : QSqlDatabase::addDatabase("QSQLITE", connectionName);
    if (db.isOpen())
        db.close();
    db.setDatabaseName(file);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // The full-text index's triggers run the tokenizer on every write of archive data.
    if (!FullText::Register(db, error)) {
        db.close();
        return false;
    }
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    pragma.exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
    // A row replaced by INSERT OR REPLACE leaves the full-text index through its delete triggers.
    pragma.exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
    return true;
}

void Disconnect()
{
    if (!QSqlDatabase::contains(kDatabaseName))
        return;
    QSqlDatabase::database(kDatabaseName, false).close();
}

QSqlDatabase Database() { return QSqlDatabase::database(kDatabaseName); }

QStringList ListTables()
{
    QStringList names = Database().tables(QSql::Tables);
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool BeginExclusive()
{
    QSqlQuery q(Database());
    return q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

bool Commit() { return Database().commit(); }

void Rollback() { Database().rollback(); }

sqlite3 *NativeHandle(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant v = db.driver()->handle();
    return v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(v.constData())
                                                                  : nullptr;
}

namespace {
bool Run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}
} // namespace

bool InTransaction(const QSqlDatabase &db)
{
    sqlite3 *handle = NativeHandle(db);
    return handle && sqlite3_get_autocommit(handle) == 0;
}

TTransaction::TTransaction(QSqlDatabase db) : m_db(db)
{
    if (!m_db.isOpen())
        return;
    if (InTransaction(m_db)) {
        static std::atomic<int> counter{0};
        m_savepoint = QStringLiteral("kx_part_") + QString::number(++counter);
        m_begun = Run(m_db, QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_begun = Run(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    }
}

TTransaction::~TTransaction()
{
    if (m_begun && !m_done)
        rollback();
}

void TTransaction::rollback()
{
    m_done = true;
    if (m_savepoint.isEmpty()) {
        if (InTransaction(m_db))
            Run(m_db, QStringLiteral("ROLLBACK"));
        return;
    }
    Run(m_db, QStringLiteral("ROLLBACK TO ") + m_savepoint);
    Run(m_db, QStringLiteral("RELEASE ") + m_savepoint);
}

bool TTransaction::commit()
{
    if (!m_begun || m_done)
        return false;
    if (Run(m_db, (m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint))) {
        m_done = true;
        return true;
    }
    rollback();
    return false;
}

bool Exec(QSqlQuery &query, const QString &sql, QString *error)
{
    if (query.exec(sql))
        return true;
    if (error)
        *error = QStringLiteral("数据库操作错误: ") + query.lastError().text() + u'\n' + sql;
    return false;
}

bool ExecPrepared(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    if (error)
        *error = QStringLiteral("数据库操作错误: ") + query.lastError().text() + u'\n' + query.lastQuery();
    return false;
}

bool Verify(QString *report)
{
    QSqlQuery q(Database());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
        if (report)
            *report = q.lastError().text();
        return false;
    }
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    q.finish();
    if (lines == QStringList{QStringLiteral("ok")})
        lines.clear();
    // The full-text index is part of the database: its own check runs too.
    QStringList index;
    FullTextIndex::Verify(Database(), &index);
    lines << index;
    const bool ok = lines.isEmpty();
    if (report)
        *report = ok ? QString() : lines.join(u'\n');
    return ok;
}

bool Pack(QString *error)
{
    // The full-text index is packed too: merged into one piece it is smaller and quicker.
    if (!FullTextIndex::Optimize(Database(), error))
        return false;
    QSqlQuery q(Database());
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

} // namespace Engine
