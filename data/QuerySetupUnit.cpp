/*
 * Builds the parts of a TKXQuery's set-up. These are the write statements taken from the schema's
 * columns, described fields, duplicate checks and rules for new rows' values. CreateStamps and
 * EditStamps fill the audit columns from UserName and WorkDate. RenewStamps rewrites those values
 * on a query that is already set up.
 */
#include "data/QuerySetupUnit.h"

#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

namespace {
const QString kCreateName = QStringLiteral("CREATE_NAME");
const QString kCreateDate = QStringLiteral("CREATE_DATE");
} // namespace

namespace QuerySetup {

void WritesTable(TKXQuery &query, const QString &table, const QStringList &keyColumns)
{
    QStringList names, sets, keys;
    // Every column the schema lists is written, keys included. The insert names them all, and the
    // update sets each one from its own parameter.
    for (const Schema::Column &c : Schema::FindTable(table)->columns) {
        names << c.name;
        sets << c.name + QStringLiteral(" = :") + c.name;
    }
    for (const QString &key : keyColumns)
        keys << QStringLiteral("  ") + key + QStringLiteral(" = :OLD_") + key;
    const QString where = QStringLiteral("\nwhere\n") + keys.join(QStringLiteral(" and\n"));
    query.SetTableName(table, false);
    query.SetUpdateSql(QStringLiteral("update ") + table + QStringLiteral("\nset ") + sets.join(QStringLiteral(", ")) + where,
                       QStringLiteral("insert into ") + table + QStringLiteral("\n(") + names.join(QStringLiteral(", "))
                           + QStringLiteral(")\nvalues (:") + names.join(QStringLiteral(", :")) + u')',
                       QStringLiteral("delete from ") + table + where);
}

TFieldsData Field(const QString &name, const QString &label, const QString &checkType, bool required)
{
    TFieldsData f;
    f.FieldName = name;
    f.DisplayLabel = label;
    f.CheckType = checkType;
    f.Required = required;
    return f;
}

TFieldsDataArray StampFields()
{
    // Only the two dates are checked as "D"; the names keep the default text check. None of the
    // four fields is required.
    return {Field(kCreateName, QStringLiteral("建档人员")), Field(kCreateDate, QStringLiteral("建档日期"), QStringLiteral("D")),
            Field(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员")),
            Field(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"))};
}

TCheckTerm Term(const QString &field, const QString &valueType)
{
    TCheckTerm t;
    t.DataField = field;
    t.Column = field;
    t.ValueType = valueType;
    return t;
}

TCheckData Duplicate(const QString &table, const QList<TCheckTerm> &terms, const QString &trigger,
                     const QString &message)
{
    TCheckData c;
    c.Terms = terms;
    c.Message = message;
    c.TriggerField = trigger;
    // For table GOODS and trigger CODE the head reads "SELECT CODE FROM GOODS WHERE ".
    // FailWhenFound means a row found is a refusal, not a requirement.
    c.SqlHead = QStringLiteral("SELECT ") + trigger + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ");
    c.FailWhenFound = true;
    return c;
}

TCheckData Duplicate(const QString &table, const QString &field, const QString &message)
{
    // The one column is both the check's only term and its trigger field.
    return Duplicate(table, {Term(field)}, field, message);
}

TInsertData Fixed(const QString &field, const QString &caption, const QString &value)
{
    TInsertData r;
    r.FieldName = field;
    r.Caption = caption;
    r.Kind = QStringLiteral("A");
    r.Value = value;
    return r;
}

TInsertData RecordKey(const QString &field, const QString &prefix)
{
    TInsertData r;
    r.FieldName = field;
    r.Caption = QStringLiteral("纪录编号");
    // A record key is kind "T" with a fixed caption; Digits and Condition keep their defaults.
    r.Kind = QStringLiteral("T");
    r.Prefix = prefix;
    return r;
}

TInsertData Counter(const QString &field, const QString &caption, const QString &kind, int digits,
                    const QString &prefix, const QString &condition)
{
    TInsertData r;
    r.FieldName = field;
    r.Caption = caption;
    r.Kind = kind;
    r.Digits = digits;
    r.Prefix = prefix;
    r.Condition = condition;
    return r;
}

namespace {
template <typename Change> void ChangeRule(TKXQuery &query, const QString &field, Change change)
{
    // The whole rule list is copied, edited and stored back, so rules for other fields are kept.
    // Names match regardless of case, and every matching rule changes. With no match, the same
    // list is stored again.
    TInsertDataArray rules = query.InsertData();
    for (TInsertData &rule : rules) {
        if (rule.FieldName.compare(field, Qt::CaseInsensitive) == 0)
            change(rule);
    }
    query.SetInsertData(rules);
}
} // namespace

void SetRuleValue(TKXQuery &query, const QString &field, const QString &value)
{
    ChangeRule(query, field, [&value](TInsertData &rule) { rule.Value = value; });
}

void SetRuleCondition(TKXQuery &query, const QString &field, const QString &condition)
{
    ChangeRule(query, field, [&condition](TInsertData &rule) { rule.Condition = condition; });
}

TInsertDataArray CreateStamps()
{
    // UserName and WorkDate are read at the time of the call, so the values stay fixed until
    // RenewStamps updates them.
    return {Fixed(kCreateName, QStringLiteral("建档人员"), UserName), Fixed(kCreateDate, QStringLiteral("建档日期"), WorkDate)};
}

TEditDataArray EditStamps()
{
    return {TEditData{QStringLiteral("EDIT_NAME"), UserName}, TEditData{QStringLiteral("EDIT_DATE"), WorkDate}};
}

void RenewStamps(TKXQuery &query)
{
    // The day is refreshed first so the create rule and the edit stamps both get it. SetRuleValue
    // changes only existing rules, so a query without CreateStamps' rules gains no create stamps.
    // The edit data, by contrast, is replaced whole.
    RefreshWorkDate();
    SetRuleValue(query, kCreateName, UserName);
    SetRuleValue(query, kCreateDate, WorkDate);
    query.SetEditData(EditStamps());
}

} // namespace QuerySetup
