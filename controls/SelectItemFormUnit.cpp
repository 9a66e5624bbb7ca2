/*
 * A radio-button choice dialog. Options are added as radio buttons to one grid and to one button
 * group, whose ids are their order counted from 0. 确定 turns the checked id into a Choice counted
 * from 1 and accepts, and F4 rejects. On every showing, showEvent resets Choice to 0, fixes the
 * group's height for two to four options, and checks the first option when none is checked. The
 * query variant adds a 关闭 button after 确定.
 */
#include "controls/SelectItemFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "data/KXFun.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

TSelectItemForm::TSelectItemForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectItemForm"));
    RadioGroup = new QGroupBox(this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    RadioGroup->setMinimumWidth(220);
    m_options = new QGridLayout(RadioGroup);
    m_group = new QButtonGroup(this);
    m_buttons = new TButtonRow(this);
    button_ok = m_buttons->Add("button_ok", QStringLiteral("确定"), [this] { button_okClick(); }, Qt::Key_F3);
    // Enter confirms: these choices come up often (the sort after every search), mouse or not.
    button_ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup);
    layout->addLayout(m_buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { reject(); });
}

void TSelectItemForm::AddItem(const QString &text)
{
    auto *option = new QRadioButton(text, RadioGroup);
    // Object names run RadioButton1, RadioButton2, … and ids run 0, 1, …; both are taken from the
    // count before this button joins.
    option->setObjectName(QStringLiteral("RadioButton%1").arg(m_group->buttons().size() + 1));
    m_group->addButton(option, int(m_group->buttons().size()));
    // New options go one per row in column 0 until SetColumns rearranges them.
    m_options->addWidget(option, m_options->count(), 0);
}

void TSelectItemForm::SetColumns(int columns)
{
    const QList<QAbstractButton *> options = m_group->buttons();
    const int perColumn = qMax(1, columns);
    // The layout is column-major: 5 options in 2 columns give 3 rows, with options 0–2 in column 0
    // and options 3–4 in column 1.
    const int rows = qMax(1, (int(options.size()) + perColumn - 1) / perColumn);
    for (int i = 0; i < options.size(); ++i) {
        m_options->removeWidget(options[i]);
        m_options->addWidget(options[i], i % rows, i / rows);
    }
}

void TSelectItemForm::SetItems(const QStringList &texts)
{
    for (const QString &text : texts)
        AddItem(text);
}

int TSelectItemForm::ItemCount() const { return int(m_group->buttons().size()); }

int TSelectItemForm::ItemIndex() const { return m_group->checkedId(); }

void TSelectItemForm::SetItemIndex(int index)
{
    // An index with no button (negative or past the end) is ignored.
    if (QAbstractButton *option = m_group->button(index))
        option->setChecked(true);
}

void TSelectItemForm::button_okClick()
{
    // With no option checked, the dialog stays open.
    if (ItemIndex() < 0) {
        ShowInfo(QStringLiteral("必须选择一个选项"));
        return;
    }
    m_choice = ItemIndex() + 1;
    accept();
}

void TSelectItemForm::showEvent(QShowEvent *event)
{
    // Fixed group heights for 2, 3 and 4 options; any other count keeps the layout's own height.
    static const int heights[] = {89, 113, 129};
    const int count = ItemCount();
    if (count >= 2 && count <= 4)
        RadioGroup->setFixedHeight(heights[count - 2]);
    if (ItemIndex() < 0)
        SetItemIndex(0);
    // Choice is reset, so a dialog shown again reports 0 unless 确定 is pressed during this showing.
    m_choice = 0;
    if (QAbstractButton *checked = m_group->checkedButton())
        checked->setFocus();
    QDialog::showEvent(event);
}

TSelectItemQueryForm::TSelectItemQueryForm(QWidget *parent) : TSelectItemForm(parent)
{
    setObjectName(QStringLiteral("SelectItemQueryForm"));
    button_close = m_buttons->Add("button_close", QStringLiteral("关闭"), [this] { reject(); });
}
