/*
 * Dialog for one slot's definition: title, pool column, input kind, and the sort-key and
 * repeat-question flags. It fills the widgets from the slot's current definition and keeps the
 * input-kind list in line with the chosen column's rule. On OK it hands the choices to
 * TFieldSlotEditor::Apply, which decides; the dialog then only shows the message, focuses the
 * widget named, or keeps the result and closes. The column the slot held at opening is passed to
 * Apply as the old column.
 */
#include "fields/SelectArchiveFieldFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "data/KXFun.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace FieldDefinitions;

// Archive-definition constructor; it delegates with detail false.
TSelectArchiveFieldForm::TSelectArchiveFieldForm(const QString &rootCode, int slot, const TFieldDefinition &current,
                                                 QWidget *parent)
    : TSelectArchiveFieldForm(rootCode, slot, current, false, parent)
{
}

TSelectArchiveFieldForm::TSelectArchiveFieldForm(const QString &rootCode, int slot, const TFieldDefinition &current,
                                                 bool detail, QWidget *parent)
    : QDialog(parent), m_editor(rootCode, detail), m_slot(slot), m_oldColumn(current.FieldName)
{
    setObjectName(QStringLiteral("SelectArchiveFieldForm"));
    setWindowTitle(QStringLiteral("字段选择窗口"));

    KXEdit1 = new TKXEdit(this);
    KXEdit1->setObjectName(QStringLiteral("KXEdit1"));
    KXComboBox1 = new TKXComboBox(this);
    KXComboBox1->setObjectName(QStringLiteral("KXComboBox1"));
    KXComboBox1->setEditable(false);
    // The list index is used as a pool index by showDefinition and button_okClick, so these texts
    // must stay in Pool() order.
    KXComboBox1->addItems(ChoiceTexts());
    KXComboBox2 = new TKXComboBox(this);
    KXComboBox2->setObjectName(QStringLiteral("KXComboBox2"));
    KXComboBox2->setEditable(false);
    // Index 0 is Direct and 1 is ByList, matching TInputKindRule's values, which are used directly
    // as indices.
    KXComboBox2->addItems({kDirectInput, kListInput});
    CheckBox1 = new QCheckBox(QStringLiteral("是否排序字段"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("是否重复提示"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Label_Hint = new QLabel(kHint, this);
    Label_Hint->setObjectName(QStringLiteral("Label_Hint"));
    Label_Hint->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("字段名称"), KXEdit1);
    form->addRow(QStringLiteral("选择字段"), KXComboBox1);
    form->addRow(QStringLiteral("输入方式"), KXComboBox2);
    auto *checks = new QHBoxLayout;
    checks->addWidget(CheckBox1);
    checks->addWidget(CheckBox2);
    checks->addStretch();
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定"), [this] { button_okClick(); }, Qt::Key_F3);
    button_close = buttons->Add("button_close", QStringLiteral("关闭"), [this] { reject(); }, Qt::Key_F4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addWidget(Label_Hint);
    layout->addLayout(buttons);
    setFixedWidth(360);

    // activated fires only on a user's choice, not on setCurrentIndex, so showDefinition applies
    // the kind rule itself.
    connect(KXComboBox1, &QComboBox::activated, this, [this] { KXComboBox1Change(); });

    showDefinition(current);
}

void TSelectArchiveFieldForm::showDefinition(const TFieldDefinition &current)
{
    KXEdit1->setText(current.DisplayName);
    const int index = PoolIndex(current.FieldName);
    // A column outside the pool gives -1, which leaves no entry selected.
    KXComboBox1->setCurrentIndex(index);
    const bool key = IsKeyColumn(current.FieldName);
    // The number, name and remark columns cannot change column, so the list is disabled for them.
    KXComboBox1->setEnabled(!key);
    if (index >= 0)
        applyKindRule(index);
    // For a free rule the stored FindType chooses the kind: "DT" or "D" shows list input; forced
    // rules were already set by applyKindRule.
    if (index >= 0 && InputKindRule(index).enabled) {
        const bool picked = current.FindType == QStringLiteral("DT") || current.FindType == QStringLiteral("D");
        KXComboBox2->setCurrentIndex(picked ? TInputKindRule::ByList : TInputKindRule::Direct);
    }
    else if (index < 0)
        KXComboBox2->setCurrentIndex(-1);
    // Offered only once the slot holds a text column (a new slot offers it when opened again).
    CheckBox2->setVisible(current.FieldType == QStringLiteral("String"));
    CheckBox2->setChecked(current.Iteration);
    CheckBox1->setChecked(current.OrderType);
}

void TSelectArchiveFieldForm::applyKindRule(int poolIndex)
{
    const TInputKindRule rule = InputKindRule(poolIndex);
    // A rule with no forced value (-1) keeps the current choice.
    if (rule.forced >= 0)
        KXComboBox2->setCurrentIndex(rule.forced);
    KXComboBox2->setEnabled(rule.enabled);
}

void TSelectArchiveFieldForm::KXComboBox1Change()
{
    const int index = KXComboBox1->currentIndex();
    // An index of -1 (nothing selected) is ignored.
    if (index >= 0)
        applyKindRule(index);
}

void TSelectArchiveFieldForm::button_okClick()
{
    TSlotChoice choice;
    choice.Title = KXEdit1->text();
    // This is -1 when no column is selected; Apply decides what that means.
    choice.PoolIndex = KXComboBox1->currentIndex();
    choice.ListEnabled = KXComboBox1->isEnabled();
    choice.InputKind = KXComboBox2->currentIndex();
    choice.OrderType = CheckBox1->isChecked();
    // A hidden box never sends Iteration true, even if it was left checked.
    choice.Iteration = !CheckBox2->isHidden() && CheckBox2->isChecked();
    const TSlotResult result = m_editor.Apply(m_slot, m_oldColumn, choice);
    // Failures are shown as errors, refusals as information.
    if (!result.message.isEmpty())
        result.error ? ShowError(result.message) : ShowInfo(result.message);
    if (result.outcome == TSlotResult::Refused) {
        QWidget *focus = nullptr;
        switch (result.focus) {
        case TSlotResult::TitleEdit:
            focus = KXEdit1;
            break;
        case TSlotResult::ColumnList:
            focus = KXComboBox1;
            break;
        case TSlotResult::InputKindList:
            focus = KXComboBox2;
            break;
        case TSlotResult::NoFocus:
            break;
        }
        // Only an enabled widget takes focus, e.g. the disabled column list of a key column does
        // not.
        if (focus && focus->isEnabled())
            focus->setFocus();
        return;
    }
    // The dialog stays open on a refusal; Saved and Cleared both close it, keeping the result for
    // the caller.
    m_result = result;
    accept();
}
