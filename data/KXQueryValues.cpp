// The query's values as the table stores them and as SQL text.
#include "data/KXQueryPrivate.h"

#include "data/EngineBackend.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/SchemaUnit.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <cmath>

using namespace KXQueryPrivate;

namespace KXQueryPrivate {

bool IsPlainName(const QString &name)
{
    // Accepts only ASCII letters, digits and underscores, not starting with a digit, so "ORDERS"
    // passes but "dbo.ORDERS", "A B" and "1T" fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace KXQueryPrivate

// 'N', 'D' or 'C' for a field: the column's stored type first, then the description.
QChar TKXQuery::Impl::ColumnKind(const TKXQuery &q, const QString &field)
{
    // The schema can only be asked when the query names a base table. A query without TableName
    // goes straight to the field description.
    if (!q.m_tableName.isEmpty()) {
        if (const Schema::Column *c = Schema::FindColumn(q.m_tableName, field)) {
            if (c->type == Schema::ColType::Number || c->type == Schema::ColType::Integer)
                return 'N';
            if (c->type == Schema::ColType::Date)
                return 'D';
            // A stored column that is neither number, integer nor date counts as text, and the
            // description is not consulted.
            return 'C';
        }
    }
    if (const TFieldsData *d = q.FieldDescription(field)) {
        if (d->CheckType.compare("N", Qt::CaseInsensitive) == 0)
            return 'N';
        if (d->CheckType.compare("D", Qt::CaseInsensitive) == 0)
            return 'D';
    }
    // This is the last resort: the type the driver reported for the column. Bool counts as a
    // number here, and any other type falls through to 'C'.
    const int i = q.m_model->FieldIndex(field);
    if (i >= 0) {
        switch (q.m_model->Record().field(i).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return 'N';
        default:
            break;
        }
    }
    return 'C';
}

// What goes into the table for a field value: empty numbers and dates are NULL, typed
// numbers become numbers, typed dates YYYY-MM-DD.
QVariant TKXQuery::Impl::StorageValue(const TKXQuery &q, const QString &field, const QVariant &value)
{
    // Only text values are converted. A null or an already typed value goes to the table
    // unchanged.
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    switch (ColumnKind(q, field).unicode()) {
    case 'N':
        if (text.trimmed().isEmpty())
            return {};
        if (Engine::IsNumber(text)) {
            const double n = MoneyToNumber(text);
            // Whole values under 1e15 in magnitude become integers, so "12.0" gives 12 while
            // "12.5" stays a double.
            if (n == std::floor(n) && std::abs(n) < 1e15)
                return qlonglong(n);
            return n;
        }
        // Text that does not read as a number is passed on as written.
        return text;
    case 'D': {
        if (text.trimmed().isEmpty())
            return {};
        const QDate d = Engine::ParseDate(text);
        // A date that cannot be parsed is passed on as its original text.
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(text);
    }
    default:
        return text;
    }
}

// Keys are upper-cased so they match the upper-cased parameter names of ExecUpdate whatever case
// the model uses. Pairing stops at the shorter of names and values.
ValueMap TKXQuery::Impl::ToMap(const TKXQuery &q, const QVariantList &values)
{
    ValueMap map;
    const QStringList &names = q.m_model->FieldNames();
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        map.insert(names.at(i).toUpper(), StorageValue(q, names.at(i), values.at(i)));
    return map;
}

// Converts values as ToMap does but keeps them in model column order, without names.
QVariantList TKXQuery::Impl::StorageRow(const TKXQuery &q, const QVariantList &values)
{
    QVariantList row;
    const QStringList &names = q.m_model->FieldNames();
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        row << StorageValue(q, names.at(i), values.at(i));
    return row;
}

// Returns empty text both for an unknown field and for a values list shorter than the model's
// columns.
QString TKXQuery::Impl::TextOf(const TKXQuery &q, const QVariantList &values, const QString &field)
{
    const int i = q.m_model->FieldIndex(field);
    return i >= 0 && i < values.size() ? VariantText(values.at(i)) : QString();
}

// "COL = value" in the SQL form of the column's kind.
QString TKXQuery::Impl::Term(const QString &column, QChar kind, const QString &value)
{
    // An empty key value matches NULL, and for text columns also '', so a key stored either way is
    // found.
    if (value.trimmed().isEmpty())
        return kind == 'C' ? "(" + column + " IS NULL OR " + column + " = '')" : column + " IS NULL";
    if (kind == 'N' && Engine::IsNumber(value))
        return column + " = " + QString::number(MoneyToNumber(value), 'g', 17);
    if (kind == 'D' && Engine::ParseDate(value).isValid())
        return column + " = " + Engine::SqlDate(value);
    // Anything else is compared as quoted text, including a number or date value that does not
    // parse.
    return column + " = " + Engine::QuotedStr(value);
}

// The row's key from the modify statement's "COL = :OLD_COL" terms, with the values given.
QString TKXQuery::Impl::KeyCondition(const TKXQuery &q, const QVariantList &values, bool *emptyTerm)
{
    if (emptyTerm)
        *emptyTerm = false;
    // Line breaks become spaces and the text is upper-cased so the patterns see one case. Column
    // names in the condition therefore come out upper case.
    QString modify = q.m_modifySql;
    modify.replace('\r', ' ').replace('\n', ' ');
    modify = modify.toUpper();
    static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"));
    qsizetype at = -1;
    // The last WHERE wins, so an earlier one inside a sub-select is passed over. With no WHERE the
    // condition is empty.
    for (auto it = where.globalMatch(modify); it.hasNext();)
        at = it.next().capturedEnd();
    if (at < 0)
        return {};
    static const QRegularExpression term(QStringLiteral("([A-Z_][A-Z0-9_]*)\\s*=\\s*:OLD_([A-Z_][A-Z0-9_]*)"));
    QStringList terms;
    for (auto it = term.globalMatch(modify.mid(at)); it.hasNext();) {
        const auto m = it.next();
        // The value comes from the field named after OLD_, while the term tests the column on the
        // left. For example, "WHERE ID = :OLD_ID AND K = :OLD_K" with ID 5 and K "x" gives "ID = 5
        // AND K = 'x'" when both are numeric and text columns.
        const QString field = m.captured(2);
        const QString value = TextOf(q, values, field);
        // Empty key terms are flagged so StoredRowKey can avoid keying a stored row on NULL.
        if (emptyTerm && value.trimmed().isEmpty())
            *emptyTerm = true;
        terms << Term(m.captured(1), ColumnKind(q, field), value);
    }
    return terms.join(QStringLiteral(" AND "));
}

// A condition with no empty term is returned as it is, even an empty one from a statement without
// WHERE.
TKXQuery::Impl::RowKey TKXQuery::Impl::StoredRowKey(const TKXQuery &q, const QVariantList &values, qint64 rowId)
{
    RowKey key;
    bool empty = false;
    key.condition = KeyCondition(q, values, &empty);
    if (!empty)
        return key;
    // Falls back to the engine's row id column only when the row has an id above 0 and the query
    // has a base table. Otherwise the key is refused with an empty condition.
    if (rowId > 0 && !q.m_tableName.isEmpty()) {
        key.condition = Engine::BackendOf(QSqlDatabase::database(q.m_databaseName, false)).rowIdColumn() + " = "
                        + QString::number(rowId);
        key.byRowId = true;
    } else {
        key.condition.clear();
        key.refused = true;
    }
    return key;
}

qint64 TKXQuery::Impl::RowIdOf(const TKXQuery &q, int row)
{
    const TKXQueryModel *model = q.m_model;
    // Row ids are read only when the model's identity table is TableName, compared ignoring case.
    // Otherwise the result is 0, meaning no id.
    if (q.m_tableName.isEmpty() || model->IdentityTable().compare(q.m_tableName, Qt::CaseInsensitive) != 0)
        return 0;
    return model->RowIdOf(row);
}

qint64 TKXQuery::Impl::RowVersionOf(const TKXQuery &q, int row)
{
    const TKXQueryModel *model = q.m_model;
    // Returns -1, meaning no version, under the same condition; ClaimVersion and DeleteStored then
    // skip the version check.
    if (q.m_tableName.isEmpty() || model->IdentityTable().compare(q.m_tableName, Qt::CaseInsensitive) != 0)
        return -1;
    return model->RowVersion(row);
}

// The update statement of one kind, naming TableName when UpDateTable asks for it.
QString TKXQuery::Impl::Statement(const TKXQuery &q, const QString &statement)
{
    if (!q.UpDateTable || q.m_tableName.isEmpty())
        return statement;
    // The head may match at the start of any line, but only the first match is replaced. For
    // example, "update OLD_T set ..." with TableName T gives "update T set ...".
    static const QRegularExpression head(
        QStringLiteral("^(\\s*(?:insert\\s+into|update|delete\\s+from)\\s+)[A-Za-z0-9_.\"]+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString out = statement;
    const auto m = head.match(out);
    if (m.hasMatch())
        out.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + q.m_tableName);
    return out;
}
