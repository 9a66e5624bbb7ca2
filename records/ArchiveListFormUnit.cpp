/*
 * Base window for archive lists, with a category tree on the left and the grid on the right. It
 * keeps the current top category's field definitions and titles, and builds the list statement
 * from the search condition, the category condition and the sort clause. The first show schedules
 * formOpen once, and formOpen loads the tree, the top category and an initial search. refreshList
 * reopens the query only when m_current is false or the selected node has moved, and callers that
 * change the search clear m_category or m_sort so that they are rebuilt or asked again. Derived
 * windows supply SetUpQuery, PrintList, OpenEditor and FollowersOfAdd.
 */
#include "records/ArchiveListFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeEditFormUnit.h"
#include "catalogue/SelectArchivesTypeFormUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/KX3DLABELUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "controls/PrintChoiceUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "fields/NumberingLogic.h"
#include "fields/PickListLogic.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/CategoryQueryFormUnit.h"
#include "records/SortChoiceUnit.h"
#include "search/FindFormDialogUnit.h"
#include "search/SelectFormUnit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ArchiveRegister;

TArchiveListForm::TArchiveListForm(QWidget *owner, const QString &table, const QString &layoutPrefix,
                                   const QString &searchCaption)
    : TKXDForm(owner), m_table(table), m_layoutPrefix(layoutPrefix)
{
    // With an owner the size is fixed to the owner's less 10 by 35; without one the window starts
    // at 1000 by 640.
    if (owner)
        setFixedSize(owner->width() - 10, owner->height() - 35);
    else
        resize(1000, 640);

    // Close on F12; "移动" takes the place of the base window's close button.
    ActionOf(button_close)->setText(QStringLiteral("移动"));
    // The button of this close action is the one named Button_Move; F12 reaches it through
    // KeyPreview.
    QAction *close = ToolBar1->addAction(QStringLiteral("关闭F12"));
    Button_Move = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(close));
    Button_Move->setObjectName(QStringLiteral("Button_Move"));
    connect(close, &QAction::triggered, this, &TArchiveListForm::Button_MoveClick);
    KeyPreview->Bind(Qt::Key_F12, close);
    connect(DS, &TKXDataSource::stateChanged, this, &TArchiveListForm::FollowAddButton);

    const TCategoryPanes panes = BuildCategoryPanes(Panel1, Query);
    Panel2 = panes.Tree;
    KXTreeView = panes.Tree;
    RightLayout = panes.Right;
    KX3DLabel1 = panes.Label;
    DBGrid1 = panes.Grid;
    // Layouts are kept in SYS_ARCHIVE_DBGRID_TABLE; LoadTopCategory sets a form name per top
    // category.
    DBGrid1->SetLayoutStore(QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"), QString(), false);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TArchiveListForm::DBGrid1DblClick);

    FindFormDialog = NewFindDialog(this);
    FindFormDialog->Caption = searchCaption;
    FindFormDialog->TableName = table;
    // A lookup opens only for columns that PickList::ForColumn accepts; the title falls back to
    // the field name, and m_topCode is read when the search dialog calls.
    FindFormDialog->PopupWindow = [this](QString &value, QString &id, const QString &field) {
        if (PickList::ForColumn(field))
            PickList::Lookup(field, value, id, TitleOf(m_definitions, field, field), m_topCode, SelectValue);
    };

    connect(KXTreeView, &TKXTreeView::nodeChanged, this, &TArchiveListForm::KXTreeViewChange);

    // Automatic numbering is read once, when the window is built.
    m_autoNumber = IsSettingYes(SettingName::AutoArchiveId);
    Query->ActiveControl = QStringLiteral("KXDBEdit_ARCHIVE_ID");
    m_nodeCode = ArchiveTypeLogic::kRootCode;
}

QString TArchiveListForm::ConditionLabel() const { return KX3DLabel1->caption(); }

QString TArchiveListForm::TopLevelSql() const { return ArchiveTypeLogic::kTopChildSql; }

void TArchiveListForm::showEvent(QShowEvent *event)
{
    TKXDForm::showEvent(event);
    FollowAddButton();
    // Spontaneous shows are ignored, and m_opening keeps a second show before the timer fires from
    // scheduling formOpen again.
    if (!event->spontaneous() && !m_opened && !m_opening) {
        m_opening = true;
        // The choices of the opening are asked once the window stands.
        QTimer::singleShot(0, this, &TArchiveListForm::formOpen);
    }
}

void TArchiveListForm::formOpen()
{
    LoadTopCategories(KXTreeView, TopLevelSql(), this);
    const QTreeWidgetItem *node = KXTreeView->SelectedNode();
    if (node) {
        m_nodeCode = TKXTreeView::NodeCode(node);
        m_nodeName = TKXTreeView::NodeName(node);
        LoadTopCategory(KXTreeView->TopCode(node), KXTreeView->TopName(node));
    }

    // The search is asked only when a node is selected; without a node, or when it is cancelled,
    // the list opens with kNothing.
    m_search = kNothing;
    m_label = kLabelNothing;
    if (node) {
        QString condition, description;
        if (FindFormDialog->Search(&condition, &description)) {
            m_search = condition;
            m_label = kLabelHead + description;
        }
    }
    m_opening = false;
    m_opened = true;
    refreshList();
}

// Clears m_current, so the next refreshList reopens the query under the new setup.
void TArchiveListForm::LoadTopCategory(const QString &code, const QString &name)
{
    m_topCode = code;
    m_topName = name;
    // What the category behaves as having becomes stored, so that every window reads the same.
    FieldDefinitions::EnsureStored(code, false);
    m_definitions = LoadFieldDefinitions(code, false);
    m_numberTitle = TitleOf(m_definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"));
    m_nameTitle = TitleOf(m_definitions, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"));
    SetUpQuery();
    DBGrid1->SetFormName(m_layoutPrefix + code);
    DBGrid1->SetColumnDescription(Query->FieldsData());
    FindFormDialog->SetFields(Query->FieldsData());
    m_current = false;
}

void TArchiveListForm::KXTreeViewChange(QTreeWidgetItem *node)
{
    // ListInCategory sets m_selecting around its own tree selection, so that change is not handled
    // twice.
    if (m_opening || m_selecting || !m_opened)
        return;
    // A placeholder or no node closes the list without reopening it.
    if (!node || TKXTreeView::IsPlaceholder(node)) {
        Query->CloseQuery();
        m_nodeCode = ArchiveTypeLogic::kRootCode;
        m_nodeName.clear();
        return;
    }
    m_nodeCode = TKXTreeView::NodeCode(node);
    m_nodeName = TKXTreeView::NodeName(node);
    const QString top = KXTreeView->TopCode(node);
    // Within the same top category the search and sort are kept; switching top categories drops
    // both, and the next refresh asks for a sort again.
    if (top != m_topCode) {
        m_search.clear();
        m_sort.clear();
        m_label = kLabelHead;
        LoadTopCategory(top, KXTreeView->TopName(node));
    }
    refreshList();
}

QString TArchiveListForm::ListCondition() const { return WhereCondition(m_search, m_category); }

void TArchiveListForm::refreshList()
{
    const bool selected = KXTreeView->SelectedNode() != nullptr;
    // For example, with m_current true and the same node the function returns at once; choosing
    // another node rebuilds m_category from m_nodeCode.
    const bool nodeMoved = selected && m_nodeCode != m_categoryCode;
    if (Query->IsActive() && m_current && !nodeMoved)
        return;
    if (!selected) {
        m_category = kNoCategory;
        m_categoryCode.clear();
    } else if (nodeMoved || m_category.isEmpty()) {
        m_category = CategoryCondition(m_nodeCode);
        m_categoryCode = m_nodeCode;
    }
    // A sort is asked only when none is set, that is after a top category change or a new search.
    if (m_sort.isEmpty())
        m_sort = askSort();
    Query->CloseQuery();
    Query->SetSql(ListSql(ListCondition(), m_table) + m_sort);
    Query->OpenQuery();
    m_current = true;
    showCondition(m_label);
}

void TArchiveListForm::ReopenList()
{
    // Forces the query to be read again even if nothing else has changed.
    m_current = false;
    refreshList();
}

void TArchiveListForm::ClearSearch()
{
    Query->CloseQuery();
    m_search.clear();
    m_label = kLabelHead;
    ReopenList();
}

bool TArchiveListForm::ListInCategory(const QString &top, const QString &condition, const QString &label)
{
    // Nodes are looked up only after the window has opened; false when the top category isn't in
    // the tree.
    QTreeWidgetItem *node = m_opened ? KXTreeView->FindNode(top) : nullptr;
    if (!node)
        return false;
    m_selecting = true;
    KXTreeView->setCurrentItem(node);
    m_selecting = false;
    m_nodeCode = TKXTreeView::NodeCode(node);
    m_nodeName = TKXTreeView::NodeName(node);
    if (top != m_topCode) {
        m_sort.clear();
        LoadTopCategory(top, KXTreeView->TopName(node));
    }
    // Nothing is asked here: the rows are few.
    if (m_sort.isEmpty())
        m_sort = kDefaultSort;
    m_search = condition;
    m_label = label;
    // An empty m_category makes refreshList rebuild it from the top node chosen above, so the
    // whole top category is searched.
    m_category.clear();
    Query->CloseQuery();
    ReopenList();
    return true;
}

QString TArchiveListForm::askSort() { return AskSortClause(this, m_definitions, false); }

void TArchiveListForm::showCondition(const QString &text)
{
    // Also stores the text as m_label.
    m_label = text;
    KX3DLabel1->setCaption(text);
}

void TArchiveListForm::FollowAddButton()
{
    // Each follower is enabled exactly when the add action is.
    const bool add = ActionOf(button_add)->isEnabled();
    for (QToolButton *button : FollowersOfAdd())
        ActionOf(button)->setEnabled(add);
}

void TArchiveListForm::button_findClick()
{
    QString condition, description;
    if (!FindFormDialog->Search(&condition, &description))
        return;
    m_search = condition;
    m_label = kLabelHead + description;
    // Clearing the sort makes the reopened list ask for one again.
    m_sort.clear();
    m_category.clear();
    ReopenList();
}

void TArchiveListForm::button_printClick()
{
    if (!KXTreeView->SelectedNode() || !Query->IsActive()) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    // The grid is disabled while printing and enabled again afterwards.
    DBGrid1->setEnabled(false);
    PrintList();
    DBGrid1->setEnabled(true);
}

// ---- the editor ----

bool TArchiveListForm::MayOpenEditor(TEditArchivesForm::TStartMode mode)
{
    // With no categories at all, no archive can be entered.
    if (KXTreeView->topLevelItemCount() == 0) {
        ShowInfo(QStringLiteral("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
        return false;
    }
    if (!KXTreeView->SelectedNode() || !Query->IsActive()) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return false;
    }
    // Only editing needs a row; adding and browsing do not.
    if (mode == TEditArchivesForm::TStartMode::Edit && Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案资料"));
        return false;
    }
    return true;
}

void TArchiveListForm::HandOver(TEditArchivesForm &editor, TEditArchivesForm::TStartMode mode)
{
    // The category picker of the editor is created once, parented to this window, and reused.
    if (!m_editPicker)
        m_editPicker = new TSelectArchivesTypeEditForm(this);
    editor.SetDataSet(Query);
    editor.Definitions = m_definitions;
    // The editor gets the selected node as its category and the top category separately as its
    // root.
    editor.TypeCode = m_nodeCode;
    editor.TypeName = m_nodeName;
    editor.RootCode = m_topCode;
    editor.RootName = m_topName;
    editor.NumberTitle = m_numberTitle;
    editor.NameTitle = m_nameTitle;
    editor.AutoNumber = m_autoNumber;
    editor.StartMode = mode;
    editor.TypePicker = m_editPicker;
}

void TArchiveListForm::DBGrid1DblClick() { OpenEditor(TEditArchivesForm::TStartMode::Browse); }

// ---- moving ----

TSelectArchivesTypeForm *TArchiveListForm::MovePicker()
{
    // Created once; its root is reset on every call, so it always shows the current top category.
    if (!m_movePicker)
        m_movePicker = new TSelectArchivesTypeForm(this);
    m_movePicker->SetRoot(m_topCode, m_topName);
    return m_movePicker;
}

void TArchiveListForm::MoveCurrent()
{
    // An inactive or editing query, or a row with an empty key, shows the message instead.
    if (!Query->IsActive() || Query->IsEditing() || Query->FieldText(QStringLiteral("ARCHIVE_RECORD_ID")).isEmpty()) {
        ShowInfo(QStringLiteral("没有档案记录"));
        return;
    }
    TSelectArchivesTypeForm *picker = MovePicker();
    if (ExecModal(picker) != QDialog::Accepted)
        return;
    ArchiveCascade::MoveCurrent(*Query, picker->SelectedCode(), picker->SelectedName());
}

void TArchiveListForm::button_closeClick() { MoveCurrent(); }

int TArchiveListForm::ChooseBatch(const QString &first, const QString &second)
{
    // Returns 0 with no message when adding is not allowed.
    if (!ActionOf(button_add)->isEnabled())
        return 0;
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案记录"));
        return 0;
    }
    return SelectQueryOption2(this, first, second, QStringLiteral("操作选择"));
}

// Handles "关闭F12": it closes the window, while button_close, labelled "移动", moves.
void TArchiveListForm::Button_MoveClick() { close(); }
