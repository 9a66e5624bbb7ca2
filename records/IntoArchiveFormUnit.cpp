/*
 * Turns the archive list window into the filing intake. It lists the intake table by category and
 * imports workbooks through the add button. It verifies rows into the register through QyInto, a
 * register query owned by this window and shared with each editor it opens. Single verifies come
 * from the check button or an editor's Verified callback, batch verifies from the batch button,
 * and all of them end in reportVerified. Batch delete removes every row the list condition
 * selects.
 */
#include "records/IntoArchiveFormUnit.h"

#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeFormUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/ErrorMsgUnit.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "excel/SelectExcelIntoFormUnit.h"
#include "printing/ListPrintUnit.h"
#include "records/ArchiveFormUnit.h"
#include "records/EditIntoArchivesFormUnit.h"
#include "records/IntoArchiveLogic.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TIntoArchiveForm::TIntoArchiveForm(QWidget *owner)
    : TArchiveListForm(owner, IntoArchive::kIntakeTable, QStringLiteral("IntoArchiveForm"), QStringLiteral("临时档案"))
{
    setObjectName(QStringLiteral("IntoArchiveForm"));
    setWindowTitle(QStringLiteral("EXCEL资料导入管理窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("EXCEL资料导入管理"));

    // The add, check and batch buttons are renamed. Check and batch are shown and, through
    // FollowersOfAdd, are enabled together with add.
    ActionOf(button_add)->setText(QStringLiteral("导入F5"));
    ActionOf(button_check)->setText(QStringLiteral("审核"));
    ActionOf(Button_Other)->setText(QStringLiteral("批处理"));
    SetButtonVisible(button_check, true);
    SetButtonVisible(Button_Other, true);
    // Both follow the add button instead of a right of their own.
    DS->Button_Check = nullptr;

    Label_Note = new QLabel(QStringLiteral("审核后的临时档案数据库中档案将移动到正式的档案数据库中"), this);
    Label_Note->setObjectName(QStringLiteral("Label_Note"));
    Label_Note->setAlignment(Qt::AlignCenter);
    RightLayout->addWidget(Label_Note);

    // It is owned by the window and configured only when a verify starts, through
    // SetUpDestination.
    QyInto = new TKXQuery(this);
    QyInto->setObjectName(QStringLiteral("QyInto"));
}

void TIntoArchiveForm::SetUpQuery() { IntoArchive::SetUpList(*Query, m_definitions, m_autoNumber); }

// System users and users with the edit right see every top category; everyone else sees only the
// categories granted to their user id.
QString TIntoArchiveForm::TopLevelSql() const { return IntoArchive::TopLevelSql(IsSystemUser || Rights.Edit, UserID); }

QList<QToolButton *> TIntoArchiveForm::FollowersOfAdd() const { return {button_check, Button_Other}; }

void TIntoArchiveForm::button_addClick()
{
    // An empty tree means the user can see no category, so both possible reasons are shown
    // together.
    if (KXTreeView->topLevelItemCount() == 0) {
        ShowInfo(QStringLiteral("1 您没有看任何类别档案的权限,请与系统管理员联系给您授权!") + u'\n'
                 + QStringLiteral("2 必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
        return;
    }
    if (!KXTreeView->SelectedNode()) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    // The import gets the selected node's code and name, the numbering setting and a picker for
    // moving between types; the search is cleared only when the import is accepted.
    TSelectExcelIntoForm import(this);
    import.TypeCode = m_nodeCode;
    import.TypeName = m_nodeName;
    import.AutoNumber = m_autoNumber;
    import.TypePicker = MovePicker();
    if (ExecModal(&import) == QDialog::Accepted)
        ClearSearch();
}

void TIntoArchiveForm::PrintList() { ListPrint::IntakeList(this, Query, m_topCode); }

void TIntoArchiveForm::button_editClick() { OpenEditor(TEditArchivesForm::TStartMode::Edit); }

void TIntoArchiveForm::OpenEditor(TEditArchivesForm::TStartMode mode)
{
    if (!MayOpenEditor(mode))
        return;
    // The editor shares this window's QyInto, and its Verified callback sends its verifies through
    // the same reporting as the check button.
    TEditIntoArchivesForm editor(this);
    HandOver(editor, mode);
    editor.QyInto = QyInto;
    editor.Verified = [this](const IntoArchive::TVerifyResult &result) { reportVerified(result); };
    ExecModal(&editor);
}

void TIntoArchiveForm::button_checkClick()
{
    // Nothing happens while the check action is disabled.
    if (!ActionOf(button_check)->isEnabled())
        return;
    reportVerified(IntoArchive::VerifyCurrent(*Query, *QyInto, m_definitions, m_autoNumber));
}

void TIntoArchiveForm::reportVerified(const IntoArchive::TVerifyResult &result)
{
    // Open registers are refreshed and renumbered rows are listed before the done message or the
    // error message.
    reportVerified(result.moved, result.renumbered);
    if (result.moved)
        ShowDone(IntoArchive::kVerifiedText);
    else if (!result.message.isEmpty())
        ShowInfo(result.message);
}

void TIntoArchiveForm::reportVerified(bool moved, const QList<IntoArchive::TRenumbered> &renumbered)
{
    // The open register windows are refreshed only when a row actually moved.
    if (moved)
        TArchiveForm::RefreshOpenRegisters();
    const QStringList lines = IntoArchive::RenumberedLines(renumbered, m_numberTitle, m_nameTitle);
    if (lines.isEmpty())
        return;
    // The renumbered rows go to a message window, which is given 审核信息.txt as its file name.
    TErrorMsgForm info(lines, QStringLiteral("审核信息.txt"), this);
    ExecModal(&info);
}

void TIntoArchiveForm::Button_OtherClick()
{
    // 1 verifies every listed row and 2 deletes them; any other value does nothing.
    const int operation = ChooseBatch(QStringLiteral("批量导入审核"), QStringLiteral("批量删除"));
    if (operation == 1)
        batchVerify();
    else if (operation == 2)
        batchDelete();
}

void TIntoArchiveForm::batchVerify()
{
    QStringList keys;
    // Keys are taken from every loaded row before verifying starts, so rows that leave the intake
    // during the run do not shift the walk.
    for (int row = 0; row < Query->RecordCount(); ++row)
        keys << TKXQuery::VariantText(Query->ValueAt(row, QStringLiteral("ARCHIVE_RECORD_ID")));
    // The destination is set up once for the whole batch, and the numbering scope comes from
    // TypeDigits.
    IntoArchive::SetUpDestination(*QyInto, m_definitions, m_autoNumber);
    IntoArchive::TBatchVerifyResult result;
    {
        // The progress scope closes before the list is reopened and the messages are shown.
        TProgressScope progress(QStringLiteral("正在审核....."), true);
        result = IntoArchive::VerifyAll(keys, *QyInto, Numbering::ScopeFromValue(TypeDigits), progress);
    }
    ReopenList();
    // A stopped run ends without its closing message; what it did is still told.
    reportVerified(result.moved > 0, result.renumbered);
    if (result.stopped)
        return;
    // Every row moved: done; rows left out: the reasons, as a notice.
    (result.messages.isEmpty() ? ShowDone : ShowInfo)(IntoArchive::BatchVerifyMessage(result));
}

void TIntoArchiveForm::batchDelete()
{
    // Deletion covers every row the current list condition selects, not only the loaded ones, and
    // the list is reopened whatever the outcome.
    const bool deleted = IntoArchive::DeleteListed(ListCondition());
    ReopenList();
    if (deleted)
        ShowDone(QStringLiteral("数据删除完成"));
    else
        ShowInfo(QStringLiteral("数据删除过程发生错误"));
}
