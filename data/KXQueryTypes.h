#pragma once
// The descriptions a query carries: its fields (which the grid, the search dialogs and printing
// read too), its checks, and the values it gives new and edited rows. Light enough for every
// window that only describes fields.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TKXQuery;

// One described field of a query; the grid, the search dialogs and printing read it too.
struct TFieldsData {
    QString FieldName;
    QString DisplayLabel;
    // Characters; 0 keeps the default. The grid reads -1 (hidden, out of the layout) and -2 (hidden).
    int DisplayWidth = 0;
    QString FooterField;  // field summed by an "@Sum" footer; empty: the column's own field
    QString FooterKind;   // "@Sum", "@Count" or a fixed text
    QString FooterFormat; // display format of an "@Count" footer
    QString CheckType = QStringLiteral("C"); // "C" text, "N" number, "D" date
    QString Items;        // choices separated by ";"
    QString TableAlias;   // written before the column in search conditions
    QString EditorKind;   // search/editor type: "T", "D", "DT", "B", "BF", ...
    bool Required = false;
    QPointer<QObject> Control; // the input control bound to the field, if any
    bool Visible = true;
};
using TFieldsDataArray = QList<TFieldsData>;

// One term of a check: Column = value of DataField (or FixedValue when set).
struct TCheckTerm {
    QString DataField;
    QString Column;
    QString OldValue;   // the field's text when editing started
    QString FixedValue; // used instead of the field's value when not empty
    QString ValueType = QStringLiteral("C"); // "N", "C" or "D"
};

// A check run as SQL before a row is saved.
struct TCheckData {
    QList<TCheckTerm> Terms; // at most eleven are used by the windows
    QString Message;
    QString AssignFields; // comma-separated fields filled from the found row
    QString TriggerField; // the check runs only when the query has this field
    QString SqlTail;
    QString SqlHead;      // e.g. "SELECT USE_ID FROM SYS_USER_TABLE WHERE "
    bool CheckInBatch = false; // kept for the windows; batch mode skips every check
    bool FailWhenFound = false; // duplicate check; otherwise the check fails when nothing is found
    bool SkipWhenEmpty = false;
    bool AskInstead = false;
    bool NoRegenerate = false;
};
using TCheckDataArray = QList<TCheckData>;

// A value given to a new row. Kind: "A" fixed value, "T" time-stamp key, "L" yes/no,
// "B" copied from SourceDataSet, "C" counter, "Y"/"M"/"D" counters within a year/month/day.
struct TInsertData {
    QString FieldName;
    QString Caption;
    QString Condition; // extra SQL condition for counters
    int Digits = 0;
    QString Value;
    QPointer<TKXQuery> SourceDataSet;
    QString Kind;
    QString Prefix;
};
using TInsertDataArray = QList<TInsertData>;

// A value given to a row when editing starts.
struct TEditData {
    QString FieldName;
    QString Value;
};
using TEditDataArray = QList<TEditData>;
