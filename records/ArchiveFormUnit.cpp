/*
 * The archive register: it extends TArchiveListForm with a full-text field on the tool bar and a
 * row of buttons under the grid that open the current archive's items, lendings, files, pictures
 * and log. Batch, move and delete go through the base window's helpers (ChooseBatch, MovePicker,
 * ListCondition) to ArchiveCascade, and the list is then reopened. The lendings, files and
 * pictures buttons follow Rights.Currency each time the data source changes state, except while a
 * row is being edited. A typed whole number is first looked up as an archive number before the
 * words go to the full-text window.
 */
#include "records/ArchiveFormUnit.h"

#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeFormUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "fields/DetailTitleLogic.h"
#include "fields/SetArchiveFieldFormUnit.h"
#include "lending/SelectArchivesLendFormUnit.h"
#include "printing/ListPrintUnit.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/SelectArchivesDetailFormUnit.h"
#include "records/SelectAttachmentFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ArchiveRegister;

namespace {
const QString kNoArchive = QStringLiteral("没有档案记录");
} // namespace

TArchiveForm::TArchiveForm(QWidget *owner)
    : TArchiveListForm(owner, kMasterTable, QString(), QStringLiteral("档案"))
{
    setObjectName(QStringLiteral("ArchiveForm"));
    setWindowTitle(QStringLiteral("档案资料录入编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));

    // The tool bar of this window: batch on F8, move on F9.
    ActionOf(button_save)->setText(QStringLiteral("批处理F8"));
    // The save and cancel actions are relabelled here; the data source is given no pointer to
    // these two buttons, while SpeedButton1 to SpeedButton4 are handed to it below.
    ActionOf(button_cancel)->setText(QStringLiteral("移动F9"));
    ActionOf(Button_Other)->setText(QStringLiteral("设 置"));
    // Only the system user sees "设 置".
    SetButtonVisible(Button_Other, IsSystemUser);
    DS->Button_Save = nullptr;
    DS->Button_Cancel = nullptr;
    Edit_FullText = new QLineEdit(ToolBar1);
    Edit_FullText->setObjectName(QStringLiteral("Edit_FullText"));
    Edit_FullText->setPlaceholderText(QStringLiteral("全文检索"));
    // The tooltip carries DetailName as it stands when the window is built.
    Edit_FullText->setToolTip(QStringLiteral("在全部档案和") + DetailName + QStringLiteral("中检索，按回车键"));
    Edit_FullText->setMaximumWidth(180);
    ToolBar1->addWidget(Edit_FullText);
    connect(Edit_FullText, &QLineEdit::returnPressed, this, &TArchiveForm::Edit_FullTextReturn);

    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *buttons = new QHBoxLayout(Panel4);
    buttons->addStretch();
    // Each button is named, placed in Panel4 between the two stretches and returned, so the row
    // stays centred.
    auto speed = [this, buttons](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption, Panel4);
        button->setObjectName(QLatin1StringView(name));
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    SpeedButton1 = speed("SpeedButton1", DetailName);
    SpeedButton2 = speed("SpeedButton2", QStringLiteral("档案借阅记录"));
    SpeedButton3 = speed("SpeedButton3", QStringLiteral("档案电子文档"));
    SpeedButton4 = speed("SpeedButton4", QStringLiteral("档案图片资料"));
    SpeedButton5 = speed("SpeedButton5", QStringLiteral("操作日志"));
    buttons->addStretch();
    RightLayout->addWidget(Panel4);
    // SpeedButton5 is not handed to the data source; its visibility is set on each show.
    DS->SpeedButton1 = SpeedButton1;
    DS->SpeedButton2 = SpeedButton2;
    DS->SpeedButton3 = SpeedButton3;
    DS->SpeedButton4 = SpeedButton4;
    connect(SpeedButton1, &QPushButton::clicked, this, &TArchiveForm::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TArchiveForm::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TArchiveForm::SpeedButton3Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TArchiveForm::SpeedButton4Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &TArchiveForm::SpeedButton5Click);
    connect(DS, &TKXDataSource::stateChanged, this, &TArchiveForm::followCurrency);
    // The administrator may rename the items while this window is open.
    connect(&TDetailTitleNotifier::Instance(), &TDetailTitleNotifier::titleChanged, SpeedButton1, &QPushButton::setText);
}

void TArchiveForm::showEvent(QShowEvent *event)
{
    TArchiveListForm::showEvent(event);
    // The log button appears only when the main window has set LogRequested.
    SpeedButton5->setVisible(bool(LogRequested));
    followCurrency();
}

void TArchiveForm::followCurrency()
{
    // While an archive is being edited they keep their state.
    if (Query->IsEditing())
        return;
    // SpeedButton1 (the items) is left out; only lendings, files and pictures follow
    // Rights.Currency.
    for (QPushButton *button : {SpeedButton2, SpeedButton3, SpeedButton4})
        button->setEnabled(Rights.Currency);
}

void TArchiveForm::SetUpQuery() { ArchiveRegister::SetUpQuery(*Query, m_definitions, m_autoNumber); }

QList<QToolButton *> TArchiveForm::FollowersOfAdd() const { return {button_save, button_cancel, button_close}; }

void TArchiveForm::Edit_FullTextReturn()
{
    // A scanner types a box label's number and Enter: that archive is shown, ready for the next.
    if (showNumber(Edit_FullText->text().trimmed())) {
        Edit_FullText->selectAll();
        return;
    }
    if (FullTextRequested)
        FullTextRequested(Edit_FullText->text());
}

bool TArchiveForm::showNumber(const QString &number)
{
    // Only the first hit is used; the root of its category decides which field definitions build
    // the number condition.
    const QList<TNumberHit> hits = FindNumber(number);
    if (hits.isEmpty())
        return false;
    const QString top = TypeCodeRoot(hits.first().TypeId);
    QString condition, label;
    // False when no condition can be built or the root is not in the tree, which lets the caller
    // fall back to full-text search.
    if (!NumberCondition(FieldList(LoadFieldDefinitions(top, false)), number, &condition, &label)
        || !ListInCategory(top, condition, label))
        return false;
    // The hit's row is found by a linear scan of the record keys; if no row matches, the current
    // row stays where the reopened list left it and the result is still true.
    for (int row = 0; row < Query->RecordCount(); ++row) {
        if (Query->ValueAt(row, QStringLiteral("ARCHIVE_RECORD_ID")).toString() == hits.first().RecordId) {
            Query->SetCurrentRow(row);
            break;
        }
    }
    return true;
}

// ---- the windows of the current archive ----

void TArchiveForm::SpeedButton5Click()
{
    if (Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案记录,不能查看操作日志"));
        return;
    }
    if (LogRequested)
        LogRequested(Query->FieldText(QStringLiteral("ARCHIVE_RECORD_ID")));
}

// Ties the dependant windows to the current archive through its key, number and name fields.
TRecordMaster TArchiveForm::master() const
{
    return TRecordMaster(Query, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_ID"),
                         QStringLiteral("ARCHIVE_NAME"));
}

void TArchiveForm::openDependant(QPushButton *button, const QString &emptyMessage, const std::function<void()> &open)
{
    // An inactive or empty query shows the message; otherwise open runs with button disabled
    // through WhileDisabled.
    if (!Query->IsActive() || Query->IsEmpty())
        ShowInfo(emptyMessage);
    else
        WhileDisabled(button, open);
}

void TArchiveForm::SpeedButton1Click()
{
    openDependant(SpeedButton1, QStringLiteral("没有档案记录不能有档案的") + DetailName, [this] {
        // Each window is built on the stack and shown modally; only the items window receives the
        // register's rights.
        TSelectArchivesDetailForm items(this);
        items.Master = master();
        items.TopCode = m_topCode;
        items.NumberTitle = m_numberTitle;
        items.NameTitle = m_nameTitle;
        items.SetGivenRights(Rights);
        ExecModal(&items);
    });
}

void TArchiveForm::SpeedButton2Click()
{
    openDependant(SpeedButton2, QStringLiteral("没有档案资料,不能有档案借阅记录"), [this] {
        TSelectArchivesLendForm lendings(this);
        lendings.Master = master();
        lendings.TopCode = m_topCode;
        lendings.NumberTitle = m_numberTitle;
        lendings.NameTitle = m_nameTitle;
        ExecModal(&lendings);
    });
}

void TArchiveForm::SpeedButton3Click()
{
    openDependant(SpeedButton3, QStringLiteral("没有档案资料,不能有档案电子文档"), [this] {
        // Files and pictures differ only in the attachment type; Rights.Add is passed to the
        // attachment window.
        ShowAttachments(this, {TAttachmentOwner::Archive, TAttachmentType::File},
                        {master(), m_numberTitle, m_nameTitle, Rights.Add});
    });
}

void TArchiveForm::SpeedButton4Click()
{
    openDependant(SpeedButton4, QStringLiteral("没有档案资料,不能有档案图片资料"), [this] {
        ShowAttachments(this, {TAttachmentOwner::Archive, TAttachmentType::Picture},
                        {master(), m_numberTitle, m_nameTitle, Rights.Add});
    });
}

void TArchiveForm::RefreshOpenRegisters()
{
    // Every top-level TArchiveForm is refreshed, not only this one.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *reg = qobject_cast<TArchiveForm *>(window))
            reg->Query->Refresh();
    }
}

// ---- records ----

void TArchiveForm::OpenEditor(TEditArchivesForm::TStartMode mode)
{
    // MayOpenEditor shows the reason when it refuses.
    if (!MayOpenEditor(mode))
        return;
    TEditArchivesForm editor(this);
    HandOver(editor, mode);
    ExecModal(&editor);
}

void TArchiveForm::PrintList() { ListPrint::ArchiveList(this, Query, m_topCode); }

void TArchiveForm::button_addClick() { OpenEditor(TEditArchivesForm::TStartMode::Add); }
void TArchiveForm::button_editClick() { OpenEditor(TEditArchivesForm::TStartMode::Edit); }

// DeleteCurrent asks for confirmation and reports failure itself, so its result is not used here.
void TArchiveForm::button_deleteClick() { ArchiveCascade::DeleteCurrent(*Query); }

// ---- moving and batches ----

void TArchiveForm::button_cancelClick() { MoveCurrent(); }

void TArchiveForm::button_saveClick()
{
    // Any other result, including the 0 that ChooseBatch returns when it refuses, does nothing.
    const int operation = ChooseBatch(QStringLiteral("批量移动"), QStringLiteral("批量删除"));
    if (operation == 1)
        batchMove();
    else if (operation == 2)
        batchDelete();
}

namespace {
// An engine error becomes a message with ok false; an empty list with ok true only means nothing
// is listed.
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
    // The category is chosen before the keys are read; the keys cover every archive matching the
    // current search and category, not only the visible rows.
    TSelectArchivesTypeForm *picker = MovePicker();
    if (ExecModal(picker) != QDialog::Accepted)
        return;
    bool ok = false;
    const QStringList keys = KeysOrMessage(ListCondition(), &ok);
    if (!ok)
        return;
    const QString code = picker->SelectedCode();
    {
        // The progress scope sits in its own block, so it ends before the list is reopened.
        TProgressScope progress(QStringLiteral("正在移动....."));
        progress.SetMaximum(keys.size());
        // The result is not checked, and the list is always reopened so that it shows what was
        // committed.
        ArchiveCascade::MoveArchives(keys, code, progress);
    }
    ReopenList();
}

void TArchiveForm::batchDelete()
{
    // Nothing is read or deleted unless the user agrees.
    if (!AskYesNo(QStringLiteral("档案删除时，档案的电子文件和借阅记录也同时被删除，是否开始删除")))
        return;
    bool ok = false;
    const QStringList keys = KeysOrMessage(ListCondition(), &ok);
    if (!ok)
        return;
    {
        TProgressScope progress(QStringLiteral("正在删除....."));
        progress.SetMaximum(keys.size());
        ArchiveCascade::DeleteArchives(keys, progress);
    }
    ReopenList();
}

// ---- settings ----

void TArchiveForm::Button_OtherClick()
{
    // With no node selected the settings are opened with an empty code.
    const QString code = KXTreeView->SelectedNode() ? m_topCode : QString();
    if (!TSetArchiveFieldForm::ShowFor(this, code))
        return;
    // The query is closed and the grid layouts are reset before LoadTopCategory reloads the
    // definitions and sets up the query again.
    Query->CloseQuery();
    DBGrid1->ResetLayoutForAll();
    LoadTopCategory(m_topCode, m_topName);
    ReopenList();
}
