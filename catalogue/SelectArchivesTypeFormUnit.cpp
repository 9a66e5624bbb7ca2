/*
 * Fills the archive category picker according to the user and the requested root, and turns its
 * choice into a name and a search condition. SetRoot keeps the last built root in m_root and
 * whether the all-categories tree is showing in m_allCategories. Repeated calls before each use
 * therefore rebuild only when the wanted tree differs.
 */
#include "catalogue/SelectArchivesTypeFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"

TSelectArchivesTypeForm::TSelectArchivesTypeForm(QWidget *parent) : TSelectTypeBaseForm(parent, true)
{
    setObjectName(QStringLiteral("SelectArchivesTypeForm"));
    KXTreeView->ImageByLevel = true;
    KXTreeView->SetColor = true;
    // The tree's own SetCategorySql runs each time a node is about to expand.
    connect(KXTreeView, &TKXTreeView::nodeExpanding, KXTreeView, &TKXTreeView::SetCategorySql);
}

void TSelectArchivesTypeForm::SetRoot(const QString &code, const QString &name, bool rooted)
{
    using namespace ArchiveTypeLogic;
    if (IsSystemUser && !rooted) {
        if (m_allCategories)
            return;
        KXTreeView->ClearTree();
        KXTreeView->SetNodeSql(TKXTreeView::ChildSql, kTopChildSql, QString(), kOrderClause);
        KXTreeView->SetNodeSql(TKXTreeView::ChildCountSql, kChildCountSql, QStringLiteral("C"), QString());
        KXTreeView->LoadChildren(nullptr);
        m_allCategories = true;
        // Cleared so that a later rooted call never matches it and always rebuilds.
        m_root.clear();
        return;
    }
    // An empty tree is rebuilt even for the same code.
    if (!m_allCategories && code == m_root && KXTreeView->topLevelItemCount() > 0)
        return;
    m_allCategories = false;
    KXTreeView->RootCode = code;
    KXTreeView->RootName = name;
    KXTreeView->SetNodeSql(TKXTreeView::ChildCountSql, QString(), QStringLiteral("A"), QString());
    KXTreeView->BuildTree();
    // The first top-level item is selected so 确定 works without a click.
    KXTreeView->setCurrentItem(KXTreeView->topLevelItem(0));
    m_root = code;
}

bool PickArchiveType(TSelectArchivesTypeForm *picker, QString &name, QString &condition, const QString &alias)
{
    if (ExecModal(picker) != QDialog::Accepted)
        return true;
    name = picker->SelectedName();
    condition = TypeCodeConditionOf(picker->SelectedCode(), alias);
    return false;
}
