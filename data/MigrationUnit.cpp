/*
 * Copies every schema table from one database into an empty one, then checks the copy by digests.
 * Copy refuses a target that already holds tables and creates the schema there. It drops the log
 * triggers so copied rows are not noted again, then copies all tables but the pending one in one
 * transaction and restores the triggers before committing. The pending table follows after the
 * commit. Digest then runs on both sides of each table. copyValue serves both the copy and
 * canonical, so a value is normalised the same way where it is written and where it is compared.
 */
#include "data/MigrationUnit.h"

#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace Migration {

namespace {

QStringList columnNames(const Schema::Table &table)
{
    QStringList names;
    for (const Schema::Column &c : table.columns)
        names << c.name;
    return names;
}

bool isEmptyText(const QVariant &v) { return v.typeId() == QMetaType::QString && v.toString().isEmpty(); }

// A value as the copy writes it: the program's date text, and no empty text where a number or a
// date belongs (the server refuses it; the program never writes it).
QVariant copyValue(const Schema::Column &column, const QVariant &read)
{
    const QVariant v = Engine::ReadValue(read);
    // Only number, integer and date columns are affected: empty text read there becomes a null
    // value, while text and blob columns keep their empty text.
    if (column.type != Schema::ColType::Text && column.type != Schema::ColType::Blob && isEmptyText(v))
        return {};
    return v;
}

// The same value in the same bytes on both engines.
QByteArray canonical(const Schema::Column &column, const QVariant &read)
{
    const QVariant v = copyValue(column, read);
    // Null maps to a one-byte marker, so it differs from empty text, which contributes no bytes.
    if (v.isNull())
        return QByteArrayLiteral("\x01");
    switch (column.type) {
    case Schema::ColType::Number:
    case Schema::ColType::Integer: {
        bool number = false;
        const double d = v.toDouble(&number);
        // Numbers pass through a double printed with 17 significant digits, so an integer 42 from
        // one engine and a real 42.0 from the other both give "42"; text that does not parse as a
        // number is hashed as it stands.
        return number ? QByteArray::number(d, 'g', 17) : v.toString().toUtf8();
    }
    case Schema::ColType::Blob:
        return v.toByteArray().toHex();
    case Schema::ColType::Date:
    case Schema::ColType::Text:
        break;
    }
    return v.toString().toUtf8();
}

// Rows a multi-row INSERT carries: the server takes at most 65535 values in one statement.
int batchRows(int columns) { return std::max(1, std::min(500, 30000 / std::max(1, columns))); }

bool flush(QSqlDatabase &target, const Schema::Table &table, const QList<QVariantList> &rows, QString *error)
{
    if (rows.isEmpty())
        return true;
    // One placeholder group per row: for columns A,B and three rows the statement reads INSERT
    // INTO T(A,B) VALUES (?,?),(?,?),(?,?).
    const QString one = u'(' + QStringList(table.columns.size(), QStringLiteral("?")).join(u',') + u')';
    QSqlQuery insert(target);
    if (!insert.prepare(QStringLiteral("INSERT INTO ") + table.name + u'(' + columnNames(table).join(u',')
                        + QStringLiteral(") VALUES ") + QStringList(rows.size(), one).join(u','))) {
        *error = insert.lastError().text();
        return false;
    }
    // Placeholders are bound positionally in row-major order, so each row must hold exactly one
    // value per column, in the schema's column order.
    int at = 0;
    for (const QVariantList &row : rows) {
        for (const QVariant &v : row)
            insert.bindValue(at++, v);
    }
    if (!insert.exec()) {
        *error = table.name + QStringLiteral(": ") + insert.lastError().text();
        return false;
    }
    return true;
}

bool copyRows(QSqlDatabase &source, QSqlDatabase &target, const Schema::Table &table, qint64 *copied, QString *error)
{
    // Clearing first keeps rows the schema created from staying beside the copied ones.
    QSqlQuery clear(target);
    // The schema's shipped rows come with the copy, as the source holds them.
    if (!clear.exec(QStringLiteral("DELETE FROM ") + table.name)) {
        *error = table.name + QStringLiteral(": ") + clear.lastError().text();
        return false;
    }
    QSqlQuery read(source);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT ") + columnNames(table).join(u',') + QStringLiteral(" FROM ") + table.name)) {
        *error = table.name + QStringLiteral(": ") + read.lastError().text();
        return false;
    }
    // At most 500 rows and at most 30000 values per statement: 10 columns give 500 rows, 100
    // columns give 300, and a table with no columns still gets 500.
    const int batch = batchRows(int(table.columns.size()));
    QList<QVariantList> rows;
    while (read.next()) {
        QVariantList row;
        for (int i = 0; i < table.columns.size(); ++i)
            row << copyValue(table.columns.at(i), read.value(i));
        rows << row;
        ++*copied;
        if (rows.size() == batch) {
            if (!flush(target, table, rows, error))
                return false;
            rows.clear();
        }
    }
    // The last, partial batch; flush does nothing when the row count was an exact multiple of the
    // batch.
    return flush(target, table, rows, error);
}

bool copyTable(QSqlDatabase &source, QSqlDatabase &target, const Schema::Table &table,
               const std::function<void(const QString &)> &report, QString *error)
{
    qint64 copied = 0;
    if (!copyRows(source, target, table, &copied, error))
        return false;
    report(QStringLiteral("复制 ") + table.name + QStringLiteral(": ") + QString::number(copied) + QStringLiteral(" 行"));
    return true;
}

} // namespace

bool Digest(const QSqlDatabase &db, const Schema::Table &table, TDigest *digest, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ") + columnNames(table).join(u',') + QStringLiteral(" FROM ") + table.name)) {
        if (error)
            *error = table.name + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    QList<QByteArray> rows;
    while (q.next()) {
        // Each row gets its own hash with a separator byte after every column, so values split
        // differently across columns ("ab","c" against "a","bc") give different rows.
        QCryptographicHash row(QCryptographicHash::Sha256);
        for (int i = 0; i < table.columns.size(); ++i) {
            row.addData(canonical(table.columns.at(i), q.value(i)));
            row.addData(QByteArrayView("\x1f", 1));
        }
        rows << row.result();
    }
    // Sorting the row hashes makes the digest independent of the order either engine returns rows
    // in; duplicate rows stay, each counted.
    std::sort(rows.begin(), rows.end());
    QCryptographicHash all(QCryptographicHash::Sha256);
    for (const QByteArray &row : std::as_const(rows))
        all.addData(row);
    digest->rows = rows.size();
    digest->hash = all.result().toHex();
    return true;
}

TResult Copy(QSqlDatabase source, QSqlDatabase target, const std::function<void(const QString &)> &report)
{
    TResult result;
    const QStringList existing = Engine::ListTables(target);
    // Any existing table stops the copy before anything is written.
    if (!existing.isEmpty()) {
        result.error = QStringLiteral("目标数据库不是空的(已有 ") + QString::number(existing.size())
                       + QStringLiteral(" 个表),不能迁移到这里");
        return result;
    }
    report(QStringLiteral("建立数据库结构......"));
    // The copied rows are logged in the source already (the copy brings its log along).
    if (!Schema::Create(target, &result.error) || !OperationLog::DropTriggers(target, &result.error))
        return result;
    {
        Engine::TTransaction transaction(target);
        if (!transaction.active()) {
            result.error = QStringLiteral("目标数据库的事务无法开始: ") + target.lastError().text();
            return result;
        }
        // The first failing table ends Copy with its error before the commit, so the transaction
        // is never committed.
        for (const Schema::Table &table : Schema::Tables()) {
            if (table.name != OperationLog::kPendingTable && !copyTable(source, target, table, report, &result.error))
                return result;
        }
        // The triggers return inside the same transaction, so the target logs every later change.
        if (!OperationLog::CreateTriggers(target, &result.error))
            return result;
        if (!transaction.commit()) {
            result.error = QStringLiteral("目标数据库的事务无法提交: ") + target.lastError().text();
            return result;
        }
    }
    // Changes noted outside the program and not sealed stay so: the commit above would have
    // sealed them into the target's log, which then would no longer be the source's.
    if (!copyTable(source, target, *Schema::FindTable(OperationLog::kPendingTable), report, &result.error))
        return result;
    report(QStringLiteral("检查每个表的行数和内容......"));
    result.ok = true;
    // ok starts true and is cleared by any unequal table; a Digest failure stops the check with
    // result.error set and only the tables compared so far.
    for (const Schema::Table &table : Schema::Tables()) {
        TTableResult checked{table.name, {}, {}};
        if (!Digest(source, table, &checked.source, &result.error) || !Digest(target, table, &checked.target, &result.error)) {
            result.ok = false;
            return result;
        }
        result.ok = result.ok && checked.equal();
        result.tables << checked;
    }
    return result;
}

} // namespace Migration
