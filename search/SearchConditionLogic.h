#pragma once
// From a search line (field, relation, value) to a piece of SQL and a readable line, and the list
// of lines a search dialog keeps. Every value reaches SQL quoted, as a checked number or as an
// ISO date literal; column names come only from the window's field descriptions.
#include "data/KXQueryTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// A relation: SQL operator and the title the user chooses.
struct TFindConnectName {
    QString Operator;
    QString Title;
};
using TFindConnectNamearray = QList<TFindConnectName>;

namespace SearchCondition {

// 相似, 开头是, 等于, 不等于, 小于等于, 大于等于, in this order; the first kTextRelations only
// where OffersLike.
const TFindConnectNamearray &Connections();
inline constexpr int kLikeIndex = 0;
inline constexpr int kTextRelations = 2;
inline constexpr int kEqualIndex = 2;
// The relation with this title; null when there is none.
const TFindConnectName *ConnectionByTitle(const QString &title);

// Offered in the field chooser: a title and one of the search types "T", "D", "DT", "B", "BF".
bool IsOffered(const TFieldsData &field);
TFieldsDataArray OfferedFields(const TFieldsDataArray &fields);
// The column as written in SQL: TableAlias.FieldName or FieldName.
QString ColumnOf(const TFieldsData &field);
// Whether 相似 and 开头是 may be chosen for the field.
bool OffersLike(const TFieldsData &field);
// The choices of a "B" field, empty items skipped.
QStringList Choices(const TFieldsData &field);
// What the value edit keeps of a typed text: only what follows a "；" (twice) or a ";" (three
// times), nothing from a "?" on. Blanks stay; the condition trims the value when it is built.
QString CleanTyped(const QString &text);

// The control a refused line sends the focus to.
enum class TFindFocus { None, Field, Relation, Value, Logic };

// One line as entered.
struct TFindEntry {
    const TFieldsData *Field = nullptr;
    const TFindConnectName *Relation = nullptr;
    QString Value;     // what the value control shows
    QString ChooserId; // "BF": the ID the owner's chooser gave back
};

struct TFindPiece {
    QString Sql;
    // "BF" with an ID ending in "@": the relation is fixed to 等于.
    bool RelationFixed = false;
    QString Message; // non-empty: refused with this message
    TFindFocus Focus = TFindFocus::None;
    bool ok() const { return Message.isEmpty(); }
};

// The piece of one line: column, operator, two blanks, value (e.g. "ARCHIVE_NAME Like  '%a%'"); 开头是
// is a range on the column, which an index answers ("(ARCHIVE_ID >= 'WS' AND ARCHIVE_ID < 'WT')").
TFindPiece BuildPiece(const TFindEntry &entry);

// How a line is joined to the ones before it.
enum class TFindLogic { None, And, Or };

// The lines of the list dialog: one SQL piece and one readable line each.
class TConditionList {
public:
    // Adds a built piece; a line after the first needs And or Or, else the message is returned.
    QString Add(const TFindEntry &entry, const TFindPiece &piece, TFindLogic logic);
    void Remove(int index);
    void Clear();
    bool IsEmpty() const { return m_sql.isEmpty(); }
    // OK: a first piece left beginning " or " or " and " (its line above was removed) loses the
    // connector.
    void Finish();
    const QStringList &Conditions() const { return m_sql; }
    const QStringList &Lines() const { return m_lines; }
    // The readable lines joined without separator.
    QString Description() const { return m_lines.join(QString()); }

private:
    QStringList m_sql;
    QStringList m_lines;
};

// The condition a window puts into its WHERE clause: "(" + pieces + ")"; empty without pieces.
QString WhereText(const QStringList &conditions);

} // namespace SearchCondition
