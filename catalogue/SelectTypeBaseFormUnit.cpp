#include "catalogue/SelectTypeBaseFormUnit.h"

#include "catalogue/KXTreeViewUnit.h"
#include "data/KXFun.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TSelectTypeBaseForm::TSelectTypeBaseForm(QWidget *parent, bool withClose) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("档案类别选择窗口"));
    resize(320, 420);
    KXTreeView = new TKXTreeView(this);
    KXTreeView->setObjectName(QStringLiteral("KXTreeView"));
    KXTreeView->setExpandsOnDoubleClick(false);
    button_ok = new QPushButton(QStringLiteral("确定"), this);
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_ok->setAutoDefault(false);
    // Enter takes the selected category.
    button_ok->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_ok);
    if (withClose) {
        button_close = new QPushButton(QStringLiteral("关闭"), this);
        button_close->setObjectName(QStringLiteral("button_close"));
        button_close->setAutoDefault(false);
        buttons->addWidget(button_close);
        connect(button_close, &QPushButton::clicked, this, &QDialog::reject);
        new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { reject(); });
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(KXTreeView);
    layout->addLayout(buttons);

    connect(button_ok, &QPushButton::clicked, this, &TSelectTypeBaseForm::button_okClick);
    connect(KXTreeView, &QTreeWidget::itemDoubleClicked, this, &TSelectTypeBaseForm::button_okClick);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { button_okClick(); });
}

bool TSelectTypeBaseForm::Choosable(const QTreeWidgetItem *node) const
{
    return node && !TKXTreeView::IsPlaceholder(node);
}

void TSelectTypeBaseForm::button_okClick()
{
    const QTreeWidgetItem *node = KXTreeView->SelectedNode();
    if (!Choosable(node)) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    m_code = TKXTreeView::NodeCode(node);
    m_name = TKXTreeView::NodeName(node);
    accept();
}
