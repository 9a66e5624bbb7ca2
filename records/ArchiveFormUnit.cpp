#include "records/ArchiveFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeEditFormUnit.h"
#include "catalogue/SelectArchivesTypeFormUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "catalogue/SelectItemFormUnit.h"
#include "controls/KX3DLABELUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "fields/NumberingLogic.h"
#include "fields/PickListLogic.h"
#include "fields/SetArchiveFieldFormUnit.h"
#include "printing/ListPrintUnit.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "search/FindFormDialogUnit.h"
#include "search/KXFindFormUnit.h"
#include "search/SelectFormUnit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ArchiveRegister;

namespace {
const QString kKey = QStringLiteral("ARCHIVE_RECORD_ID");
const QString kNoArchive = QStringLiteral("没有档案记录");
} // namespace

TArchiveForm::TArchiveForm(QWidget *owner) : TKXDForm(owner)
{
    setObjectName(QStringLiteral("ArchiveForm"));
    setWindowTitle(QStringLiteral("档案资料录入编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));
    if (owner)
        setFixedSize(owner->width() - 10, owner->height() - 35);
    else
        resize(1000, 640);

    // The tool bar of this window: batch on F8, move on F9 and on "移动", close on F12.
    ActionOf(button_save)->setText(QStringLiteral("批处理F8"));
    ActionOf(button_cancel)->setText(QStringLiteral("移动F9"));
    ActionOf(button_close)->setText(QStringLiteral("移动"));
    QAction *close = ToolBar1->addAction(QStringLiteral("关闭F12"));
    Button_Move = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(close));
    Button_Move->setObjectName(QStringLiteral("Button_Move"));
    connect(close, &QAction::triggered, this, &TArchiveForm::Button_MoveClick);
    KeyPreview->Bind(Qt::Key_F12, close);
    ActionOf(Button_Other)->setText(QStringLiteral("设 置"));
    SetButtonVisible(Button_Other, IsSystemUser);
    DS->Button_Save = nullptr;
    DS->Button_Cancel = nullptr;
    connect(DS, &TKXDataSource::stateChanged, this, &TArchiveForm::followAddButton);

    auto *layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Panel1);
    layout->addWidget(splitter);
    Panel2 = new QWidget(splitter);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *treeLayout = new QVBoxLayout(Panel2);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    KXTreeView = new TKXTreeView(Panel2);
    KXTreeView->setObjectName(QStringLiteral("KXTreeView"));
    treeLayout->addWidget(KXTreeView);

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
    DBGrid1->SetLayoutStore(QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"), QString(), false);
    rightLayout->addWidget(DBGrid1, 1);
    Panel4 = new QWidget(right);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *buttons = new QHBoxLayout(Panel4);
    buttons->addStretch();
    auto speed = [this, buttons](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption, Panel4);
        button->setObjectName(QLatin1StringView(name));
        button->setAutoDefault(false);
        // Items, lendings, files and pictures open their windows once those are part of the program.
        button->setEnabled(false);
        buttons->addWidget(button);
        return button;
    };
    SpeedButton1 = speed("SpeedButton1", DetailName);
    SpeedButton2 = speed("SpeedButton2", QStringLiteral("档案借阅记录"));
    SpeedButton3 = speed("SpeedButton3", QStringLiteral("档案电子文档"));
    SpeedButton4 = speed("SpeedButton4", QStringLiteral("档案图片资料"));
    buttons->addStretch();
    rightLayout->addWidget(Panel4);
    splitter->setStretchFactor(1, 4);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TArchiveForm::DBGrid1DblClick);

    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->Caption = QStringLiteral("档案");
    FindFormDialog->TableName = kMasterTable;
    FindFormDialog->ColorOnFocus = FocusColor;
    FindFormDialog->Color = EditColor;
    FindFormDialog->ImeName = ImeName;
    FindFormDialog->PopupWindow = [this](QString &value, QString &id, const QString &field) {
        if (PickList::ForColumn(field))
            PickList::Lookup(field, value, id, TitleOf(m_definitions, field, field), m_topCode, SelectValue);
    };

    KXTreeView->SetNodeSql(TKXTreeView::ChildSql, ArchiveTypeLogic::kTopChildSql, QString(),
                           ArchiveTypeLogic::kOrderClause);
    KXTreeView->SetNodeSql(TKXTreeView::ChildCountSql, ArchiveTypeLogic::kChildCountSql, QStringLiteral("C"),
                           QString());
    connect(KXTreeView, &TKXTreeView::nodeExpanding, KXTreeView, &TKXTreeView::SetCategorySql);
    connect(KXTreeView, &TKXTreeView::nodeChanged, this, &TArchiveForm::KXTreeViewChange);

    m_autoNumber = IsSettingYes(SettingName::AutoArchiveId);
    Query->ActiveControl = QStringLiteral("KXDBEdit_ARCHIVE_ID");
    m_nodeCode = ArchiveTypeLogic::kRootCode;
}

QString TArchiveForm::ConditionLabel() const { return KX3DLabel1->caption(); }

void TArchiveForm::showEvent(QShowEvent *event)
{
    TKXDForm::showEvent(event);
    followAddButton();
    if (!event->spontaneous() && !m_opened && !m_opening) {
        m_opening = true;
        // The choices of the opening are asked once the window stands.
        QTimer::singleShot(0, this, &TArchiveForm::formOpen);
    }
}

void TArchiveForm::formOpen()
{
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
    if (node) {
        m_nodeCode = TKXTreeView::NodeCode(node);
        m_nodeName = TKXTreeView::NodeName(node);
        loadTopCategory(KXTreeView->TopCode(node), KXTreeView->TopName(node));
    }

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

void TArchiveForm::loadTopCategory(const QString &code, const QString &name)
{
    m_topCode = code;
    m_topName = name;
    // What the category behaves as having becomes stored, so that every window reads the same.
    FieldDefinitions::EnsureStored(code, false);
    m_definitions = LoadFieldDefinitions(code, false);
    m_numberTitle = TitleOf(m_definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"));
    m_nameTitle = TitleOf(m_definitions, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"));
    SetUpQuery(*Query, m_definitions, m_autoNumber);
    DBGrid1->SetFormName(code);
    DBGrid1->SetColumnDescription(Query->FieldsData());
    FindFormDialog->SetFields(Query->FieldsData());
    m_current = false;
}

void TArchiveForm::KXTreeViewChange(QTreeWidgetItem *node)
{
    if (m_opening || !m_opened)
        return;
    if (!node || TKXTreeView::IsPlaceholder(node)) {
        Query->CloseQuery();
        m_nodeCode = ArchiveTypeLogic::kRootCode;
        m_nodeName.clear();
        return;
    }
    m_nodeCode = TKXTreeView::NodeCode(node);
    m_nodeName = TKXTreeView::NodeName(node);
    const QString top = KXTreeView->TopCode(node);
    if (top != m_topCode) {
        m_search.clear();
        m_sort.clear();
        m_label = kLabelHead;
        loadTopCategory(top, KXTreeView->TopName(node));
    }
    refreshList();
}

QString TArchiveForm::listCondition() const { return WhereCondition(m_search, m_category); }

void TArchiveForm::refreshList()
{
    const bool selected = KXTreeView->SelectedNode() != nullptr;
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
    if (m_sort.isEmpty())
        m_sort = askSort();
    Query->CloseQuery();
    Query->SetSql(ListSql(listCondition()) + m_sort);
    Query->OpenQuery();
    m_current = true;
    showCondition(m_label);
}

void TArchiveForm::reopenList()
{
    m_current = false;
    refreshList();
}

QString TArchiveForm::askSort()
{
    const TFieldDefinitions keys = SortKeys(m_definitions);
    if (keys.size() <= 1)
        return kDefaultSort;
    TSelectItemForm dialog(this);
    dialog.setWindowTitle(QStringLiteral("排序方式选择"));
    for (const TFieldDefinition &key : keys)
        dialog.AddItem(QStringLiteral("按") + key.DisplayName + QStringLiteral("排序"));
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.Choice() < 1)
        return kDefaultSort;
    return ArchiveRegister::SortClause(keys[dialog.Choice() - 1].FieldName);
}

void TArchiveForm::showCondition(const QString &text)
{
    m_label = text;
    KX3DLabel1->setCaption(text);
}

void TArchiveForm::followAddButton()
{
    const bool add = ActionOf(button_add)->isEnabled();
    for (QToolButton *button : {button_save, button_cancel, button_close})
        ActionOf(button)->setEnabled(add);
}

// ---- records ----

void TArchiveForm::openEditor(TEditArchivesForm::TStartMode mode)
{
    if (KXTreeView->topLevelItemCount() == 0) {
        ShowInfo(QStringLiteral("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
        return;
    }
    if (!KXTreeView->SelectedNode() || !Query->IsActive()) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    if (mode == TEditArchivesForm::TStartMode::Edit && Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案资料"));
        return;
    }
    if (!m_editPicker)
        m_editPicker = new TSelectArchivesTypeEditForm(this);
    TEditArchivesForm editor(this);
    editor.SetDataSet(Query);
    editor.Definitions = m_definitions;
    editor.TypeCode = m_nodeCode;
    editor.TypeName = m_nodeName;
    editor.RootCode = m_topCode;
    editor.RootName = m_topName;
    editor.NumberTitle = m_numberTitle;
    editor.NameTitle = m_nameTitle;
    editor.AutoNumber = m_autoNumber;
    editor.StartMode = mode;
    editor.TypePicker = m_editPicker;
    ExecModal(&editor);
}

void TArchiveForm::button_addClick() { openEditor(TEditArchivesForm::TStartMode::Add); }
void TArchiveForm::button_editClick() { openEditor(TEditArchivesForm::TStartMode::Edit); }
void TArchiveForm::DBGrid1DblClick() { openEditor(TEditArchivesForm::TStartMode::Browse); }

void TArchiveForm::button_deleteClick() { ArchiveCascade::DeleteCurrent(*Query); }

void TArchiveForm::button_findClick()
{
    QString condition, description;
    if (!FindFormDialog->Search(&condition, &description))
        return;
    m_search = condition;
    m_label = kLabelHead + description;
    m_sort.clear();
    m_category.clear();
    reopenList();
}

// ---- moving and batches ----

TSelectArchivesTypeForm *TArchiveForm::movePicker()
{
    if (!m_movePicker)
        m_movePicker = new TSelectArchivesTypeForm(this);
    m_movePicker->SetRoot(m_topCode, m_topName);
    return m_movePicker;
}

void TArchiveForm::button_cancelClick()
{
    if (!Query->IsActive() || Query->IsEditing() || Query->FieldText(kKey).isEmpty()) {
        ShowInfo(kNoArchive);
        return;
    }
    TSelectArchivesTypeForm *picker = movePicker();
    if (ExecModal(picker) != QDialog::Accepted)
        return;
    ArchiveCascade::MoveCurrent(*Query, picker->SelectedCode(), picker->SelectedName());
}

void TArchiveForm::button_closeClick() { button_cancelClick(); }

void TArchiveForm::button_saveClick()
{
    if (!ActionOf(button_add)->isEnabled())
        return;
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(kNoArchive);
        return;
    }
    TSelectItemQueryForm choice(this);
    choice.setWindowTitle(QStringLiteral("操作选择"));
    choice.SetItems({QStringLiteral("批量移动"), QStringLiteral("批量删除")});
    ExecModal(&choice);
    if (choice.Choice() == 1)
        batchMove();
    else if (choice.Choice() == 2)
        batchDelete();
}

namespace {
QStringList KeysOrMessage(const QString &condition, bool *ok)
{
    try {
        *ok = true;
        return ArchiveCascade::ListKeys(condition);
    } catch (const EDBEngineError &) {
        *ok = false;
        ShowInfo(QStringLiteral("数据库操作过程发生错误"));
        return {};
    }
}
} // namespace

void TArchiveForm::batchMove()
{
    TSelectArchivesTypeForm *picker = movePicker();
    if (ExecModal(picker) != QDialog::Accepted)
        return;
    bool ok = false;
    const QStringList keys = KeysOrMessage(listCondition(), &ok);
    if (!ok)
        return;
    const QString code = picker->SelectedCode();
    {
        TProgressScope progress(QStringLiteral("正在移动....."));
        progress.SetMaximum(keys.size());
        ArchiveCascade::MoveArchives(keys, code, progress);
    }
    reopenList();
}

void TArchiveForm::batchDelete()
{
    if (!AskYesNo(QStringLiteral("档案删除时，档案的电子文件和借阅记录也同时被删除，是否开始删除")))
        return;
    bool ok = false;
    const QStringList keys = KeysOrMessage(listCondition(), &ok);
    if (!ok)
        return;
    {
        TProgressScope progress(QStringLiteral("正在删除....."));
        progress.SetMaximum(keys.size());
        ArchiveCascade::DeleteArchives(keys, progress);
    }
    reopenList();
}

// ---- printing ----

void TArchiveForm::button_printClick()
{
    if (!KXTreeView->SelectedNode() || !Query->IsActive()) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    DBGrid1->setEnabled(false);
    ListPrint::ArchiveList(this, Query, m_topCode);
    DBGrid1->setEnabled(true);
}

// ---- settings and closing ----

void TArchiveForm::Button_OtherClick()
{
    const QString code = KXTreeView->SelectedNode() ? m_topCode : QString();
    if (!TSetArchiveFieldForm::ShowFor(this, code))
        return;
    Query->CloseQuery();
    DBGrid1->ResetLayoutForAll();
    loadTopCategory(m_topCode, m_topName);
    reopenList();
}

void TArchiveForm::Button_MoveClick() { close(); }
