/*
 * Builds the list search form on the shared choosers: the logic radio buttons, the add and remove
 * buttons and a list of readable lines sit between the choosers' grid and the button row.
 * DownButtonClick turns the current line into a piece through BuildCurrentPiece and hands it, with
 * the chosen logic, to m_list, which keeps the SQL pieces and the readable lines in step.
 * showLines redraws the list after every change. OK finishes the list and accepts; 全部数据 empties it
 * and accepts with IsAllData true.
 */
#include "search/KXFindFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "data/KXFun.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace SearchCondition;

TKXFindForm::TKXFindForm(QWidget *parent) : TKXFindBaseForm(parent)
{
    setObjectName(QStringLiteral("KXFindForm"));
    LogicGroup = new QGroupBox(QStringLiteral("查找逻辑"), this);
    LogicGroup->setObjectName(QStringLiteral("LogicGroup"));
    AndButton = new QRadioButton(QStringLiteral("并且"), LogicGroup);
    AndButton->setObjectName(QStringLiteral("AndButton"));
    OrButton = new QRadioButton(QStringLiteral("或者"), LogicGroup);
    OrButton->setObjectName(QStringLiteral("OrButton"));
    auto *logic = new QHBoxLayout(LogicGroup);
    logic->addWidget(AndButton);
    logic->addWidget(OrButton);

    DownButton = new QPushButton(QStringLiteral("增加"), this);
    DownButton->setObjectName(QStringLiteral("DownButton"));
    ClearButton = new QPushButton(QStringLiteral("清除"), this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    // Off so that taking the focus does not make these buttons the dialog's default, which Enter
    // would press.
    for (QPushButton *button : {DownButton, ClearButton})
        button->setAutoDefault(false);
    ListBox1 = new TKXListBox(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumSize(420, 140);

    auto *row = new QHBoxLayout;
    row->addWidget(LogicGroup);
    row->addStretch();
    row->addWidget(DownButton);
    row->addWidget(ClearButton);
    // Indices 1 and 2 put the logic row and the list directly under the choosers' grid, which the
    // base placed first in m_layout.
    m_layout->insertLayout(1, row);
    m_layout->insertWidget(2, ListBox1);
    AllDataButton = m_buttons->AddLeft("AllDataButton", QStringLiteral("全部数据"), [this] { AllDataButtonClick(); });

    connect(DownButton, &QPushButton::clicked, this, &TKXFindForm::DownButtonClick);
    connect(ClearButton, &QPushButton::clicked, this, &TKXFindForm::ClearButtonClick);
    // Removing is possible only while a line is selected; showLines disables it again after each
    // redraw.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this,
            [this] { ClearButton->setEnabled(!ListBox1->selectedItems().isEmpty()); });
    showLines();
}

void TKXFindForm::SetFieldList(const TFieldsDataArray &fields)
{
    SetFields(fields);
    m_list.Clear();
    showLines();
}

void TKXFindForm::Clear()
{
    ClearChoosers();
    m_list.Clear();
    showLines();
}

void TKXFindForm::DownButtonClick()
{
    TFindEntry entry;
    TFindPiece piece;
    if (!BuildCurrentPiece(&entry, &piece))
        return;
    // With neither radio button checked the logic is None, which m_list accepts only for the first
    // line.
    const TFindLogic logic = AndButton->isChecked() ? TFindLogic::And
                             : OrButton->isChecked() ? TFindLogic::Or
                                                     : TFindLogic::None;
    // Add refuses a line after the first that has no logic, and the focus then goes to the logic
    // buttons.
    const QString refused = m_list.Add(entry, piece, logic);
    if (!refused.isEmpty()) {
        ShowInfo(refused);
        AndButton->setFocus();
        return;
    }
    showLines();
}

void TKXFindForm::ClearButtonClick()
{
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected row is removed; the rows of ListBox1 match the indices of m_list
    // because showLines fills it from m_list.Lines().
    m_list.Remove(ListBox1->row(selected.first()));
    showLines();
}

void TKXFindForm::SureButtonClick()
{
    if (m_list.IsEmpty()) {
        ShowInfo(QStringLiteral("没有查找表达式"));
        ComboBox1->setFocus();
        return;
    }
    // Finish strips a leading connector that is left behind when the first line was removed.
    m_list.Finish();
    // Tells the owner, after accept, which button closed the form.
    m_allData = false;
    accept();
}

void TKXFindForm::AllDataButtonClick()
{
    m_list.Clear();
    showLines();
    m_allData = true;
    accept();
}

void TKXFindForm::showLines()
{
    ListBox1->clear();
    ListBox1->addItems(m_list.Lines());
    // The redraw leaves nothing selected, so removal is disabled; OK needs at least one line.
    ClearButton->setEnabled(false);
    SureButton->setEnabled(!m_list.IsEmpty());
}
