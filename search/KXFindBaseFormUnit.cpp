/*
 * A find dialog in which the user picks a field, a relation and a value, and the value is typed
 * into one of three controls that share one grid cell. SetFields stores the offered fields and
 * defers filling the lists to Prepare. Prepare applies colours and the input method, refills the
 * lists when needed and may preselect a field and relation. Changing the field resets the value
 * controls and shows the one that suits the field's editor kind. BuildCurrentPiece turns the
 * current choices into a find entry and piece; when the piece is rejected it shows the message and
 * moves focus.
 */
#include "search/KXFindBaseFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/InputMethodUnit.h"
#include "controls/KXComboEditUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/KXKeyMoveUnit.h"
#include "controls/SelectDateUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SearchCondition;

namespace {

// A non-editable chooser with a fixed minimum width; the object name lets each of the three
// choosers be found by name.
TKXComboBox *ListChooser(const QString &name, QWidget *parent)
{
    auto *box = new TKXComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setMinimumWidth(220);
    return box;
}

} // namespace

TFindDialogProperties::TFindDialogProperties() : ColorOnFocus(FocusColor), Color(EditColor), ImeName(::ImeName) {}

TKXFindBaseForm::TKXFindBaseForm(QWidget *parent) : QDialog(parent)
{
    ComboBox1 = ListChooser(QStringLiteral("ComboBox1"), this);
    ComboBox2 = ListChooser(QStringLiteral("ComboBox2"), this);
    TextEdit = new TKXEdit(this);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    DateEdit = new TKXComboEdit(this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setGlyphKind(gkEllipsis);
    // Only the text box starts visible; showValueControl later makes one of the three value
    // controls visible and hides the others.
    DateEdit->hide();
    ComboBox3 = ListChooser(QStringLiteral("ComboBox3"), this);
    ComboBox3->hide();

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("查找字段"), this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("查找关系"), this), 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("查找值"), this), 2, 0);
    grid->addWidget(TextEdit, 2, 1);
    // All three value controls occupy the same cell, so valueControl and shownValue read whichever
    // one is visible.
    grid->addWidget(DateEdit, 2, 1);
    grid->addWidget(ComboBox3, 2, 1);
    m_buttons = new TButtonRow(this);
    SureButton = m_buttons->Add("SureButton", QStringLiteral("确认[F3]"), [this] { SureButtonClick(); }, Qt::Key_F3);
    CloseButton = m_buttons->Add("CloseButton", QStringLiteral("关闭[F12]"), [this] { reject(); }, Qt::Key_F12);
    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(grid);
    m_layout->addLayout(m_buttons);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TKXFindBaseForm::ComboBox1Change);
    connect(TextEdit, &QLineEdit::textChanged, this, &TKXFindBaseForm::TextEditChange);
    connect(DateEdit, &TKXCustomComboEdit::OnButtonClick, this, &TKXFindBaseForm::DateEditButtonClick);
    // Choosing in the date box runs the same chooser as its button and reports the selection as
    // handled.
    DateEdit->OnSelect = [this](bool &value) {
        DateEditButtonClick();
        value = true;
    };
    new TKXKeyMover(this, TKXKeyMover::EnterMoves);
}

// Signals are blocked so clearing the list does not run ComboBox1Change; m_refill makes the next
// Prepare rebuild both lists.
void TKXFindBaseForm::SetFields(const TFieldsDataArray &fields)
{
    m_fields = OfferedFields(fields);
    m_refill = true;
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
}

// Relation indices in properties refer to ComboBox2 as it stands after the field change, when the
// text relations may have been removed; both indices are bounds-checked against the current count.
void TKXFindBaseForm::Prepare(const TFindDialogProperties &properties, bool preselect)
{
    setWindowTitle(properties.Caption + QStringLiteral("查找窗口"));
    m_popup = properties.PopupWindow;
    m_color = properties.Color;
    for (TKXInputControl *control : {static_cast<TKXInputControl *>(TextEdit),
                                     static_cast<TKXInputControl *>(DateEdit),
                                     static_cast<TKXInputControl *>(ComboBox3)}) {
        control->setColor(properties.Color);
        control->setColorOnFocus(properties.ColorOnFocus);
    }
    ApplyInputMethod(this, properties.ImeName);
    if (m_refill) {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->clear();
        for (const TFieldsData &field : std::as_const(m_fields))
            ComboBox1->addItem(field.DisplayLabel);
        // With ComboBox1's signals blocked, the field change is run explicitly once the relation
        // list exists, so offerLike works on a filled list.
        ComboBox1->setCurrentIndex(-1);
        ComboBox2->clear();
        for (const TFindConnectName &relation : Connections())
            ComboBox2->addItem(relation.Title);
        ComboBox2->setCurrentIndex(-1);
        m_refill = false;
        ComboBox1Change();
    }
    if (preselect && properties.FieldIndex >= 0 && properties.FieldIndex < ComboBox1->count()) {
        {
            const QSignalBlocker block(ComboBox1);
            // Setting the index with signals blocked and calling ComboBox1Change afterwards runs
            // the field change exactly once.
            ComboBox1->setCurrentIndex(properties.FieldIndex);
        }
        ComboBox1Change();
    }
    if (preselect && properties.ConnectionIndex >= 0 && properties.ConnectionIndex < ComboBox2->count())
        ComboBox2->setCurrentIndex(properties.ConnectionIndex);
    ComboBox1->setFocus();
}

const TFieldsData *TKXFindBaseForm::CurrentField() const
{
    const int index = ComboBox1->currentIndex();
    // No field when nothing is selected (-1) or the index lies past the stored fields.
    return index >= 0 && index < m_fields.size() ? &m_fields.at(index) : nullptr;
}

void TKXFindBaseForm::ComboBox1Change()
{
    // Each field change starts from a clean state: empty value controls, plain string input,
    // default palette, the relation enabled, no chooser id and the text relations offered.
    TextEdit->clear();
    TextEdit->setEditType(etString);
    DateEdit->clear();
    DateEdit->setEditType(etString);
    DateEdit->setDirectInput(true);
    DateEdit->setPalette(QPalette());
    DateEdit->setColor(m_color);
    ComboBox3->clear();
    ComboBox2->setEnabled(true);
    m_chooserId.clear();
    offerLike(true);

    const TFieldsData *field = CurrentField();
    if (!field) {
        showValueControl(TextEdit);
        return;
    }
    const QString &kind = field->EditorKind;
    if (kind == QLatin1String("T")) {
        showValueControl(TextEdit);
        if (field->CheckType == QLatin1String("N"))
            TextEdit->setEditType(etFloat);
    } else if (kind == QLatin1String("D")) {
        showValueControl(DateEdit);
        DateEdit->setEditType(etDate);
    } else if (kind == QLatin1String("DT")) {
        showValueControl(DateEdit);
    } else if (kind == QLatin1String("B")) {
        showValueControl(ComboBox3);
        ComboBox3->addItems(Choices(*field));
        ComboBox3->setCurrentIndex(-1);
    } else if (kind == QLatin1String("BF")) {
        showValueControl(DateEdit);
        // A BF value can only come from the popup chooser, shown in blue, with the relation set to
        // equal.
        DateEdit->setDirectInput(false);
        QPalette blue = DateEdit->palette();
        blue.setColor(QPalette::Text, Qt::blue);
        DateEdit->setPalette(blue);
        ComboBox2->setCurrentIndex(kEqualIndex);
    }
    // Runs after the relation has been chosen, so removing text relations clears a selection that
    // falls among them.
    offerLike(OffersLike(*field));
}

void TKXFindBaseForm::TextEditChange()
{
    const QString cleaned = CleanTyped(TextEdit->text());
    // Writing back only when cleaning changed something stops an unchanged text from being reset,
    // which would move the cursor to the end.
    if (cleaned != TextEdit->text())
        TextEdit->setText(cleaned);
}

void TKXFindBaseForm::DateEditButtonClick()
{
    const TFieldsData *field = CurrentField();
    if (!field)
        return;
    if (field->EditorKind == QLatin1String("D")) {
        // A date-kind field opens the date picker starting at the current text; an empty result
        // leaves the text as it was.
        const QString date = PickDate(DateEdit->text(), WorkDate);
        if (!date.isEmpty())
            DateEdit->setText(date);
        return;
    }
    if (!m_popup || (field->EditorKind != QLatin1String("DT") && field->EditorKind != QLatin1String("BF")))
        return;
    QString value = DateEdit->text();
    QString id;
    // The popup fills value and id for the field; the id is always stored, but the text is
    // replaced only when an id comes back.
    m_popup(value, id, field->FieldName);
    m_chooserId = id;
    if (!id.isEmpty())
        DateEdit->setText(value);
}

bool TKXFindBaseForm::BuildCurrentPiece(TFindEntry *entry, TFindPiece *piece)
{
    entry->Field = CurrentField();
    // The relation is looked up by title because ComboBox2's items shift when text relations are
    // removed, so its index does not match the Connections list.
    entry->Relation = ComboBox2->currentIndex() >= 0 ? ConnectionByTitle(ComboBox2->currentText()) : nullptr;
    entry->Value = shownValue();
    entry->ChooserId = m_chooserId;
    *piece = BuildPiece(*entry);
    if (!piece->ok()) {
        ShowInfo(piece->Message);
        FocusOn(piece->Focus);
        return false;
    }
    if (entry->Field->EditorKind == QLatin1String("BF")) {
        // For a BF field a fixed relation forces equal and locks the relation chooser; otherwise
        // the chooser stays open.
        if (piece->RelationFixed)
            ComboBox2->setCurrentIndex(ComboBox2->findText(Connections().at(kEqualIndex).Title));
        ComboBox2->setEnabled(!piece->RelationFixed);
    }
    return true;
}

void TKXFindBaseForm::FocusOn(TFindFocus focus)
{
    switch (focus) {
    case TFindFocus::Field:
        ComboBox1->setFocus();
        break;
    case TFindFocus::Relation:
        ComboBox2->setFocus();
        break;
    case TFindFocus::Value:
        valueControl()->setFocus();
        break;
    case TFindFocus::Logic:
    case TFindFocus::None:
        break;
    }
}

void TKXFindBaseForm::ClearChoosers()
{
    ComboBox1->setCurrentIndex(-1);
    // Called explicitly because setCurrentIndex emits no change signal when the index is already
    // -1.
    ComboBox1Change();
    ComboBox2->setCurrentIndex(-1);
}

QWidget *TKXFindBaseForm::valueControl() const
{
    // isHidden reads the explicit hidden flag, so this works before the dialog is shown.
    if (!ComboBox3->isHidden())
        return ComboBox3;
    if (!DateEdit->isHidden())
        return DateEdit;
    return TextEdit;
}

QString TKXFindBaseForm::shownValue() const
{
    QWidget *control = valueControl();
    if (control == ComboBox3)
        return ComboBox3->currentText();
    if (control == DateEdit)
        return DateEdit->text();
    return TextEdit->text();
}

void TKXFindBaseForm::offerLike(bool on)
{
    // The relations for text lead the list.
    const QString &like = Connections().at(kLikeIndex).Title;
    // The text relations are present when the first item is the Like title.
    const bool offered = ComboBox2->count() > 0 && ComboBox2->itemText(0) == like;
    if (on && !offered && ComboBox2->count() > 0) {
        // Inserting at the front in reverse order keeps them in Connections order; an empty list
        // is left alone until Prepare fills it.
        for (int i = kTextRelations - 1; i >= 0; --i)
            ComboBox2->insertItem(0, Connections().at(i).Title);
    } else if (!on && offered) {
        // A current index below kTextRelations, including -1, means the selection was a text
        // relation or none, so it is cleared after removal.
        const bool current = ComboBox2->currentIndex() < kTextRelations;
        for (int i = 0; i < kTextRelations; ++i)
            ComboBox2->removeItem(0);
        if (current)
            ComboBox2->setCurrentIndex(-1);
    }
}

void TKXFindBaseForm::showValueControl(QWidget *control)
{
    for (QWidget *w : {static_cast<QWidget *>(TextEdit), static_cast<QWidget *>(DateEdit),
                       static_cast<QWidget *>(ComboBox3)})
        w->setVisible(w == control);
}
