/*
 * Turns a category's field definitions into a TRecordLayout. Each definition is matched to its
 * pool column and find type and put in the slot its Order names, the number is forced into slot 1
 * and the remark into slot kSlotCount, and then text inputs widen, the remark line moves up and
 * every slot gets a label rectangle and visibility. Titles starts as kUndefined in every slot and
 * SlotEmpty compares against it, so a slot counts as taken exactly when a title was written there.
 * The widening, remark and label steps all read that shared state.
 */
#include "records/RecordLayoutLogic.h"

#include <algorithm>
#include <array>

namespace {

using FieldDefinitions::kSlotCount;
using FieldDefinitions::kUndefined;

// Five rows of four grid slots; slot kSlotCount lies outside the grid as the remark line.
constexpr int kColumns = 4;
constexpr int kGridSlots = 20;

// Slots are 1-based and fill rows left to right: slot 7 gives column (7-1)%4 = 2 and row (7-1)/4 =
// 1, both counted from 0.
int ColumnOf(int slot) { return (slot - 1) % kColumns; }
int RowOf(int slot) { return (slot - 1) / kColumns; }

// The kind of input a definition in slots 2 to 20 gets; false when its column does not match
// its find type (such a definition is not placed).
bool KindFor(const TPoolColumn &column, const QString &findType, TInputKind *kind)
{
    // Trimmed and upper-cased, so " d" still matches D; any other pairing, such as a date column
    // with find type T, leaves the definition unplaced.
    const QString find = findType.trimmed().toUpper();
    if (find == QStringLiteral("D") && column.Kind == TColumnKind::Date)
        *kind = TInputKind::Date;
    else if (find == QStringLiteral("DT") && column.Kind == TColumnKind::Text)
        *kind = TInputKind::ListText;
    else if (find == QStringLiteral("T") && (column.Kind == TColumnKind::Text || column.Kind == TColumnKind::Name))
        *kind = TInputKind::Text;
    else if (find == QStringLiteral("T") && column.Kind == TColumnKind::Float)
        *kind = TInputKind::Number;
    else
        return false;
    return true;
}

QRect LabelRect(const QRect &edit, int slot)
{
    // Worked for slot 2: its edit starts at 63+201 = 264, so right = 262 and left =
    // 262-(201-135)+2 = 198, exactly where slot 1's edit, from 63 and 135 wide, ends.
    const int right = edit.left() - RecordLayout::kLabelGap;
    // The remark slot is treated as column 0, so its label starts at the area's left edge.
    const int column = slot == kSlotCount ? 0 : ColumnOf(slot);
    // As far left as the end of the neighbouring edit.
    const int left = column == 0 ? 0 : right - (RecordLayout::kColumnStep - RecordLayout::kEditWidth) + 2;
    const int top = edit.top() + RecordLayout::kLabelDrop;
    // Built from two corners, so the bottom is inclusive: a 14-pixel label spans top to top+13.
    return QRect(QPoint(left, top), QPoint(right, top + RecordLayout::kLabelHeight - 1));
}

} // namespace

// Returns the first input in the slot; the pointer points into Inputs and holds only while that
// list is unchanged.
const TPlacedInput *TRecordLayout::InputAt(int slot) const
{
    for (const TPlacedInput &input : Inputs) {
        if (input.Slot == slot)
            return &input;
    }
    return nullptr;
}

// Compares the full stored name, prefix included, ignoring case.
const TPlacedInput *TRecordLayout::Input(const QString &fieldName) const
{
    for (const TPlacedInput &input : Inputs) {
        if (input.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &input;
    }
    return nullptr;
}

bool TRecordLayout::SlotEmpty(int slot) const { return Title(slot) == kUndefined; }

// Empty when the column has no input in this layout.
QString TRecordLayout::TitleOf(const QString &fieldName) const
{
    const TPlacedInput *input = Input(fieldName);
    return input ? Title(input->Slot) : QString();
}

namespace RecordLayout {

QRect SlotRect(int slot)
{
    // Slot 6 gives the top-left (63+201, 10+20) = (264, 30), 135 by 20; the remark slot gets the
    // full-width line at kRemarkTop.
    if (slot == kSlotCount)
        return QRect(kFirstLeft, kRemarkTop, kRemarkWidth, kEditHeight);
    return QRect(kFirstLeft + kColumnStep * ColumnOf(slot), kFirstTop + kRowStep * RowOf(slot), kEditWidth,
                 kEditHeight);
}

TRecordLayout Compute(const TFieldDefinitions &given, bool detail)
{
    // Working on a local copy keeps the note pointer taken below valid for the whole function.
    const TFieldDefinitions defs = given.isEmpty() ? FieldDefinitions::Defaults(QString(), detail) : given;
    const QString prefix = FieldDefinitions::ColumnPrefix(detail);

    TRecordLayout layout;
    layout.NumberField = prefix + QStringLiteral("ARCHIVE_ID");
    layout.NameField = prefix + QStringLiteral("ARCHIVE_NAME");
    layout.NoteField = prefix + QStringLiteral("TEXT_NOTE");
    // One kUndefined title per slot, so Titles[slot - 1] is valid for every slot 1 … kSlotCount.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        layout.Titles << kUndefined;

    // Indexed by slot with index 0 unused; value-initialised to false.
    std::array<bool, kSlotCount + 1> widens{};
    QList<TPlacedInput> placed;
    const TFieldDefinition *note = nullptr;
    for (const TFieldDefinition &d : defs) {
        const TPoolColumn *column = FieldDefinitions::PoolColumn(d.FieldName);
        // Definitions of the other table's columns have no input here.
        if (!column || d.FieldName.trimmed().compare(prefix + column->BaseName, Qt::CaseInsensitive) != 0)
            continue;
        if (column->Kind == TColumnKind::Number)
            continue; // slot 1, below
        if (column->Kind == TColumnKind::Note) {
            // A later remark definition replaces an earlier one, and its Order is ignored.
            note = &d;
            continue;
        }
        const int slot = d.Order;
        // The first definition for a slot wins; later ones with the same Order, and orders outside
        // 2 … 20, are dropped.
        if (slot < 2 || slot > kGridSlots || layout.Titles[slot - 1] != kUndefined)
            continue;
        TInputKind kind;
        if (!KindFor(*column, d.FindType, &kind))
            continue;
        placed << TPlacedInput{prefix + column->BaseName, kind, slot, SlotRect(slot)};
        layout.Titles[slot - 1] = d.DisplayName;
        // Only plain text inputs may widen; numbers, dates and pick lists keep a single slot.
        widens[slot] = kind == TInputKind::Text;
    }

    // The number always stands in slot 1, under its default title while it has no definition.
    const TFieldDefinition number = FieldDefinitions::InSlot(defs, QString(), detail, 1);
    layout.Titles[0] = number.DisplayName;
    placed << TPlacedInput{layout.NumberField, TInputKind::Text, 1, SlotRect(1)};
    if (note) {
        layout.Titles[kSlotCount - 1] = note->DisplayName;
        placed << TPlacedInput{layout.NoteField, TInputKind::Text, kSlotCount, SlotRect(kSlotCount)};
    }
    // Sorting by slot gives the tab order and puts the remark, slot kSlotCount, last, which
    // placed.last() below relies on.
    std::sort(placed.begin(), placed.end(),
              [](const TPlacedInput &a, const TPlacedInput &b) { return a.Slot < b.Slot; });

    // Text inputs take the empty slots to their right, within their row.
    auto empty = [&layout](int slot) { return layout.SlotEmpty(slot); };
    for (TPlacedInput &input : placed) {
        const int slot = input.Slot;
        int free = 0;
        if (slot == 1) {
            // The number widens by at most one step, and only into an empty slot 2.
            free = empty(2) ? 1 : 0;
        } else if (slot <= kGridSlots && widens[slot]) {
            // Counts consecutive empty slots to the right until a taken one or the row's end: slot
            // 5 with 6 and 7 empty and 8 taken gives free = 2 and width 135 + 2*201 = 537.
            for (int k = 1; k < kColumns - ColumnOf(slot) && empty(slot + k); ++k)
                ++free;
        } else {
            continue;
        }
        input.Geometry.setWidth(kEditWidth + free * kColumnStep);
    }

    // The remark line moves up into the first run of empty rows, never down.
    if (note) {
        auto rowEmpty = [&empty](int row) { // rows 2 … 5
            for (int slot = (row - 1) * kColumns + 1; slot <= row * kColumns; ++slot)
                if (!empty(slot))
                    return false;
            return true;
        };
        int top = kRemarkTop;
        // Example: rows 1 and 2 filled, 3 to 5 empty; the first two tests fail because rows 4 and
        // 3 are empty, the third matches and the remark goes to 10 + 2*20 = 50. With row 2 empty
        // and row 3 filled no case matches and it stays at kRemarkTop.
        if (rowEmpty(5) && !rowEmpty(4))
            top = kFirstTop + 4 * kRowStep;
        else if (rowEmpty(4) && !rowEmpty(3))
            top = kFirstTop + 3 * kRowStep;
        else if (rowEmpty(3) && !rowEmpty(2))
            top = kFirstTop + 2 * kRowStep;
        else if (rowEmpty(2) && rowEmpty(3))
            top = kFirstTop + kRowStep;
        // Only the top changes; the remark was never widened.
        placed.last().Geometry.moveTop(top);
    }
    layout.Inputs = placed;

    // Labels are derived after widening and moving, so the remark label follows its moved edit; a
    // slot without input gets the label of its unmoved SlotRect.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const TPlacedInput *input = layout.InputAt(slot);
        layout.LabelGeometry << LabelRect(input ? input->Geometry : SlotRect(slot), slot);
        // Slot 1's label always shows; any other only when a title was placed there.
        layout.LabelVisible << (slot == 1 || !empty(slot));
    }
    return layout;
}

} // namespace RecordLayout
