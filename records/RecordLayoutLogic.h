#pragma once
// Where each input of a record editor goes, worked out from a category's field definitions:
// twenty slots in five rows of four and the remark line below them, the kind of input per
// column, text inputs widened into empty neighbours, and the remark line moved up into the first
// empty rows. No widgets: TRecordFieldArea builds the controls from the result, so the archive,
// item and intake editors share one layout and differ only in data and commands.
#include "fields/FieldDefinitionLogic.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

enum class TInputKind {
    Text,     // plain edit: text columns, the name, the number and the remark
    Number,   // plain edit taking numbers only
    Date,     // edit with the date button
    ListText, // edit with the pick-list button
};

struct TPlacedInput {
    QString FieldName; // as stored: ARCHIVE_NAME, DETAIL_TEXT_FIELD3, ...
    TInputKind Kind = TInputKind::Text;
    int Slot = 0;      // 1 … 21, also the tab order
    QRect Geometry;    // relative to the field area
};

struct TRecordLayout {
    QList<TPlacedInput> Inputs; // in slot order
    QStringList Titles;         // Label1 … Label21; "未定义" where nothing is placed
    QList<bool> LabelVisible;   // per slot
    QList<QRect> LabelGeometry; // per slot: right edge and top matter, the label is right-aligned
    QString NumberField;
    QString NameField;
    QString NoteField;

    // Null when nothing is placed there.
    const TPlacedInput *InputAt(int slot) const;
    const TPlacedInput *Input(const QString &fieldName) const;
    bool SlotEmpty(int slot) const;
    QString Title(int slot) const { return Titles.value(slot - 1); }
    QString TitleOf(const QString &fieldName) const;
};

namespace RecordLayout {

inline constexpr int kAreaWidth = 807;
inline constexpr int kAreaHeight = 144;
inline constexpr int kEditWidth = 135;
inline constexpr int kEditHeight = 20;
inline constexpr int kColumnStep = 201;
inline constexpr int kRowStep = 20;
inline constexpr int kFirstTop = 10;
inline constexpr int kFirstLeft = 63;
inline constexpr int kRemarkWidth = 738;
inline constexpr int kRemarkTop = 110;
inline constexpr int kLabelGap = 2;    // between a label's right edge and its edit
inline constexpr int kLabelDrop = 4;   // a label sits this far below its edit's top
inline constexpr int kLabelHeight = 14;

// The edit rectangle of a slot before any widening or moving.
QRect SlotRect(int slot);

// The layout of a category's definitions (read in FIELD_ORDER order). Empty definitions lay out
// the defaults a category behaves as having. detail: the columns carry the prefix DETAIL_.
TRecordLayout Compute(const TFieldDefinitions &definitions, bool detail);

} // namespace RecordLayout
