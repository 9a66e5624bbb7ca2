/*
 * Edits the archive category tree: the categories on the left, and the fields of the selected
 * category's row on the right. Selecting a node stores its code in m_nodeCode and, when no edit is
 * open, loads that row into Query. The add, edit, delete, save and print commands act on
 * m_nodeCode, after the refusal rules of ArchiveTypeLogic and before the base form's command.
 * After a successful save or delete the tree is updated by hand. Report templates are created for
 * new top-level categories and removed together with deleted ones.
 */
#include "catalogue/ArchiveTypeFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "controls/ControlTagUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/PrintChoiceUnit.h"
#include "data/KXFun.h"
#include "data/QuerySetupUnit.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ArchiveTypeLogic;

TArchiveTypeForm::TArchiveTypeForm(QWidget *owner) : TKXDForm(owner)
{
    setObjectName(QStringLiteral("ArchiveTypeForm"));
    setWindowTitle(QStringLiteral("档案类别录入编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案类别资料录入编辑"));
    SetButtonVisible(button_find, false);

    // The tree goes on the left with stretch 1 and the fields and note on the right with stretch
    // 2, so the right side gets two thirds of the width.
    auto *layout = new QHBoxLayout(Panel1);
    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    SetControlTag(Panel2, 30);
    auto *treeLayout = new QVBoxLayout(Panel2);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    KXTreeView = new TKXTreeView(Panel2);
    KXTreeView->setObjectName(QStringLiteral("KXTreeView"));
    treeLayout->addWidget(KXTreeView);
    layout->addWidget(Panel2, 1);

    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    auto edit = [this, form](const char *name, const char *fieldName, const QString &label, int maxLength) {
        return AddFieldEdit(form, Panel1, DS, name, QLatin1StringView(fieldName), label, maxLength);
    };
    KXDBEdit1 = edit("KXDBEdit1", "ARCHIVE_TYPE_NAME", QStringLiteral("档案类别"), 20);
    KXDBEdit2 = edit("KXDBEdit2", "ORDER_ID", QStringLiteral("序号"), 0);
    KXDBEdit2->setEditType(etInteger);
    KXDBEdit3 = edit("KXDBEdit3", "NOTE", QStringLiteral("备注"), 40);
    KXDBEdit4 = edit("KXDBEdit4", "CREATE_NAME", QStringLiteral("建档人员"), 0);
    KXDBEdit5 = edit("KXDBEdit5", "CREATE_DATE", QStringLiteral("建档日期"), 0);
    KXDBEdit6 = edit("KXDBEdit6", "EDIT_NAME", QStringLiteral("修改人员"), 0);
    KXDBEdit7 = edit("KXDBEdit7", "EDIT_DATE", QStringLiteral("修改日期"), 0);
    for (TKXDBEdit *stamp : {KXDBEdit4, KXDBEdit5, KXDBEdit6, KXDBEdit7})
        SetControlTag(stamp, 2);
    right->addLayout(form);

    auto *note = new QGroupBox(QStringLiteral("档案分类说明"), Panel1);
    note->setObjectName(QStringLiteral("GroupBox1"));
    auto *noteLayout = new QVBoxLayout(note);
    auto *text = new QLabel(QStringLiteral("一级档案分类可以定义档案的字段名称和数量，不同类别的档案可以有不同的字段。\n"
                                           "比如产品档案可以有：产品图号、产品名称、设计日期，文件档案可以有：文号、题\n"
                                           "名、发文单位、发文日期、保密等级、保存期限，对于人事档案可以有：员工编号、\n"
                                           "员工姓名、性别、职务、任职日期等。"),
                            note);
    noteLayout->addWidget(text);
    right->addWidget(note);
    right->addStretch();
    layout->addLayout(right, 2);

    Query->SetTableName(kTableName, false);
    Query->SetUpdateSql(ModifySql(), InsertSql(), DeleteSql());
    Query->ActiveControl = QStringLiteral("KXDBEdit1");
    // The first two entries of FieldsData get the name and order edits as their controls.
    TFieldsDataArray fields = FieldsData();
    fields[0].Control = KXDBEdit1;
    fields[1].Control = KXDBEdit2;
    Query->SetFieldsData(fields);
    Query->SetCheckData(CheckData());

    KXTreeView->RootCode = kRootCode;
    KXTreeView->RootName = kRootName;
    KXTreeView->SetNodeSql(TKXTreeView::ChildCountSql, QString(), QStringLiteral("A"), QString());
    // Connected before the tree is built and its first node selected, so any nodeChanged these
    // cause already reaches KXTreeViewChange.
    connect(KXTreeView, &TKXTreeView::nodeChanged, this, &TArchiveTypeForm::KXTreeViewChange);
    connect(KXTreeView, &TKXTreeView::nodeExpanding, this, &TArchiveTypeForm::KXTreeViewExpanding);
    KXTreeView->BuildTree();
    KXTreeView->setCurrentItem(KXTreeView->topLevelItem(0));
    resize(760, 480);
}

void TArchiveTypeForm::showRow(const QString &code)
{
    // Skips the query when the shown row already has this code, so selecting the same category
    // again does not reload it.
    if (Query->IsActive() && Query->FieldText(QStringLiteral("ARCHIVE_TYPE_ID")) == code)
        return;
    Query->SetSql(RowSql(code));
    Query->OpenQuery();
}

void TArchiveTypeForm::KXTreeViewChange(QTreeWidgetItem *node)
{
    // The code is stored even during an edit, so the commands act on the node selected last; the
    // shown row changes only when no edit is open.
    m_nodeCode = TKXTreeView::NodeCode(node);
    if (node && !Query->IsEditing())
        showRow(m_nodeCode);
}

void TArchiveTypeForm::KXTreeViewExpanding(QTreeWidgetItem *node) { KXTreeView->SetCategorySql(node); }

void TArchiveTypeForm::button_addClick()
{
    if (Query->IsEditing())
        return;
    if (m_nodeCode.isEmpty()) {
        ShowInfo(kNoNodeMessage);
        return;
    }
    if (const QString refusal = AddRefusal(m_nodeCode); !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    // The parent is kept apart from m_nodeCode because the selection can change while the new row
    // is entered; save uses m_parentCode to place the new node.
    m_parentCode = m_nodeCode;
    Query->SetInsertData(InsertData(m_parentCode));
    QuerySetup::RenewStamps(*Query);
    TKXDForm::button_addClick();
}

void TArchiveTypeForm::button_editClick()
{
    if (Query->IsEditing())
        return;
    if (m_nodeCode.isEmpty()) {
        ShowInfo(kNoNodeMessage);
        return;
    }
    // The root node is never edited; the command simply returns.
    if (m_nodeCode == kRootCode)
        return;
    // The command acts on the category selected in the tree, even after a new row was shown.
    showRow(m_nodeCode);
    QuerySetup::RenewStamps(*Query);
    TKXDForm::button_editClick();
}

void TArchiveTypeForm::button_deleteClick()
{
    if (Query->IsEditing())
        return;
    QTreeWidgetItem *node = KXTreeView->SelectedNode();
    if (!node || m_nodeCode.isEmpty()) {
        ShowInfo(kNoNodeMessage);
        return;
    }
    // DeleteRefusal is told whether the node has children in the tree and decides from that
    // whether it may be deleted.
    if (const QString refusal = DeleteRefusal(m_nodeCode, node->childCount() > 0); !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    showRow(m_nodeCode);
    // The base command can be cancelled or can fail. Only a drop in the row count shows that the
    // row is gone, and only then are the node and its templates removed.
    const int before = Query->RecordCount();
    TKXDForm::button_deleteClick();
    if (Query->RecordCount() == before)
        return;
    // The code is copied first, since a selection change inside DeleteNode would pass through
    // KXTreeViewChange and overwrite m_nodeCode.
    const QString code = m_nodeCode;
    KXTreeView->DeleteNode(node, false);
    DeleteTemplates(code);
}

void TArchiveTypeForm::button_saveClick()
{
    if (!Query->IsEditing())
        return;
    // Read before the base save, which ends the insert state. If the form is still editing
    // afterwards, the save failed and nothing more happens.
    const bool isNew = Query->state() == TKXQuery::State::Insert;
    TKXDForm::button_saveClick();
    if (Query->IsEditing())
        return;
    const QString code = Query->FieldText(QStringLiteral("ARCHIVE_TYPE_ID"));
    const QString name = Query->FieldText(QStringLiteral("ARCHIVE_TYPE_NAME"));
    if (!isNew) {
        // An edited category is renamed in every node that carries its code.
        KXTreeView->RenameNodes(code, name);
        return;
    }
    // The new category shows at once, selected. A parent whose children were never read is
    // opened, which reads them, the new one among them.
    QTreeWidgetItem *parent = KXTreeView->FindNode(m_parentCode);
    QTreeWidgetItem *node = nullptr;
    if (parent && TKXTreeView::HoldsPlaceholder(parent)) {
        parent->setExpanded(true);
        node = KXTreeView->FindNode(code);
    } else {
        node = KXTreeView->AddChildNode(parent, name, code);
    }
    // Only categories placed directly under the root get templates.
    if (m_parentCode == kRootCode)
        CreateTemplates(code);
    if (node) {
        KXTreeView->setCurrentItem(node);
        KXTreeView->scrollToItem(node);
    }
}

void TArchiveTypeForm::button_printClick()
{
    if (m_nodeCode.isEmpty()) {
        ShowInfo(kNoNodeMessage);
        return;
    }
    // Any result but 0 emits the request, and only 2 asks for sequence numbers; the option without
    // numbers is passed first.
    const int choice =
        SelectQueryOption2(this, QStringLiteral("不打印序号"), QStringLiteral("打印序号"), QStringLiteral("打印选择窗口"));
    if (choice != 0)
        emit ListPrintRequested(m_nodeCode, choice == 2);
}
