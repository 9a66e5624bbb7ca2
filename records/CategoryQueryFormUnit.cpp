/*
 * Base of the query windows that show a category tree beside a result grid. The constructor builds
 * the panes and hides the editing buttons. The first shown event schedules formOpen, which may ask
 * for a first-level category, sets the node state, lets the subclass load that category's columns
 * and run a first search, and then reads the list. After the opening, each tree node change reads
 * the list again, and moving to another first-level category also clears the search and the sort.
 * RefreshList closes the query, sets the subclass's ListSql plus the sort clause, reopens it and
 * shows the label.
 */
#include "records/CategoryQueryFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/KX3DLABELUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/JoinedListUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/ShowArchivesFormUnit.h"
#include "search/FindFormDialogUnit.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

TCategoryPanes BuildCategoryPanes(QWidget *panel, TKXQuery *query)
{
    TCategoryPanes panes{};
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(panel);
    layout->addWidget(splitter);
    panes.Tree = new TKXTreeView(splitter);
    panes.Tree->setObjectName(QStringLiteral("KXTreeView"));
    // Attaching SetCategorySql to nodeExpanding lets each node set its child statement on the tree
    // just before it expands.
    panes.Tree->SetNodeSql(TKXTreeView::ChildCountSql, ArchiveTypeLogic::kChildCountSql, QStringLiteral("C"),
                           QString());
    QObject::connect(panes.Tree, &TKXTreeView::nodeExpanding, panes.Tree, &TKXTreeView::SetCategorySql);
    auto *right = new QWidget(splitter);
    panes.Right = new QVBoxLayout(right);
    panes.Right->setContentsMargins(5, 0, 5, 0);
    panes.Label = new TKX3DLabel(right);
    panes.Label->setObjectName(QStringLiteral("KX3DLabel1"));
    panes.Label->setAutoSize(false);
    panes.Label->setAlignment(Qt::AlignCenter);
    panes.Label->setFixedHeight(24);
    panes.Right->addWidget(panes.Label);
    panes.Grid = new TKXNDBGrid(right);
    panes.Grid->setObjectName(QStringLiteral("DBGrid1"));
    panes.Grid->SetDataSet(query);
    panes.Right->addWidget(panes.Grid, 1);
    // Splitter widgets stretch 0 by default, so extra width goes to the right pane, index 1, and
    // the tree keeps its size.
    splitter->setStretchFactor(1, 4);
    return panes;
}

TFindFormDialog *NewFindDialog(QWidget *owner)
{
    auto *dialog = new TFindFormDialog(owner);
    dialog->ColorOnFocus = FocusColor;
    dialog->Color = EditColor;
    dialog->ImeName = ImeName;
    return dialog;
}

void LoadTopCategories(TKXTreeView *tree, const QString &topLevelSql, QWidget *owner, bool pick)
{
    // LoadChildren with no parent fills the top level. With no rows, or with pick false, this
    // function selects nothing.
    tree->SetNodeSql(TKXTreeView::ChildSql, topLevelSql, QString(), ArchiveTypeLogic::kOrderClause);
    tree->LoadChildren(nullptr);
    if (tree->topLevelItemCount() == 0 || !pick)
        return;
    // The first category stays selected when the picker is cancelled or when its code is not found
    // in the tree.
    tree->setCurrentItem(tree->topLevelItem(0));
    TSelectArchivesTypeRootForm root(owner);
    if (ExecModal(&root) == QDialog::Accepted) {
        if (QTreeWidgetItem *node = tree->FindNode(root.SelectedCode()))
            tree->setCurrentItem(node);
    }
}

TCategoryQueryForm::TCategoryQueryForm(QWidget *owner, const QString &nothing) : TKXDForm(owner), m_nothing(nothing)
{
    // The window sits inside its owner, 10 pixels narrower and 35 pixels shorter than it.
    if (owner)
        setFixedSize(owner->width() - 10, owner->height() - 35);
    else
        resize(1000, 640);
    // A query window changes nothing.
    for (QToolButton *b : {button_add, button_edit, button_delete, button_save, button_cancel, button_check})
        SetButtonVisible(b, false);

    const TCategoryPanes panes = BuildCategoryPanes(Panel1, Query);
    KXTreeView = panes.Tree;
    KX3DLabel1 = panes.Label;
    DBGrid1 = panes.Grid;
    // The stretch goes in first, so buttons a subclass adds later line up on the right of the row.
    ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch();
    panes.Right->addLayout(ButtonRow);
    FindFormDialog = NewFindDialog(this);

    connect(KXTreeView, &TKXTreeView::nodeChanged, this, &TCategoryQueryForm::KXTreeViewChange);
}

QString TCategoryQueryForm::ConditionLabel() const { return KX3DLabel1->caption(); }

void TCategoryQueryForm::showEvent(QShowEvent *event)
{
    TKXDForm::showEvent(event);
    // Only the first programmatic show opens the window. m_opening blocks a second show that comes
    // before the timer fires.
    if (!event->spontaneous() && !m_opened && !m_opening) {
        m_opening = true;
        // The choices of the opening are asked once the window stands.
        QTimer::singleShot(0, this, &TCategoryQueryForm::formOpen);
    }
}

void TCategoryQueryForm::formOpen()
{
    // In every-category mode no first-level category is asked.
    m_everyCategory = OpensOnEveryCategory();
    LoadTopCategories(KXTreeView, ArchiveTypeLogic::kTopChildSql, this, !m_everyCategory);
    const QTreeWidgetItem *node = KXTreeView->SelectedNode();
    // The list starts with the condition no row meets. It stays that way when no node is selected
    // outside every-category mode, or when the first search is cancelled.
    m_search = m_nothing;
    m_label = ArchiveRegister::kLabelNothing;
    if (node) {
        m_nodeCode = TKXTreeView::NodeCode(node);
        m_nodeLevel = TKXTreeView::NodeLevel(node);
        m_topCode = KXTreeView->TopCode(node);
        m_topName = KXTreeView->TopName(node);
    }
    if (node || m_everyCategory) {
        LoadTopCategory();
        QString condition, label;
        if (InitialSearch(&condition, &label)) {
            m_search = condition;
            m_label = label;
        }
    }
    // m_opening stays true until here, so the node changes caused by selecting in
    // LoadTopCategories are ignored. m_opened is set before RefreshList.
    m_opening = false;
    m_opened = true;
    RefreshList();
}

bool TCategoryQueryForm::InitialSearch(QString *condition, QString *label) { return RunSearch(condition, label); }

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
    // A missing or placeholder node closes the list and does not read it again.
    if (!node || TKXTreeView::IsPlaceholder(node)) {
        Query->CloseQuery();
        m_nodeCode.clear();
        return;
    }
    // Choosing a node ends every-category mode.
    m_everyCategory = false;
    m_nodeCode = TKXTreeView::NodeCode(node);
    m_nodeLevel = TKXTreeView::NodeLevel(node);
    const QString top = KXTreeView->TopCode(node);
    // A new first-level category brings its own columns, so the old search and sort are dropped.
    // Within the same category both are kept.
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

void TCategoryQueryForm::ShowRowArchive(QWidget *button)
{
    WhileDisabled(button, [this] {
        TShowArchivesForm archive(this);
        archive.ArchiveKey = Query->FieldText(QStringLiteral("ARCHIVE_RECORD_ID"));
        archive.RootCode = m_topCode;
        archive.CurrencyRight = Rights.Currency;
        ExecModal(&archive);
    });
}

void TCategoryQueryForm::SetSearch(const QString &condition, const QString &label)
{
    m_search = condition;
    m_label = label;
    RefreshList();
}

void TCategoryQueryForm::RefreshList()
{
    // Three cases. A selected node gives its branch, every-category mode gives every archive, and
    // otherwise the branch of an empty code at level 0 is used.
    const QString category = KXTreeView->SelectedNode() ? ArchiveBranchCondition(m_nodeCode, m_nodeLevel)
                             : m_everyCategory          ? EveryArchiveCondition()
                                                        : ArchiveBranchCondition({}, 0);
    // The sort is filled only while it is empty and is kept after that. It is empty again after a
    // first-level change or SetSort with an empty clause.
    if (m_sort.isEmpty())
        m_sort = SortWhenNone();
    Query->CloseQuery();
    Query->SetSql(ListSql(m_search, category) + m_sort);
    Query->OpenQuery();
    KX3DLabel1->setCaption(m_label);
}
