/*
 * Runs the user administration window in two sheets. On the list sheet, users are added, edited,
 * deleted, searched and printed through the shared Query. On the rights sheet, a user, a program
 * group and a program are chosen, and five check boxes read and write that user's rights for the
 * program. Query feeds both the grid and the rights sheet's user list; QueryCompose lists the
 * groups, and QueryProgram is reopened for each group chosen. The boxes are held for the user,
 * group and program in m_held and are written only while m_canWrite is set. Closing the window
 * removes rows left over from deleted users.
 */
#include "users/UserFormUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDBLookupUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/RunQueryUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "framework/KXChildUnit.h"
#include "framework/KXPageControlUnit.h"
#include "printing/ListPrintUnit.h"
#include "search/FindSimpleDialogUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace UserAdmin;

namespace {
// The rights sheet's lists are used while the user list is browsed; the data source leaves them be.
constexpr int kOwnControlTag = 100;
// Shown when writing rights fails, just before the boxes are read again from the database.
const QString kNoRights = QStringLiteral("权限保存过程发生错误");
} // namespace

TUserForm::TUserForm(QWidget *owner) : TKXDForm(owner)
{
    setObjectName(QStringLiteral("UserForm"));
    setWindowTitle(QStringLiteral("用户管理"));

    Query->SetTableName(kTable, false);
    Query->SetSql(kListSql);
    // The modify and delete statements find the row by :OLD_USE_ID; the insert statement takes its
    // password and administrator flag from the insert data.
    Query->SetUpdateSql(ModifySql(), InsertSql(), DeleteSql());
    Query->ActiveControl = QStringLiteral("KXDBEdit1");
    // QueryCompose feeds the group combo box; it is opened in showEvent, not here.
    QueryCompose = new TKXQuery(this);
    QueryCompose->setObjectName(QStringLiteral("QueryCompose"));
    QueryCompose->SetSql(QStringLiteral("SELECT  *  FROM  SYS_COMPOSE_TABLE ORDER BY COMPOSE_ID"));
    // QueryProgram gets its SQL only when a group is chosen, in KXDBComboBoxComposeChange.
    QueryProgram = new TKXQuery(this);
    QueryProgram->setObjectName(QStringLiteral("QueryProgram"));

    auto *layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new TKXPageControl(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->DataSources[0] = DS;
    layout->addWidget(PageControl1);
    TabSheet1 = buildListSheet();
    TabSheet2 = buildRightsSheet();
    PageControl1->addTab(TabSheet1, QStringLiteral("用户列表"));
    PageControl1->addTab(TabSheet2, QStringLiteral("用户权限"));
    // Switching sheets changes which toolbar actions are usable; see PageControl1Change.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TUserForm::PageControl1Change);

    // Entries 0 and 1 are USE_ID and USE_NAME because of the order in FieldsData, and these
    // indexes rely on it.
    TFieldsDataArray fields = FieldsData();
    fields[0].Control = KXDBEdit1;
    fields[1].Control = KXDBEdit2;
    Query->SetFieldsData(fields);
    Query->SetCheckData(CheckData());
    Query->SetEditData(EditData());
    DBGrid1->SetColumnDescription(fields);
    DBGrid1->SetDataSet(Query);
    // Administrators stand out in the list.
    DBGrid1->OnApplyCellAttr = [this](const QModelIndex &index, const QString &, QStyleOptionViewItem &option) {
        // Rows whose SYS_USER is not 是 keep the grid's default look.
        if (Query->ValueAt(index.row(), QStringLiteral("SYS_USER")).toString() != kYes)
            return;
        // Selected, in a deep green that reads on the selection (the pale green did not).
        if (option.state & QStyle::State_Selected) {
            option.palette.setColor(QPalette::HighlightedText, QColor(0x006400));
        } else {
            option.backgroundBrush = QColor(BgrToRgb(14090184));
            option.palette.setColor(QPalette::Text, Qt::black);
        }
    };
    // Enter and the arrows move between the inputs while browsing, only Enter while editing.
    connect(DS, &TKXDataSource::stateChanged, this,
            [this](TKXQuery::State state) { KXChild->SetOptions(state == TKXQuery::State::Browse ? 3 : 1); });
    // After every open of Query, whether by a search or a refresh, the rights sheet checks the
    // highlighted user again. The user list's rows come from Query, so the same row may now be
    // another user.
    connect(Query, &TKXQuery::afterOpen, this, [this] { followSelection(); });

    // The search dialog offers the same fields as the grid; its condition is used by
    // button_findClick.
    FindSimpleFormDialog = new TFindSimpleFormDialog(this);
    FindSimpleFormDialog->Caption = QStringLiteral("用户");
    FindSimpleFormDialog->SetFields(fields);
    resize(760, 520);
}

QWidget *TUserForm::buildListSheet()
{
    auto *sheet = new QWidget(PageControl1);
    sheet->setObjectName(QStringLiteral("TabSheet1"));
    auto *layout = new QVBoxLayout(sheet);
    DBGrid1 = new TKXNDBGrid(sheet);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid gets all the spare height, so the inputs below it keep their size.
    layout->addWidget(DBGrid1, 1);
    auto *form = new QFormLayout;
    KXDBEdit1 = AddFieldEdit(form, sheet, DS, "KXDBEdit1", QStringLiteral("USE_ID"), QStringLiteral("用户编号"));
    KXDBEdit2 = AddFieldEdit(form, sheet, DS, "KXDBEdit2", QStringLiteral("USE_NAME"), QStringLiteral("用户姓名"));
    // The combo box offers the same two states as the status field's Items.
    KXDBComboBox1 = new TKXDBComboBox(sheet);
    KXDBComboBox1->setObjectName(QStringLiteral("KXDBComboBox1"));
    KXDBComboBox1->addItems({kActive, kStopped});
    KXDBComboBox1->SetDataSource(DS);
    KXDBComboBox1->SetDataField(QStringLiteral("STOP_RIGHT"));
    form->addRow(new QLabel(QStringLiteral("用户状态"), sheet), KXDBComboBox1);
    KXDBEdit3 = AddFieldEdit(form, sheet, DS, "KXDBEdit3", QStringLiteral("NOTE"), QStringLiteral("备注"));
    layout->addLayout(form);
    return sheet;
}

QWidget *TUserForm::buildRightsSheet()
{
    auto *sheet = new QWidget(PageControl1);
    sheet->setObjectName(QStringLiteral("TabSheet2"));
    auto *layout = new QHBoxLayout(sheet);

    KXDBListBoxUser = new TKXDBLookupListBox(sheet);
    KXDBListBoxUser->setObjectName(QStringLiteral("KXDBListBoxUser"));
    // The user list shows Query's rows by name; selected() maps a list row back to USE_ID through
    // Query->ValueAt with the same row index.
    KXDBListBoxUser->source()->KeyField = QStringLiteral("USE_NAME");
    KXDBListBoxUser->source()->SetListField(QStringLiteral("USE_NAME"));
    KXDBListBoxUser->source()->SetListSource(Query);
    auto *users = new QVBoxLayout;
    users->addWidget(new QLabel(QStringLiteral("用户"), sheet));
    users->addWidget(KXDBListBoxUser, 1);
    layout->addLayout(users, 1);

    KXDBComboBoxCompose = new TKXDBLookupComboBox(sheet);
    KXDBComboBoxCompose->setObjectName(QStringLiteral("KXDBComboBoxCompose"));
    KXDBComboBoxCompose->source()->KeyField = QStringLiteral("COMPOSE_NAME");
    KXDBComboBoxCompose->source()->SetListField(QStringLiteral("COMPOSE_NAME"));
    KXDBComboBoxCompose->source()->SetListSource(QueryCompose);
    KXDBListBoxProgram = new TKXDBLookupListBox(sheet);
    KXDBListBoxProgram->setObjectName(QStringLiteral("KXDBListBoxProgram"));
    KXDBListBoxProgram->source()->KeyField = QStringLiteral("PROGRAM_NAME");
    KXDBListBoxProgram->source()->SetListField(QStringLiteral("PROGRAM_NAME"));
    KXDBListBoxProgram->source()->SetListSource(QueryProgram);
    auto *programs = new QVBoxLayout;
    programs->addWidget(new QLabel(QStringLiteral("程序组"), sheet));
    programs->addWidget(KXDBComboBoxCompose);
    programs->addWidget(new QLabel(QStringLiteral("程序"), sheet));
    programs->addWidget(KXDBListBoxProgram, 1);
    layout->addLayout(programs, 1);
    for (QWidget *list : {static_cast<QWidget *>(KXDBListBoxUser), static_cast<QWidget *>(KXDBComboBoxCompose),
                          static_cast<QWidget *>(KXDBListBoxProgram)})
        SetControlTag(list, kOwnControlTag);
    // The boxes follow the highlighted user and program however the highlight moved, so that a
    // tick never goes to a user other than the one shown.
    connect(KXDBListBoxUser, &QAbstractItemView::clicked, this, &TUserForm::KXDBListBoxUserClick);
    // Moving the highlight with the keyboard reaches the same handler as a click, so the boxes are
    // never left showing another user's rights.
    connect(KXDBListBoxUser, &TKXDBLookupListBox::selectionMoved, this, &TUserForm::KXDBListBoxUserClick);
    connect(KXDBListBoxProgram, &QAbstractItemView::clicked, this, &TUserForm::KXDBListBoxProgramClick);
    connect(KXDBListBoxProgram, &TKXDBLookupListBox::selectionMoved, this, &TUserForm::KXDBListBoxProgramClick);
    // activated fires only when a group is chosen by the user, so setting the index to -1 in
    // showEvent does not call the handler.
    connect(KXDBComboBoxCompose, &QComboBox::activated, this, &TUserForm::KXDBComboBoxComposeChange);

    auto *right = new QVBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("权限"), sheet);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *boxes = new QVBoxLayout(GroupBox1);
    const QString captions[RightsSheet::kBoxCount] = {QStringLiteral(" 编辑"), QStringLiteral(" 浏览"),
                                                      QStringLiteral(" 打印"), QStringLiteral(" 审核"),
                                                      QStringLiteral(" 资料")};
    // Box i of CB is box i of RightsSheet; the check boxes are named CB1 to CB5.
    for (int box = 0; box < RightsSheet::kBoxCount; ++box) {
        CB[box] = new QCheckBox(captions[box], GroupBox1);
        CB[box]->setObjectName(QStringLiteral("CB") + QString::number(box + 1));
        boxes->addWidget(CB[box]);
        // clicked passes the new state, and CBClick may undo it by redrawing m_checked.
        connect(CB[box], &QCheckBox::clicked, this, [this, box](bool on) { CBClick(box, on); });
    }
    right->addWidget(GroupBox1);
    auto *buttons = new QHBoxLayout;
    Button_All = new QPushButton(QStringLiteral("全选"), sheet);
    Button_All->setObjectName(QStringLiteral("Button_All"));
    Button_Invert = new QPushButton(QStringLiteral("反选"), sheet);
    Button_Invert->setObjectName(QStringLiteral("Button_Invert"));
    for (QPushButton *button : {Button_All, Button_Invert}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(Button_All, &QPushButton::clicked, this, &TUserForm::Button_AllClick);
    connect(Button_Invert, &QPushButton::clicked, this, &TUserForm::Button_InvertClick);
    right->addLayout(buttons);
    auto *note = new QLabel(QStringLiteral("有资料权限的操作人员可以提取和浏览电子文档和图片资料，有编辑和资料权限的可以"
                                           "保存和删除电子文档和图片资料。"),
                            sheet);
    note->setObjectName(QStringLiteral("Label1"));
    note->setWordWrap(true);
    right->addWidget(note);
    right->addStretch();
    layout->addLayout(right, 1);
    // The sheet starts with the box group disabled and nothing held.
    clearBoxes();
    return sheet;
}

void TUserForm::showEvent(QShowEvent *event)
{
    TKXDForm::showEvent(event);
    if (event->spontaneous())
        return;
    // Stamps are renewed on each show made by the program.
    QuerySetup::RenewStamps(*Query);
    if (!Query->IsActive())
        Query->OpenQuery();
    if (!QueryCompose->IsActive()) {
        QueryCompose->OpenQuery();
        // No group is preselected, so the program list stays empty until a group is chosen.
        KXDBComboBoxCompose->setCurrentIndex(-1);
    }
}

void TUserForm::closeEvent(QCloseEvent *event)
{
    TKXDForm::closeEvent(event);
    // Orphan rows are removed only when the close has been accepted.
    if (event->isAccepted())
        RemoveOrphanRows();
}

// ---- 用户列表 ----

void TUserForm::button_addClick()
{
    // Ignored while a row is being edited, so the pending row's insert data is not replaced.
    if (Query->IsEditing())
        return;
    // The plain password is kept to be shown after a successful save; only its hash goes into the
    // insert data, which is set before the base class starts the row.
    m_newPassword = InitialPassword();
    Query->SetInsertData(InsertData(m_newPassword));
    QuerySetup::RenewStamps(*Query);
    TKXDForm::button_addClick();
}

void TUserForm::button_editClick()
{
    TKXDForm::button_editClick();
    // The base class may refuse to edit; the number is locked only when the query is really in
    // Edit state.
    if (Query->state() != TKXQuery::State::Edit)
        return;
    // The number stays: rights and grid layouts are kept under it.
    KXDBEdit1->setInputReadOnly(true);
    // The browse colour shows the number as not editable.
    KXDBEdit1->setColor(BrowseColor);
}

void TUserForm::button_saveClick()
{
    if (!Query->IsEditing())
        return;
    // An administrator row set to 停用 gets a message and is set back to 有效, and the save then goes
    // on. The combo box text is checked here, not the field.
    if (Query->FieldText(QStringLiteral("SYS_USER")) == kYes && KXDBComboBox1->currentText() == kStopped) {
        ShowInfo(kAdminStopMessage);
        Query->SetFieldText(QStringLiteral("STOP_RIGHT"), kActive);
    }
    // Number and name are trimmed before the base save, so the stored values carry no surrounding
    // blanks.
    for (const QString &field : {QStringLiteral("USE_ID"), QStringLiteral("USE_NAME")})
        Query->SetFieldText(field, Query->FieldText(field).trimmed());
    // Read before the save, because the save changes the state.
    const bool isNew = Query->state() == TKXQuery::State::Insert;
    TKXDForm::button_saveClick();
    // Still editing means the save was refused; edits of existing rows show nothing afterwards.
    if (Query->IsEditing() || !isNew)
        return;
    // The new user's initial password is shown in plain text, once, after the insert.
    ShowInfo(kNewPasswordMessage + m_newPassword + u' ');
}

void TUserForm::button_deleteClick()
{
    // Nothing happens without an open, non-empty list or while a row is being edited.
    if (!Query->IsActive() || Query->IsEditing() || Query->IsEmpty())
        return;
    if (Query->FieldText(QStringLiteral("SYS_USER")) == kYes) {
        ShowInfo(kAdminDeleteMessage);
        return;
    }
    if (!AskYesNo(QStringLiteral("请确认是否删除")))
        return;
    // Read before the delete, while the row still holds it.
    const QString id = Query->FieldText(QStringLiteral("USE_ID"));
    // The user and the user's rights go together or not at all.
    Engine::TTransaction transaction;
    if (!transaction.active()) {
        // The transaction could not start, so nothing is deleted.
        ShowInfo(QStringLiteral("数据库正被使用,请稍后再删除"));
        return;
    }
    // The user has already confirmed above, so the query asks no second time.
    Query->NoDeleteConfirm = true;
    if (!Query->DeleteRecord())
        return;
    // If the rights cannot be deleted or the commit fails, the message is shown and the list is
    // read again.
    if (!ExecSQL(kDatabaseName, DeleteRightsSql(id)) || !transaction.commit()) {
        ShowInfo(QStringLiteral("用户删除过程发生错误"));
        Query->Refresh();
    }
}

void TUserForm::button_findClick()
{
    if (!FindSimpleFormDialog->Execute())
        return;
    // Example: the condition from the dialog gives "SELECT * FROM SYS_USER_TABLE WHERE <condition>
    // ORDER BY USE_ID".
    RunQueryWithCount(Query, kSearchHead + FindSimpleFormDialog->Condition() + kOrder);
}

void TUserForm::button_printClick()
{
    ListPrint::UserList(this, Query);
}

void TUserForm::PageControl1Change(int page)
{
    // Page 0 gets back the toolbar state of DS. The rights page disables all seven actions, so the
    // list cannot be edited from there.
    if (page == 0) {
        DS->ApplyState();
        return;
    }
    for (QToolButton *button : {button_add, button_edit, button_delete, button_save, button_cancel, button_find,
                                button_print})
        ActionOf(button)->setEnabled(false);
}

// ---- 用户权限 ----

TUserForm::TTriple TUserForm::selected() const
{
    // Each part stays empty when nothing is chosen in its list.
    TTriple triple;
    auto chosen = [](const TKXDBLookupListBox *list) {
        // Guards against a list without a selection model.
        return list->selectionModel() ? list->selectionModel()->selectedIndexes() : QModelIndexList();
    };
    const QModelIndexList users = chosen(KXDBListBoxUser);
    if (!users.isEmpty())
        triple.user = Query->ValueAt(users.first().row(), QStringLiteral("USE_ID")).toString();
    if (KXDBComboBoxCompose->currentIndex() >= 0)
        triple.group = TKXQuery::VariantText(
            QueryCompose->ValueAt(KXDBComboBoxCompose->currentIndex(), QStringLiteral("COMPOSE_ID")));
    const QModelIndexList programs = chosen(KXDBListBoxProgram);
    if (!programs.isEmpty())
        triple.program =
            TKXQuery::VariantText(QueryProgram->ValueAt(programs.first().row(), QStringLiteral("PROGRAM_ID")));
    return triple;
}

void TUserForm::KXDBComboBoxComposeChange()
{
    const TTriple now = selected();
    QueryProgram->CloseQuery();
    // With no group chosen the program list stays closed and the boxes are cleared.
    if (now.group.isEmpty()) {
        clearBoxes();
        return;
    }
    // The group id is turned into a number, so text that is not a number becomes 0 and lists no
    // programs.
    QueryProgram->SetSql(QStringLiteral("SELECT  *  FROM  SYS_PROGRAM_TABLE   WHERE COMPOSE_ID = ")
                         + QString::number(now.group.toLongLong()) + QStringLiteral(" ORDER BY PROGRAM_ID"));
    QueryProgram->OpenQuery();
    // The program list starts without a choice, so nothing of the other group stays shown.
    clearBoxes();
    // No program is chosen yet, so this clears the boxes again or does nothing.
    followSelection();
}

void TUserForm::KXDBListBoxUserClick()
{
    // Until both the user list and the program list have been clicked or moved once,
    // followSelection does nothing.
    m_userClicked = true;
    followSelection();
}

void TUserForm::KXDBListBoxProgramClick()
{
    m_programClicked = true;
    followSelection();
}

void TUserForm::followSelection()
{
    if (!m_userClicked || !m_programClicked)
        return;
    const TTriple now = selected();
    // Missing user or program: the boxes are cleared.
    if (now.user.isEmpty() || now.program.isEmpty()) {
        clearBoxes();
        return;
    }
    // The same user, group and program again keeps the boxes as they are; clearBoxes resets m_held
    // so the next choice reads them again.
    if (now == m_held)
        return;
    m_held = now;
    reloadBoxes();
}

void TUserForm::reloadBoxes()
{
    // While reading, writing is off, so a click in the meantime is undone.
    m_canWrite = false;
    GroupBox1->setEnabled(true);
    m_offered = {};
    m_checked = {};
    showBoxes(m_checked);
    // Example: a held user with no group shows "程序组编号为空" and leaves every box off and unwritable.
    if (m_held.user.isEmpty() || m_held.group.isEmpty() || m_held.program.isEmpty()) {
        ShowInfo(m_held.user.isEmpty()    ? QStringLiteral("用户编号为空")
                 : m_held.group.isEmpty() ? QStringLiteral("程序组编号为空")
                                          : QStringLiteral("程序编号为空"));
        return;
    }
    // Offered can throw EDBEngineError; writing then stays off.
    m_offered = RightsSheet::Offered(m_held.group, m_held.program);
    for (int box = 0; box < RightsSheet::kBoxCount; ++box) {
        CB[box]->setEnabled(m_offered[box]);
        // A box is checked only when the program offers it and GetRight returns 是.
        m_checked[box] = m_offered[box]
                         && KXChild->GetRight(m_held.user, m_held.group, m_held.program, RightsSheet::RightOf(box)) == kYes;
    }
    showBoxes(m_checked);
    m_canWrite = true;
}

void TUserForm::clearBoxes()
{
    m_canWrite = false;
    // Choosing the same user and program again reads their rights afresh.
    m_held = {};
    m_offered = {};
    m_checked = {};
    GroupBox1->setEnabled(false);
    // Every box is enabled again, but the disabled group keeps all of them unusable.
    for (QCheckBox *box : CB)
        box->setEnabled(true);
    showBoxes(m_checked);
}

void TUserForm::showBoxes(const RightsSheet::TBoxes &boxes)
{
    for (int box = 0; box < RightsSheet::kBoxCount; ++box)
        CB[box]->setChecked(boxes[box]);
}

void TUserForm::writeBoxes(const RightsSheet::TBoxes &boxes)
{
    // Only the boxes that differ from m_checked are written, all in one transaction; the loop
    // stops at the first failure.
    bool ok = false;
    {
        Engine::TTransaction transaction;
        ok = transaction.active();
        for (int box = 0; ok && box < RightsSheet::kBoxCount; ++box) {
            if (boxes[box] != m_checked[box])
                ok = KXChild->SetRight(m_held.user, m_held.group, m_held.program, RightsSheet::RightOf(box),
                                       boxes[box] ? kYes : QStringLiteral("否"));
        }
        // The commit runs only if every SetRight succeeded.
        ok = ok && transaction.commit();
    }
    if (!ok) {
        ShowInfo(kNoRights);
        // After a failure the boxes are read again, so what is shown matches what is stored.
        reloadBoxes();
        return;
    }
    // m_checked changes only after a successful commit.
    m_checked = boxes;
    showBoxes(m_checked);
}

void TUserForm::CBClick(int box, bool on)
{
    // Without writing allowed, the user's tick is undone by showing m_checked again.
    if (!m_canWrite) {
        showBoxes(m_checked);
        return;
    }
    // Example: ticking 打印 with nothing checked writes both 打印 and 浏览.
    writeBoxes(RightsSheet::Click(m_checked, box, on));
}

void TUserForm::Button_AllClick()
{
    // Boxes the program does not offer are turned off.
    if (m_canWrite)
        writeBoxes(RightsSheet::SelectAll(m_checked, m_offered));
}

void TUserForm::Button_InvertClick()
{
    // Only the boxes the program offers are flipped, each checked for the browse rule in turn.
    if (m_canWrite)
        writeBoxes(RightsSheet::Invert(m_checked, m_offered));
}
