/*
 * Lists the items of the archive held by Master and runs the commands on them. The constructor
 * relabels the find and Ok buttons as Excel import and settings, and adds picture, file and
 * bulk-delete buttons plus walk buttons that reload the list. Each programmatic show first loads
 * the category's definitions, which set the query's rules and the grid's columns, and then reads
 * the items with a sort chosen from those definitions. Editors, import and attachment windows run
 * modally on the same Query, and import and bulk delete track the add button on every data source
 * state change.
 */
#include "records/SelectArchivesDetailFormUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "excel/SelectArchivesDetailExcelIntoFormUnit.h"
#include "fields/NumberingLogic.h"
#include "fields/SetArchiveDetailFieldFormUnit.h"
#include "printing/ListPrintUnit.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/ArchiveDetailLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/EditArchivesDetailFormUnit.h"
#include "records/SelectAttachmentFormUnit.h"
#include "records/SortChoiceUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Fixed height given to the attachment window opened from here.
constexpr int kAttachmentHeight = 460;
} // namespace

TSelectArchivesDetailForm::TSelectArchivesDetailForm(QWidget *owner) : TKXAppPopForm(owner)
{
    setObjectName(QStringLiteral("SelectArchivesDetailForm"));
    setWindowTitle(DetailName + QStringLiteral("显示窗口"));
    Label240 = new QLabel(this);
    Label240->setObjectName(QStringLiteral("Label240"));
    Label240->setAlignment(Qt::AlignCenter);
    // The heading goes above everything else in the base form's vertical layout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, Label240);

    button_find->setText(QStringLiteral("导入Excel"));
    // The import follows the add button, not the browse state.
    DS->Button_Find = nullptr;
    button_Ok->setText(QStringLiteral("设置"));
    // The settings button is shown to system users only.
    button_Ok->setVisible(IsSystemUser);
    // Moving the opening window's list reloads this one for the new archive.
    AddWalkButtons(Master, [this] { loadItems(); });
    button_Picture = NewCommandButton(ButtonPanel2, "button_Picture", QStringLiteral("图片资料"), 0,
                                      [this] { button_PictureClick(); });
    button_File = NewCommandButton(ButtonPanel2, "button_File", QStringLiteral("电子文档"), 0, [this] { button_FileClick(); });
    Button_AllDelete = NewCommandButton(ButtonPanel2, "Button_AllDelete", QStringLiteral("批量删除"), 0,
                                        [this] { Button_AllDeleteClick(); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, &TSelectArchivesDetailForm::DBGridDblClick);
    // Every state change re-evaluates the buttons that follow the add button.
    connect(DS, &TKXDataSource::stateChanged, this, &TSelectArchivesDetailForm::followAddButton);
    DBGrid->SetLayoutStore(QStringLiteral("SYS_ARCHIVE_DETAIL_TABLE"), QStringLiteral("SelectArchivesDetailForm"), false);
    // Read once per window; loadDefinitions and every editor get this value.
    m_autoNumber = IsSettingYes(SettingName::AutoDetailId);
    resize(1000, 560);
}

void TSelectArchivesDetailForm::showEvent(QShowEvent *event)
{
    // Only shows made by the program reload; a spontaneous show from the window system, such as a
    // restore, keeps the list and the chosen sort. Definitions come first because the query's
    // rules and the sort prompt depend on them.
    if (!event->spontaneous()) {
        loadDefinitions();
        loadItems();
    }
    TKXAppPopForm::showEvent(event);
    // Runs after the base class has handled the show, so it reads the add button's state as it
    // stands then.
    if (!event->spontaneous())
        followAddButton();
}

void TSelectArchivesDetailForm::followAddButton()
{
    // Bulk delete and import are enabled exactly when adding is.
    const bool add = button_add->isEnabled();
    Button_AllDelete->setEnabled(add);
    button_find->setEnabled(add);
    // Files and pictures keep their state while an item is being edited.
    if (!Query->IsEditing()) {
        // Outside editing, both buttons follow the currency right.
        button_File->setEnabled(Rights.Currency);
        button_Picture->setEnabled(Rights.Currency);
    }
}

void TSelectArchivesDetailForm::loadDefinitions()
{
    // Stored definitions are ensured before they are read; true selects the item definitions.
    FieldDefinitions::EnsureStored(TopCode, true);
    m_definitions = LoadFieldDefinitions(TopCode, true);
    // Each title falls back to the given default when the definitions lack that column.
    m_numberTitle = ArchiveRegister::TitleOf(m_definitions, QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("资料编号"));
    m_nameTitle = ArchiveRegister::TitleOf(m_definitions, QStringLiteral("DETAIL_ARCHIVE_NAME"), QStringLiteral("资料名称"));
    ArchiveDetail::SetUpQuery(*Query, m_definitions, m_autoNumber, m_numberTitle, Master.Key());
    // The grid's columns are described from the query set up just above.
    DBGrid->SetColumnDescription(Query->FieldsData());
}

void TSelectArchivesDetailForm::loadItems()
{
    const QString archive = Master.Key();
    // The numbering is pointed at the archive before the query is reopened.
    Numbering::SetDetailArchive(*Query, archive);
    // The heading uses the archive's titles handed over by the opener, not the item titles from
    // the definitions.
    Label240->setText(MasterHeading(NumberTitle, Master.Number(), NameTitle, Master.Name()));
    // The sort is asked once per window and reused by later reloads; an empty answer makes the
    // next load ask again.
    if (m_sort.isEmpty())
        m_sort = AskSortClause(this, m_definitions, true);
    // Closed before its SQL changes; a failed open only shows a message.
    Query->CloseQuery();
    Query->SetSql(ArchiveDetail::ListSql(archive, m_sort));
    if (!Query->OpenQuery())
        ShowInfo(QStringLiteral("数据库打开错误"));
}

void TSelectArchivesDetailForm::openEditor(TRecordEditForm::TStartMode mode)
{
    // Without an open list or an archive nothing opens; the editor works on this window's Query,
    // so its changes land in this list.
    if (!Query->IsActive() || Master.IsEmpty())
        return;
    TEditArchivesDetailForm editor(this);
    editor.SetDataSet(Query);
    editor.SetGivenRights(Rights);
    editor.Definitions = m_definitions;
    editor.RootCode = TopCode;
    editor.NumberTitle = m_numberTitle;
    editor.AutoNumber = m_autoNumber;
    editor.ArchiveKey = Master.Key();
    editor.StartMode = mode;
    ExecModal(&editor);
}

void TSelectArchivesDetailForm::button_addClick() { openEditor(TRecordEditForm::TStartMode::Add); }

void TSelectArchivesDetailForm::button_editClick()
{
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有") + DetailName);
        return;
    }
    openEditor(TRecordEditForm::TStartMode::Edit);
}

// Opens in browse mode; unlike the edit button it does not check for an empty list.
void TSelectArchivesDetailForm::DBGridDblClick() { openEditor(TRecordEditForm::TStartMode::Browse); }

void TSelectArchivesDetailForm::button_deleteClick() { ArchiveCascade::DeleteCurrentItem(*Query); }

void TSelectArchivesDetailForm::Button_AllDeleteClick()
{
    // Nothing is deleted unless the user confirms.
    if (!AskYesNo(QStringLiteral("该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细")))
        return;
    bool deleted = false;
    try {
        // Keys are collected before deleting and their count sets the progress maximum; the
        // progress lives only inside the try block.
        const QStringList keys = ArchiveDetail::ItemKeys(Master.Key());
        TProgressScope progress(QStringLiteral("正在删除....."));
        progress.SetMaximum(keys.size());
        deleted = ArchiveCascade::DeleteItems(keys, progress);
    } catch (const EDBEngineError &) {
        ShowInfo(QStringLiteral("数据删除过程发生错误"));
    }
    // Reloaded either way, so the list shows whatever remains after a partial failure.
    loadItems();
    if (deleted)
        ShowDone(QStringLiteral("数据删除完成"));
}

void TSelectArchivesDetailForm::button_OkClick()
{
    // ShowFor reports whether the definitions changed.
    const bool changed = TSetArchiveDetailFieldForm::ShowFor(this, TopCode);
    // The settings may have renamed the items.
    setWindowTitle(DetailName + QStringLiteral("显示窗口"));
    if (!changed)
        return;
    // On a change the query is closed, the grid's stored layout reset, and definitions and items
    // loaded again, so new columns and titles take effect.
    Query->CloseQuery();
    DBGrid->ResetLayoutForAll();
    loadDefinitions();
    loadItems();
}

void TSelectArchivesDetailForm::openAttachments(bool pictures)
{
    // Needs a current item; the message names files or pictures by the button used.
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有") + DetailName + QStringLiteral(",不能有") + DetailName
                 + (pictures ? QStringLiteral("图片资料") : QStringLiteral("电子文档")));
        return;
    }
    // The current item becomes the attachments' owner, read from the detail query's key, number
    // and name columns.
    const TRecordMaster item(Query, QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("DETAIL_ARCHIVE_ID"),
                             QStringLiteral("DETAIL_ARCHIVE_NAME"));
    // The pressed button stays disabled while the attachment window is open; adding there follows
    // this window's add right.
    WhileDisabled(pictures ? button_Picture : button_File, [&] {
        ShowAttachments(this, {TAttachmentOwner::Item, pictures ? TAttachmentType::Picture : TAttachmentType::File},
                        {item, m_numberTitle, m_nameTitle, Rights.Add, kAttachmentHeight});
    });
}

void TSelectArchivesDetailForm::button_findClick()
{
    // Import needs an archive and writes into this window's detail query.
    if (Master.IsEmpty())
        return;
    TSelectArchivesDetailExcelIntoForm import(this);
    import.ArchiveKey = Master.Key();
    import.TypeCode = TopCode;
    import.DetailQuery = Query;
    // The grid stays disabled while the import window runs.
    DBGrid->setEnabled(false);
    ExecModal(&import);
    DBGrid->setEnabled(true);
}

void TSelectArchivesDetailForm::Button_PrintClick()
{
    if (Master.IsEmpty())
        return;
    DBGrid->setEnabled(false);
    // Passes both the archive query and the item query to the printout.
    ListPrint::ArchiveItems(this, Master.Query(), Query, TopCode);
    DBGrid->setEnabled(true);
}

void TSelectArchivesDetailForm::button_PictureClick() { openAttachments(true); }
void TSelectArchivesDetailForm::button_FileClick() { openAttachments(false); }
