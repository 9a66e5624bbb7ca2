/*
 * Category picker whose tree shows an icon per depth and reads each branch only when it is first
 * opened. The category queries for that level are set through nodeExpanding.
 */
#include "catalogue/SelectArchivesTypeEditFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"

TSelectArchivesTypeEditForm::TSelectArchivesTypeEditForm(QWidget *parent) : TSelectTypeBaseForm(parent, true)
{
    setObjectName(QStringLiteral("SelectArchivesTypeEditForm"));
    KXTreeView->ImageByLevel = true;
    // Count setting "A" lets BuildTree give the root a placeholder without a query. SetCategorySql
    // replaces it when a node opens.
    KXTreeView->SetNodeSql(TKXTreeView::ChildCountSql, QString(), QStringLiteral("A"), QString());
    connect(KXTreeView, &TKXTreeView::nodeExpanding, KXTreeView, &TKXTreeView::SetCategorySql);
    SetRoot(ArchiveTypeLogic::kRootCode, ArchiveTypeLogic::kRootName);
}

void TSelectArchivesTypeEditForm::SetRoot(const QString &code, const QString &name)
{
    // If the same root is already built, it is kept along with its opened branches and selection.
    if (code == KXTreeView->RootCode && name == KXTreeView->RootName && KXTreeView->topLevelItemCount() > 0)
        return;
    KXTreeView->RootCode = code;
    KXTreeView->RootName = name;
    KXTreeView->SetNodeSql(TKXTreeView::ChildCountSql, QString(), QStringLiteral("A"), QString());
    KXTreeView->BuildTree();
    KXTreeView->setCurrentItem(KXTreeView->topLevelItem(0));
}

bool TSelectArchivesTypeEditForm::Choosable(const QTreeWidgetItem *node) const
{
    // The root node has no parent, so it can never be chosen.
    return TSelectTypeBaseForm::Choosable(node) && node->parent();
}
