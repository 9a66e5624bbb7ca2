// Writing rows: straight to the table by key, or through the query's own update statements.
#include "data/KXQueryPrivate.h"

#include "data/EngineBackend.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"

#include "data/SchemaUnit.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace KXQueryPrivate;

namespace {

// A statement with :NAME parameters turned into positional ones, outside string literals.
struct PositionalSql {
    QString text;
    QStringList names; // upper case, in order
};

// Quoted text is copied as it is, so a colon inside it is not a parameter. For example, "SET A =
// :a, B = 'x:y' WHERE ID = :OLD_ID" becomes "SET A = ?, B = 'x:y' WHERE ID = ?" with names A and
// OLD_ID.
PositionalSql ToPositional(const QString &sql)
{
    PositionalSql out;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"') {
            int j = sql.indexOf(c, i + 1);
            // A doubled quote is an escaped quote, so the search continues past it to the real
            // closing quote.
            while (j >= 0 && j + 1 < sql.size() && sql.at(j + 1) == c)
                j = sql.indexOf(c, j + 2);
            // An unclosed quote runs to the end of the statement.
            j = j < 0 ? int(sql.size()) : j + 1;
            out.text += sql.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == '_')) {
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == '_'))
                ++j;
            // A name used twice is listed twice, and ExecUpdate binds each occurrence by position.
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            out.text += '?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

} // namespace

namespace KXQueryPrivate {

// Parameters are bound in the order they appear: an OLD_X name takes X from oldValues, and any
// other name takes its value from values.
bool ExecUpdate(QSqlQuery &q, const QString &statement, const ValueMap &values, const ValueMap &oldValues)
{
    const PositionalSql sql = ToPositional(statement);
    // A statement that does not prepare is never executed; false is returned at once.
    if (!q.prepare(Engine::TranslateSql(sql.text)))
        return false;
    for (const QString &name : sql.names) {
        if (name.startsWith(QLatin1String("OLD_")))
            q.addBindValue(oldValues.value(name.mid(4)));
        else
            q.addBindValue(values.value(name));
    }
    return q.exec();
}

} // namespace KXQueryPrivate

namespace {
const QString kChangedByOthers = QStringLiteral("该记录已被其它用户修改");
const QString kDeletedByOthers = QStringLiteral("该记录已被其它用户删除");

// Whether a row with the key is stored; false also when that cannot be read.
bool RowStored(QSqlDatabase &db, const QString &table, const QString &key)
{
    QSqlQuery q(db);
    return q.exec(Engine::TranslateSql("SELECT COUNT(*) FROM " + table + "  WHERE " + key, Engine::EditionOf(db)))
           && q.next() && q.value(0).toLongLong() > 0;
}
} // namespace

// Optimistic check: the version column is raised only if it still holds the version read with the
// row. For example, a row read at version 3 that another window has since saved at 4 matches
// nothing. RowStored then tells a changed row from a deleted one.
TKXQuery::Impl::WriteResult TKXQuery::Impl::ClaimVersion(TKXQuery &q, QSqlDatabase &db, const QString &key, qint64 version)
{
    // There is no check for rows without a version or for tables the schema does not know.
    if (version < 0 || !Schema::FindTable(q.m_tableName))
        return WriteResult::Written;
    QSqlQuery claim(db);
    const QString column = Engine::kRowVersionColumn;
    if (!claim.exec(Engine::TranslateSql("UPDATE " + q.m_tableName + " SET " + column + " = " + column + " + 1 WHERE ("
                                             + key + ") AND " + column + " = " + QString::number(version),
                                         Engine::EditionOf(db))))
        return WriteResult::Failed;
    if (claim.numRowsAffected() > 0)
        return WriteResult::Written;
    ShowInfo(RowStored(db, q.m_tableName, key) ? kChangedByOthers : kDeletedByOthers);
    return WriteResult::Refused;
}

TKXQuery::Impl::WriteResult TKXQuery::Impl::WriteThrough(TKXQuery &q, const QVariantList &values, const RowKey &rowKey,
                                                         bool isNew, qint64 version, qint64 *rowId)
{
    const QString &key = rowKey.condition;
    QSqlDatabase db = Engine::Connection(q.m_databaseName);
    // Every return before commit leaves the transaction uncommitted, including a version claim
    // that has already raised the row's version.
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return WriteResult::Failed;
    // New rows have no stored version to claim.
    if (!isNew) {
        const WriteResult claimed = ClaimVersion(q, db, key, version);
        if (claimed != WriteResult::Written)
            return claimed;
    }
    QSqlQuery writer(db);
    // Reading the stored row by its key yields both the table's columns and the old values of that
    // row.
    const QString select = "SELECT * FROM " + q.m_tableName + "  WHERE " + key;
    if (!writer.exec(Engine::TranslateSql(select)))
        return WriteResult::Failed;
    QSqlRecord columns;
    for (int i = 0; i < writer.record().count(); ++i) {
        QSqlField field = writer.record().field(i);
        field.setName(Engine::ColumnName(field.name(), db));
        // Engine columns are left out, so generated statements never name them and the window's
        // values never overwrite them.
        if (!Engine::IsEngineColumn(field.name()))
            columns.append(field);
    }
    const bool found = writer.next();
    ValueMap oldValues;
    ValueMap newValues;
    if (found) {
        const QSqlRecord read = writer.record();
        for (int i = 0; i < read.count(); ++i)
            oldValues.insert(Engine::ColumnName(read.fieldName(i), db).toUpper(), Engine::ReadValue(writer.value(i)));
        // New values start from the stored row so that columns the query does not show keep what
        // they hold.
        newValues = oldValues;
    }
    writer.finish();
    const ValueMap visible = ToMap(q, values);
    // Only columns present in both the table and the query's row take the window's value. A query
    // field the table lacks is dropped.
    for (int i = 0; i < columns.count(); ++i) {
        const QString name = columns.fieldName(i).toUpper();
        if (visible.contains(name))
            newValues.insert(name, visible.value(name));
    }

    QSqlQuery exec(db);
    if (found) {
        if (isNew) {
            // A new row never replaces a stored one.
            ShowInfo(QStringLiteral("该记录已经存在，不能作为新记录保存"));
            return WriteResult::Refused;
        }
        // The window's statement finds the row by its key, which a row found by rowid lacks.
        const QString statement = q.m_modifySql.trimmed().isEmpty() || rowKey.byRowId
                                      ? GeneratedUpdate(q, columns, key)
                                      : Statement(q, q.m_modifySql);
        // An update that touches no row counts as a failure, not a success.
        if (!ExecUpdate(exec, statement, newValues, oldValues) || exec.numRowsAffected() < 1)
            return WriteResult::Failed;
    } else {
        if (!isNew) {
            ShowInfo(kDeletedByOthers);
            return WriteResult::Refused;
        }
        // For a new row, newValues holds only the columns the row and the table share, since
        // nothing was read.
        const QString statement = q.m_insertSql.trimmed().isEmpty() ? GeneratedInsert(q, columns, visible)
                                                                     : Statement(q, q.m_insertSql);
        if (!ExecUpdate(exec, statement, newValues, {}))
            return WriteResult::Failed;
    }
    // The key of a new row is built from the values just inserted, so it must find exactly the
    // inserted row for the id to be right.
    if (isNew) {
        // Read the new row back by its key.
        if (!writer.exec(Engine::TranslateSql("SELECT " + Engine::BackendOf(db).rowIdColumn() + " FROM " + q.m_tableName
                                                  + "  WHERE " + key,
                                              Engine::EditionOf(db))))
            return WriteResult::Failed;
        if (!writer.next()) {
            ShowInfo(QStringLiteral("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
            return WriteResult::Refused;
        }
        *rowId = writer.value(0).toLongLong();
        writer.finish();
    }
    return transaction.commit() ? WriteResult::Written : WriteResult::Failed;
}

// Statements for a query that was given none: every column the row and the table share.
QString TKXQuery::Impl::GeneratedUpdate(const TKXQuery &q, const QSqlRecord &columns, const QString &key)
{
    // Only columns the query also has are set. For example, table columns ID and NAME with query
    // field NAME give "UPDATE T SET NAME = :NAME WHERE ...".
    QStringList sets;
    for (int i = 0; i < columns.count(); ++i) {
        if (q.HasField(columns.fieldName(i)))
            sets << columns.fieldName(i) + " = :" + columns.fieldName(i);
    }
    return "UPDATE " + q.m_tableName + " SET " + sets.join(", ") + " WHERE " + key;
}

QString TKXQuery::Impl::GeneratedInsert(const TKXQuery &q, const QSqlRecord &columns, const ValueMap &visible)
{
    QStringList names;
    for (int i = 0; i < columns.count(); ++i) {
        // For example, visible fields ID and NAME give "INSERT INTO T (ID, NAME) VALUES (:ID,
        // :NAME)".
        if (visible.contains(columns.fieldName(i).toUpper()))
            names << columns.fieldName(i);
    }
    return "INSERT INTO " + q.m_tableName + " (" + names.join(", ") + ") VALUES (:" + names.join(", :") + ")";
}

// A query without table name or key: its own update statements, keyed by the snapshot.
bool TKXQuery::Impl::WriteByStatements(TKXQuery &q, const QVariantList &values, const QVariantList &oldValues, bool isNew)
{
    // Unlike WriteThrough, the number of rows the statement touched is not checked.
    const QString statement = Statement(q, isNew ? q.m_insertSql : q.m_modifySql);
    if (statement.trimmed().isEmpty())
        return false;
    QSqlDatabase db = Engine::Connection(q.m_databaseName);
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return false;
    QSqlQuery exec(db);
    if (!ExecUpdate(exec, statement, ToMap(q, values), ToMap(q, oldValues)))
        return false;
    return transaction.commit();
}

TKXQuery::Impl::DeleteResult TKXQuery::Impl::DeleteStored(TKXQuery &q, const QVariantList &oldValues, qint64 rowId,
                                                           qint64 version)
{
    QSqlDatabase db = Engine::Connection(q.m_databaseName);
    QSqlQuery exec(db);
    // An empty key would match every row without one.
    const RowKey key = StoredRowKey(q, oldValues, rowId);
    // A refused key means an empty key term with no row id to fall back on. Nothing is executed.
    if (key.refused)
        return DeleteResult::Failed;
    // As a save, a delete that finds no row has failed: the row stays, whatever kept its key
    // from matching (another window's deletion, a value the engine gave back changed).
    if (!q.m_tableName.isEmpty() && !key.condition.isEmpty()) {
        // A row another program changed since it was read is not deleted unseen.
        const bool checked = version >= 0 && Schema::FindTable(q.m_tableName);
        // With a version, the DELETE also requires the version read with the row, so a row changed
        // since then matches nothing.
        const QString sql = "DELETE FROM " + q.m_tableName + "  WHERE "
                            + (checked ? "(" + key.condition + ") AND " + Engine::kRowVersionColumn + " = "
                                             + QString::number(version)
                                       : key.condition);
        if (!exec.exec(Engine::TranslateSql(sql, Engine::EditionOf(db))))
            return DeleteResult::Failed;
        if (exec.numRowsAffected() > 0)
            return DeleteResult::Deleted;
        // When no row was deleted, the row counts as changed by others only if the version was
        // checked and the row is still stored. Otherwise the delete has failed.
        if (!checked || !RowStored(db, q.m_tableName, key.condition))
            return DeleteResult::Failed;
        ShowInfo(kChangedByOthers);
        return DeleteResult::Refused;
    }
    // Without a table or key, the query's own delete statement runs. Only OLD_ parameters have
    // values, and it must touch at least one row.
    const QString statement = Statement(q, q.m_deleteSql);
    return !statement.trimmed().isEmpty() && ExecUpdate(exec, statement, {}, ToMap(q, oldValues))
                   && exec.numRowsAffected() > 0
               ? DeleteResult::Deleted
               : DeleteResult::Failed;
}

void TKXQuery::Impl::ShowFailure(const TKXQuery &q, const QString &message)
{
    // A lost connection shows the engine's connection message in place of the caller's message.
    ShowInfo(Engine::ConnectionLost(QSqlDatabase::database(q.m_databaseName, false)) ? Engine::ConnectionLostMessage()
                                                                                      : message);
}
