#pragma once
// Per-category field definitions: which column of the pool sits in which slot of the entry
// window, under which title, and how it is entered. Every window built from definitions (editor,
// register and detail grids, search, import, printing) reads them through this unit.
#include "data/KXQueryTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// One row of SYS_ARCHIVE_FIELD_TABLE (archives) or SYS_ARCHIVE_DETAIL_FIELD_TABLE (items).
struct TFieldDefinition {
    QString ArchiveTypeId; // first-level category code
    QString FieldName;     // physical column: TEXT_FIELD3, DETAIL_TEXT_FIELD3, ...
    QString DisplayName;   // FIELD_DISPLAY_NAME, the title shown everywhere
    QString FieldType;     // "String", "Date" or "Float"
    int FieldWidth = 0;
    int DisplayWidth = 0;  // grid width in characters
    QString FindType;      // "T" typed, "D" date, "DT" text from the pick list
    bool OrderType = false; // FIELD_ORDER_TYPE "是": offered as a sort key
    int Order = 0;          // slot 1..21
    bool Iteration = false; // FIELD_ITERATION 1: a repeated value is asked about on saving
    bool isDefined() const { return !FieldName.isEmpty(); }
};
using TFieldDefinitions = QList<TFieldDefinition>;

enum class TColumnKind { Number, Name, Text, Date, Float, Note };

// One column of the pool, under its archive name (items add the prefix DETAIL_).
struct TPoolColumn {
    QString BaseName;   // ARCHIVE_ID, TEXT_FIELD1, ...
    QString ChoiceText; // "编号字段", "1字符字段", ...
    TColumnKind Kind;
    QString FieldType;
    int FieldWidth;
    int DisplayWidth;
    QString FindType; // the base kind; text columns entered by list store "DT"
};

// How the input-kind choice behaves for a column: forced to a value and disabled, or free.
struct TInputKindRule {
    enum Kind { Direct = 0, ByList = 1 };
    bool enabled = true;
    int forced = -1; // Direct, ByList, or -1 when the user chooses
};

namespace FieldDefinitions {

inline constexpr int kSlotCount = 21;
inline const QString kUndefined = QStringLiteral("未定义");
inline const QString kDirectInput = QStringLiteral("直接输入");
inline const QString kListInput = QStringLiteral("选择输入");
inline const QString kHint =
    QStringLiteral("备注字段、字符字段11 和字符字段12 可以输入160英文字符,其他字符字段可以输入50个英文字符");

// The 25 columns in the order of the dialog's list.
const QList<TPoolColumn> &Pool();
QStringList ChoiceTexts();
// Position in Pool() of a column, with or without the prefix DETAIL_; -1 when not in the pool.
int PoolIndex(const QString &fieldName);
// Pool column of a name (with or without the prefix); null when not in the pool.
const TPoolColumn *PoolColumn(const QString &fieldName);
QString ColumnName(int poolIndex, bool detail);
QString ColumnPrefix(bool detail);
QString TableName(bool detail);
// The number, name and remark columns: fixed to slots 1, 2 and 21.
bool IsKeyColumn(const QString &fieldName);
TInputKindRule InputKindRule(int poolIndex);

// The set a category behaves as having while nothing is stored for it (and which the register
// and detail windows store on first use).
TFieldDefinitions Defaults(const QString &rootCode, bool detail);
// The stored rows in FIELD_ORDER order; ok becomes false on a database error.
TFieldDefinitions Stored(const QString &rootCode, bool detail, bool *ok = nullptr);
// Stores the defaults when the category has no row; false on a database error.
bool EnsureStored(const QString &rootCode, bool detail);

// Null when the column has no definition in defs.
const TFieldDefinition *Find(const TFieldDefinitions &defs, const QString &fieldName);
// The definition shown in a slot: slots 1, 2 and 21 by their key column (the default number,
// name or remark when none is stored), the others by FIELD_ORDER; undefined when empty.
TFieldDefinition InSlot(const TFieldDefinitions &defs, const QString &rootCode, bool detail, int slot);
// The 21 slot titles, "未定义" for an empty slot.
QStringList SlotTitles(const TFieldDefinitions &defs, const QString &rootCode, bool detail);
// Definitions offered as sort keys, in FIELD_ORDER order; at most twelve, as many as the sort
// window offers.
TFieldDefinitions SortKeys(const TFieldDefinitions &defs);
// " ORDER BY " + a sort key's column; the number column when the key is not a column of the
// archive (or item) table.
QString SortClause(const QString &fieldName, bool detail);
// The four audit stamps as the lists built from definitions describe them: searched as text or
// as dates.
TFieldsDataArray SearchedStamps();

// The field-list letter of a FIELD_TYPE: "String" "C", "Integer"/"Float" "N", "Date" "D", else "C".
QString CheckTypeOf(const QString &fieldType);
// A definition as a grid and search entry: name, title, width, check type and search type; the
// windows add their own footers.
TFieldsData ToFieldsData(const TFieldDefinition &definition);

} // namespace FieldDefinitions

// The definitions of a first-level category in FIELD_ORDER order; the defaults when none is
// stored or the table cannot be read.
TFieldDefinitions LoadFieldDefinitions(const QString &rootCode, bool detail);

// What the slot dialog hands back on OK.
struct TSlotChoice {
    QString Title;
    int PoolIndex = -1;      // chosen column; -1 none
    bool ListEnabled = true; // false for the key columns (their column cannot change)
    int InputKind = -1;      // TInputKindRule::Direct / ByList; -1 none
    bool OrderType = false;
    bool Iteration = false;
};

struct TSlotResult {
    enum Outcome { Saved, Cleared, Refused };
    enum Focus { NoFocus, TitleEdit, ColumnList, InputKindList };
    Outcome outcome = Refused;
    QString message; // empty when nothing is to be shown
    bool error = false; // the message reports a failure rather than a refusal
    Focus focus = NoFocus;
    TFieldDefinition saved; // the row written (Saved)
};

// Writes one slot's definition after the slot rules have passed.
class TFieldSlotEditor {
public:
    TFieldSlotEditor(const QString &rootCode, bool detail);

    // The slot's current definition (stored, or the default while the category has none).
    TFieldDefinition Definition(int slot) const;
    // oldColumn: the column the slot held when the dialog opened (may be empty).
    TSlotResult Apply(int slot, const QString &oldColumn, const TSlotChoice &choice) const;

private:
    QString m_rootCode;
    bool m_detail;
};
