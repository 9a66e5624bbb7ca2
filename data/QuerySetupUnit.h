#pragma once
// The one way a window's query gets its rules: described fields, duplicate checks, values for
// new rows and the audit stamps. Every table window builds its query's set-up from these.
#include "data/KXQueryTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

class TKXQuery;

namespace QuerySetup {

// The table a query writes and its update statements over every column of the table as the
// schema describes it, a row found by its key columns (":OLD_" parameters).
void WritesTable(TKXQuery &query, const QString &table, const QStringList &keyColumns);

// A described field; checkType "C" text, "N" number, "D" date.
TFieldsData Field(const QString &name, const QString &label, const QString &checkType = QStringLiteral("C"),
                  bool required = false);
// The four audit stamp columns as described fields ("建档人员", "建档日期", "修改人员", "修改日期").
TFieldsDataArray StampFields();

// A term of a check: the row's field compared with the table's column of the same name.
TCheckTerm Term(const QString &field, const QString &valueType = QStringLiteral("C"));
// Refused with message when table already holds a row with the terms' values. The check runs
// when the row has the trigger field, and for an edited row only when a term's value changed.
TCheckData Duplicate(const QString &table, const QList<TCheckTerm> &terms, const QString &trigger,
                     const QString &message);
// The common case: one column.
TCheckData Duplicate(const QString &table, const QString &field, const QString &message);

// A fixed value for new rows ("A").
TInsertData Fixed(const QString &field, const QString &caption, const QString &value);
// A time-stamp record key behind a one-letter prefix ("T").
TInsertData RecordKey(const QString &field, const QString &prefix);
// A counter ("C"; "Y"/"M"/"D" within a year, month or day) of digits places after the prefix,
// counting only the rows condition selects.
TInsertData Counter(const QString &field, const QString &caption, const QString &kind, int digits,
                    const QString &prefix = {}, const QString &condition = {});
// The value (and the counting condition) a new row's field gets from the query's rule for it.
void SetRuleValue(TKXQuery &query, const QString &field, const QString &value);
void SetRuleCondition(TKXQuery &query, const QString &field, const QString &condition);

// CREATE_NAME and CREATE_DATE of new rows: the current user and day.
TInsertDataArray CreateStamps();
// EDIT_NAME and EDIT_DATE of edited rows: the current user and day.
TEditDataArray EditStamps();
// Renews the day and puts the current user and day into the query's stamps (the day may have
// changed while the window was open, another user may have logged on).
void RenewStamps(TKXQuery &query);

} // namespace QuerySetup
