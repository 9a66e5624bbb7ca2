/*
 * Builds the shared category picker dialog: a tree above a button row. 确定, F3, Enter and a double
 * click all run button_okClick, which stores the chosen node's code and name and then accepts.
 * Callers therefore read SelectedCode and SelectedName after the dialog returns Accepted.
 */
#include "catalogue/SelectTypeBaseFormUnit.h"

#include "catalogue/KXTreeViewUnit.h"
#include "controls/ButtonRowUnit.h"
#include "data/KXFun.h"

#include <QPushButton>
#include <QVBoxLayout>

TSelectTypeBaseForm::TSelectTypeBaseForm(QWidget *parent, bool withClose) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("档案类别选择窗口"));
    resize(320, 420);
    KXTreeView = new TKXTreeView(this);
    KXTreeView->setObjectName(QStringLiteral("KXTreeView"));
    // A double click chooses the node instead of opening it.
    KXTreeView->setExpandsOnDoubleClick(false);
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定"), [this] { button_okClick(); }, Qt::Key_F3);
    // Enter takes the selected category.
    button_ok->setDefault(true);
    if (withClose)
        button_close = buttons->Add("button_close", QStringLiteral("关闭"), [this] { reject(); }, Qt::Key_F4);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(KXTreeView);
    layout->addLayout(buttons);

    connect(KXTreeView, &QTreeWidget::itemDoubleClicked, this, &TSelectTypeBaseForm::button_okClick);
}

bool TSelectTypeBaseForm::Choosable(const QTreeWidgetItem *node) const
{
    // Null when nothing is selected; placeholder nodes are never returned.
    return node && !TKXTreeView::IsPlaceholder(node);
}

void TSelectTypeBaseForm::button_okClick()
{
    const QTreeWidgetItem *node = KXTreeView->SelectedNode();
    if (!Choosable(node)) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    // Stored before accept so they are ready when exec returns.
    m_code = TKXTreeView::NodeCode(node);
    m_name = TKXTreeView::NodeName(node);
    accept();
}
