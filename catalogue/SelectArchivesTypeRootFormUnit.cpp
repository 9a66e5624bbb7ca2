/*
 * Shows the first-level categories as a flat list that must be answered. There is no 关闭 button,
 * closing is refused while the list has entries, and accept records the chosen row's position.
 */
#include "catalogue/SelectArchivesTypeRootFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"

TSelectArchivesTypeRootForm::TSelectArchivesTypeRootForm(QWidget *parent) : TSelectTypeBaseForm(parent, false)
{
    setObjectName(QStringLiteral("SelectArchivesTypeRootForm"));
    KXTreeView->setRootIsDecorated(false);
    // No count query: the first-level categories cannot be opened here.
    KXTreeView->SetNodeSql(TKXTreeView::ChildSql, ArchiveTypeLogic::kTopChildSql, QString(),
                           ArchiveTypeLogic::kOrderClause);
    KXTreeView->LoadChildren(nullptr);
    if (KXTreeView->topLevelItemCount() > 0)
        KXTreeView->setCurrentItem(KXTreeView->topLevelItem(0));
}

void TSelectArchivesTypeRootForm::reject()
{
    // With nothing to choose, closing is the only way out.
    if (KXTreeView->topLevelItemCount() == 0)
        TSelectTypeBaseForm::reject();
}

void TSelectArchivesTypeRootForm::accept()
{
    // Reached through button_okClick, which has already checked that a node is selected.
    m_index = KXTreeView->indexOfTopLevelItem(KXTreeView->SelectedNode());
    TSelectTypeBaseForm::accept();
}
