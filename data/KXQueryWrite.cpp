// Writing rows: straight to the table by key, or through the query's own update statements.
#include "data/KXQueryPrivate.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace KXQueryPrivate;

namespace {

// A statement with :NAME parameters turned into positional ones, outside string literals.
struct PositionalSql {
    QString text;
    QStringList names; // upper case, in order
};

PositionalSql ToPositional(const QString &sql)
{
    PositionalSql out;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"') {
            int j = sql.indexOf(c, i + 1);
            while (j >= 0 && j + 1 < sql.size() && sql.at(j + 1) == c)
                j = sql.indexOf(c, j + 2);
            j = j < 0 ? int(sql.size()) : j + 1;
            out.text += sql.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == '_')) {
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == '_'))
                ++j;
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

bool ExecUpdate(QSqlQuery &q, const QString &statement, const ValueMap &values, const ValueMap &oldValues)
{
    const PositionalSql sql = ToPositional(statement);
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

// Writes one row to TableName found by key: an existing row is updated (an edited row whose
// row is gone is refused), a new one inserted and read back. rowId receives the row's rowid.
TKXQuery::Impl::WriteResult TKXQuery::Impl::WriteThrough(TKXQuery &q, const QVariantList &values, const RowKey &rowKey, bool isNew, qint64 *rowId)
{
    const QString &key = rowKey.condition;
    QSqlDatabase db = QSqlDatabase::database(q.m_databaseName);
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return WriteResult::Failed;
    QSqlQuery writer(db);
    const QString select = "SELECT * FROM " + q.m_tableName + "  WHERE " + key;
    if (!writer.exec(Engine::TranslateSql(select)))
        return WriteResult::Failed;
    const QSqlRecord columns = writer.record();
    const bool found = writer.next();
    ValueMap oldValues;
    ValueMap newValues;
    if (found) {
        for (int i = 0; i < columns.count(); ++i)
            oldValues.insert(columns.fieldName(i).toUpper(), writer.value(i));
        newValues = oldValues;
    }
    writer.finish();
    const ValueMap visible = ToMap(q, values);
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
        if (!ExecUpdate(exec, statement, newValues, oldValues) || exec.numRowsAffected() < 1)
            return WriteResult::Failed;
    } else {
        if (!isNew) {
            ShowInfo(QStringLiteral("该记录已被其它用户删除或在其它窗口被删除"));
            return WriteResult::Refused;
        }
        const QString statement = q.m_insertSql.trimmed().isEmpty() ? GeneratedInsert(q, columns, visible)
                                                                     : Statement(q, q.m_insertSql);
        if (!ExecUpdate(exec, statement, newValues, {}))
            return WriteResult::Failed;
    }
    if (isNew) {
        // Read the new row back by its key.
        if (!writer.exec(Engine::TranslateSql("SELECT rowid FROM " + q.m_tableName + "  WHERE " + key)))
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
        if (visible.contains(columns.fieldName(i).toUpper()))
            names << columns.fieldName(i);
    }
    return "INSERT INTO " + q.m_tableName + " (" + names.join(", ") + ") VALUES (:" + names.join(", :") + ")";
}

// A query without table name or key: its own update statements, keyed by the snapshot.
bool TKXQuery::Impl::WriteByStatements(TKXQuery &q, const QVariantList &values, const QVariantList &oldValues, bool isNew)
{
    const QString statement = Statement(q, isNew ? q.m_insertSql : q.m_modifySql);
    if (statement.trimmed().isEmpty())
        return false;
    QSqlDatabase db = QSqlDatabase::database(q.m_databaseName);
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return false;
    QSqlQuery exec(db);
    if (!ExecUpdate(exec, statement, ToMap(q, values), ToMap(q, oldValues)))
        return false;
    return transaction.commit();
}

bool TKXQuery::Impl::DeleteStored(TKXQuery &q, const QVariantList &oldValues, qint64 rowId)
{
    QSqlDatabase db = QSqlDatabase::database(q.m_databaseName);
    QSqlQuery exec(db);
    // An empty key would match every row without one.
    const RowKey key = StoredRowKey(q, oldValues, rowId);
    if (key.refused)
        return false;
    // As a save, a delete that finds no row has failed: the row stays, whatever kept its key
    // from matching (another window's deletion, a value the engine gave back changed).
    if (!q.m_tableName.isEmpty() && !key.condition.isEmpty())
        return exec.exec(Engine::TranslateSql("DELETE FROM " + q.m_tableName + "  WHERE " + key.condition))
               && exec.numRowsAffected() > 0;
    const QString statement = Statement(q, q.m_deleteSql);
    return !statement.trimmed().isEmpty() && ExecUpdate(exec, statement, {}, ToMap(q, oldValues))
           && exec.numRowsAffected() > 0;
}
