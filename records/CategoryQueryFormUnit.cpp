#include "records/CategoryQueryFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/KX3DLABELUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "search/FindFormDialogUnit.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

TCategoryQueryForm::TCategoryQueryForm(QWidget *owner, const QString &nothing) : TKXDForm(owner), m_nothing(nothing)
{
    if (owner)
        setFixedSize(owner->width() - 10, owner->height() - 35);
    else
        resize(1000, 640);
    // A query window changes nothing.
    for (QToolButton *b : {button_add, button_edit, button_delete, button_save, button_cancel, button_check})
        SetButtonVisible(b, false);

    auto *layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Panel1);
    layout->addWidget(splitter);
    KXTreeView = new TKXTreeView(splitter);
    KXTreeView->setObjectName(QStringLiteral("KXTreeView"));
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(5, 0, 5, 0);
    KX3DLabel1 = new TKX3DLabel(right);
    KX3DLabel1->setObjectName(QStringLiteral("KX3DLabel1"));
    KX3DLabel1->setAutoSize(false);
    KX3DLabel1->setAlignment(Qt::AlignCenter);
    KX3DLabel1->setFixedHeight(24);
    rightLayout->addWidget(KX3DLabel1);
    DBGrid1 = new TKXNDBGrid(right);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSet(Query);
    rightLayout->addWidget(DBGrid1, 1);
    ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch();
    rightLayout->addLayout(ButtonRow);
    splitter->setStretchFactor(1, 4);

    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->ColorOnFocus = FocusColor;
    FindFormDialog->Color = EditColor;
    FindFormDialog->ImeName = ImeName;

    KXTreeView->SetNodeSql(TKXTreeView::ChildCountSql, ArchiveTypeLogic::kChildCountSql, QStringLiteral("C"),
                           QString());
    connect(KXTreeView, &TKXTreeView::nodeExpanding, KXTreeView, &TKXTreeView::SetCategorySql);
    connect(KXTreeView, &TKXTreeView::nodeChanged, this, &TCategoryQueryForm::KXTreeViewChange);
}

QString TCategoryQueryForm::ConditionLabel() const { return KX3DLabel1->caption(); }

void TCategoryQueryForm::showEvent(QShowEvent *event)
{
    TKXDForm::showEvent(event);
    if (!event->spontaneous() && !m_opened && !m_opening) {
        m_opening = true;
        // The choices of the opening are asked once the window stands.
        QTimer::singleShot(0, this, &TCategoryQueryForm::formOpen);
    }
}

void TCategoryQueryForm::formOpen()
{
    KXTreeView->SetNodeSql(TKXTreeView::ChildSql, ArchiveTypeLogic::kTopChildSql, QString(),
                           ArchiveTypeLogic::kOrderClause);
    KXTreeView->LoadChildren(nullptr);
    if (KXTreeView->topLevelItemCount() > 0) {
        KXTreeView->setCurrentItem(KXTreeView->topLevelItem(0));
        TSelectArchivesTypeRootForm root(this);
        if (ExecModal(&root) == QDialog::Accepted) {
            if (QTreeWidgetItem *node = KXTreeView->FindNode(root.SelectedCode()))
                KXTreeView->setCurrentItem(node);
        }
    }
    const QTreeWidgetItem *node = KXTreeView->SelectedNode();
    m_search = m_nothing;
    m_label = ArchiveRegister::kLabelNothing;
    if (node) {
        m_nodeCode = TKXTreeView::NodeCode(node);
        m_nodeLevel = TKXTreeView::NodeLevel(node);
        m_topCode = KXTreeView->TopCode(node);
        m_topName = KXTreeView->TopName(node);
        LoadTopCategory();
        QString condition, label;
        if (InitialSearch(&condition, &label)) {
            m_search = condition;
            m_label = label;
        }
    }
    m_opening = false;
    m_opened = true;
    RefreshList();
}

bool TCategoryQueryForm::InitialSearch(QString *condition, QString *label)
{
    if (!RunSearch(condition, label))
        return false;
    m_sort = AskSort();
    return true;
}

bool TCategoryQueryForm::RunSearch(QString *condition, QString *label)
{
    QString description;
    if (!FindFormDialog->Search(condition, &description))
        return false;
    *label = ArchiveRegister::kLabelHead + description;
    return true;
}

void TCategoryQueryForm::KXTreeViewChange(QTreeWidgetItem *node)
{
    if (m_opening || !m_opened)
        return;
    if (!node || TKXTreeView::IsPlaceholder(node)) {
        Query->CloseQuery();
        m_nodeCode.clear();
        return;
    }
    m_nodeCode = TKXTreeView::NodeCode(node);
    m_nodeLevel = TKXTreeView::NodeLevel(node);
    const QString top = KXTreeView->TopCode(node);
    if (top != m_topCode) {
        m_topCode = top;
        m_topName = KXTreeView->TopName(node);
        m_search.clear();
        m_sort.clear();
        m_label = ArchiveRegister::kLabelHead;
        LoadTopCategory();
    }
    RefreshList();
}

void TCategoryQueryForm::SetSearch(const QString &condition, const QString &label)
{
    m_search = condition;
    m_label = label;
    RefreshList();
}

void TCategoryQueryForm::RefreshList()
{
    const QString category =
        KXTreeView->SelectedNode() ? ArchiveBranchCondition(m_nodeCode, m_nodeLevel) : ArchiveBranchCondition({}, 0);
    Query->CloseQuery();
    Query->SetSql(ListSql(m_search, category) + m_sort);
    Query->OpenQuery();
    KX3DLabel1->setCaption(m_label);
}
