/*
 * Builds every input that any pool column could need, once and hidden. Apply then binds and shows
 * only the inputs the layout places, in its order, and sets the slot labels. In an editable area,
 * text and date columns also get a drop-down input whose button opens a list or date chooser. Date
 * columns get no plain input there. Which input a field uses follows one rule, shared by Apply and
 * Input.
 */
#include "records/RecordFieldAreaUnit.h"

#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/SelectDateUnit.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/SelectNewEditFormUnit.h"

#include <QLabel>

TRecordFieldArea::TRecordFieldArea(bool detail, bool readOnly, QWidget *parent)
    : QWidget(parent), m_detail(detail), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("FieldArea"));
    setFixedSize(RecordLayout::kAreaWidth, RecordLayout::kAreaHeight);
    const QString prefix = FieldDefinitions::ColumnPrefix(detail);
    for (const TPoolColumn &column : FieldDefinitions::Pool()) {
        const QString field = prefix + column.BaseName;
        // Text columns get a plain input and a drop-down, because the layout decides whether a
        // text field is a plain text or a list text. A read-only area has only plain inputs.
        if (column.Kind != TColumnKind::Date || readOnly) {
            auto *edit = new TKXDBEdit(this);
            edit->setObjectName(QStringLiteral("KXDBEdit_") + field);
            edit->setEditType(column.Kind == TColumnKind::Float ? etFloat : etString);
            edit->hide();
            m_plain.insert(field, edit);
        }
        if (!readOnly && (column.Kind == TColumnKind::Text || column.Kind == TColumnKind::Date)) {
            const bool date = column.Kind == TColumnKind::Date;
            auto *edit = new TKXDBComboEdit(this);
            edit->setObjectName(QStringLiteral("KXDBComboEdit_") + field);
            edit->setEditType(date ? etDate : etString);
            edit->setGlyphKind(gkEllipsis);
            edit->hide();
            connect(edit, &TKXDBComboEdit::OnButtonClick, this, [this, field, date] {
                if (date)
                    DateButtonClick(field);
                else
                    ListButtonClick(field);
            });
            // Enter in an empty date field or in any list field opens the chooser; the focus moves
            // on only when something was chosen.
            edit->OnSelect = [this, edit, field, date](bool &stay) {
                // Nothing happens outside editing, or for a date field that already holds text.
                // Otherwise stay becomes true when the chooser set no value.
                if (!editing() || (date && !edit->text().trimmed().isEmpty()))
                    return;
                stay = !(date ? DateButtonClick(field) : ListButtonClick(field));
            };
            m_drop.insert(field, edit);
        }
    }
    for (int slot = 1; slot <= FieldDefinitions::kSlotCount; ++slot) {
        auto *label = new QLabel(FieldDefinitions::kUndefined, this);
        label->setObjectName(QStringLiteral("Label%1").arg(slot));
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        m_labels << label;
    }
}

void TRecordFieldArea::Apply(const TRecordLayout &layout, TKXDataSource *source)
{
    m_layout = layout;
    m_source = source;
    // Every input from the previous layout is hidden and detached first, so no old field stays
    // visible or bound.
    auto unbind = [](auto *edit) {
        edit->hide();
        edit->SetDataSource(nullptr);
        edit->SetDataField(QString());
    };
    for (TKXDBEdit *edit : std::as_const(m_plain))
        unbind(edit);
    for (TKXDBComboEdit *edit : std::as_const(m_drop))
        unbind(edit);

    QWidget *previous = nullptr;
    for (const TPlacedInput &placed : layout.Inputs) {
        const bool drop = !m_readOnly && (placed.Kind == TInputKind::Date || placed.Kind == TInputKind::ListText);
        QLineEdit *input = nullptr;
        if (drop) {
            TKXDBComboEdit *edit = DropEdit(placed.FieldName);
            // A placed field without a prepared input is skipped.
            if (!edit)
                continue;
            edit->SetDataSource(source);
            edit->SetDataField(placed.FieldName);
            input = edit;
        } else {
            TKXDBEdit *edit = PlainEdit(placed.FieldName);
            if (!edit)
                continue;
            edit->SetDataSource(source);
            edit->SetDataField(placed.FieldName);
            input = edit;
        }
        input->setGeometry(placed.Geometry);
        input->show();
        // The tab order follows the order of layout.Inputs.
        if (previous)
            setTabOrder(previous, input);
        previous = input;
    }

    // value() gives an empty geometry and false past the end of the layout's lists, so the slots
    // it does not cover stay hidden.
    for (int slot = 1; slot <= FieldDefinitions::kSlotCount; ++slot) {
        QLabel *label = m_labels[slot - 1];
        label->setText(layout.Title(slot));
        label->setGeometry(layout.LabelGeometry.value(slot - 1));
        label->setVisible(layout.LabelVisible.value(slot - 1));
    }
}

// Returns null for a field the current layout does not place.
QLineEdit *TRecordFieldArea::Input(const QString &fieldName) const
{
    const TPlacedInput *placed = m_layout.Input(fieldName);
    if (!placed)
        return nullptr;
    if (!m_readOnly && (placed->Kind == TInputKind::Date || placed->Kind == TInputKind::ListText))
        return DropEdit(placed->FieldName);
    return PlainEdit(placed->FieldName);
}

bool TRecordFieldArea::editing() const { return m_source && m_source->IsEditing(); }

// Returns true only when a date was picked and written. An empty pick counts as cancelled.
bool TRecordFieldArea::DateButtonClick(const QString &fieldName)
{
    if (!editing())
        return false;
    TKXQuery *query = m_source->DataSet();
    const QString date = PickDate(query->FieldText(fieldName), WorkDate);
    return !date.isEmpty() && query->SetFieldText(fieldName, date);
}

// Returns true only when a value was chosen in the list window and written to the row.
bool TRecordFieldArea::ListButtonClick(const QString &fieldName)
{
    if (!editing())
        return false;
    QString value;
    if (!TSelectNewEditForm::Select(window(), fieldName, m_layout.TitleOf(fieldName), RootCode, &value))
        return false;
    return m_source->DataSet()->SetFieldText(fieldName, value);
}
