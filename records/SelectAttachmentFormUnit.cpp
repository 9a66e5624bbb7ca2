/*
 * One list window for attachments, parameterised by TAttachmentKind: the kind chooses the button
 * text, the grid's stored layout, how the query is set up and listed, and which editor opens. The
 * caller sets Master, the titles, SelectKey and the rights before the window is shown. The show
 * then sets up the query for the owner, reads its rows and selects the requested one.
 * ShowAttachments builds the matching subclass from a request and runs it modally.
 */
#include "records/SelectAttachmentFormUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/AttachmentCommandsUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TSelectAttachmentForm::TSelectAttachmentForm(const TAttachmentKind &kind, const char *name, const QString &caption,
                                             QWidget *owner)
    : TKXAppPopForm(owner), m_kind(kind)
{
    setObjectName(QLatin1StringView(name));
    setWindowTitle(caption);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, Label1);
    button_find->setText(kind.IsPicture() ? QStringLiteral("浏览图片") : QStringLiteral("浏览电子文档"));
    // Attachments are picked for nothing and not printed.
    DS->Button_Print = nullptr;
    Button_Print->hide();
    button_Ok->hide();
    // Moving the owner's list reloads the rows for the new owner.
    AddWalkButtons(Master, [this] { loadRows(); });
    // A double click does what the browse button does.
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, &TSelectAttachmentForm::button_findClick);

    const bool picture = kind.IsPicture();
    const bool item = kind.Owner == TAttachmentOwner::Item;
    // Pictures share one stored layout for archives and items; files keep one per owner.
    DBGrid->SetLayoutStore(picture ? QStringLiteral("SYS_SELECT_ARCHIVE_PICTURE_TABLE")
                           : item  ? QStringLiteral("SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE")
                                   : QStringLiteral("SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE"),
                           picture ? QStringLiteral("SelectArchivePictureForm") : QStringLiteral("SelectArchivesFileForm"),
                           false);
    resize(760, 460);
}

void TSelectAttachmentForm::SetAddRight(bool add)
{
    // Add, edit and delete all follow the one flag while Browse, Currency and Found are always
    // granted, so add = false still leaves a list that can be browsed.
    TRightSet rights;
    rights.Add = rights.Edit = rights.Delete = add;
    rights.Browse = rights.Currency = rights.Found = true;
    SetGivenRights(rights);
}

void TSelectAttachmentForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // The query is set up for the owner once per programmatic show, before the first read.
        Attachment::SetUpQuery(*Query, m_kind, Master.Key());
        loadRows();
        // A linear search in the key column, compared as text; the first match becomes current,
        // and with no key or no match the row is left as the read put it.
        for (int row = 0; !SelectKey.isEmpty() && row < Query->RecordCount(); ++row) {
            if (Query->ValueAt(row, m_kind.KeyColumn()).toString() == SelectKey) {
                Query->SetCurrentRow(row);
                break;
            }
        }
    }
    TKXAppPopForm::showEvent(event);
}

void TSelectAttachmentForm::loadRows()
{
    Label1->setText(MasterHeading(NumberTitle, Master.Number(), NameTitle, Master.Name()));
    // The owner is set again before each read because the walk buttons change the master.
    Attachment::SetOwner(*Query, m_kind, Master.Key());
    Query->CloseQuery();
    Query->SetSql(Attachment::ListSql(m_kind, Master.Key()));
    // A failed open only shows a message.
    if (!Query->OpenQuery())
        ShowInfo(QStringLiteral("数据库打开错误"));
}

void TSelectAttachmentForm::openEditor(TEditAttachmentForm::TStartMode mode)
{
    // The editor class follows the kind; it works on this Query and is destroyed when the modal
    // run returns.
    std::unique_ptr<TEditAttachmentForm> editor;
    if (m_kind.IsPicture())
        editor = std::make_unique<TEditArchivePictureForm>(m_kind.Owner, this);
    else
        editor = std::make_unique<TEditArchivesFileForm>(m_kind.Owner, this);
    editor->SetDataSet(Query);
    editor->SetGivenRights(Rights);
    editor->StartMode = mode;
    ExecModal(editor.get());
}

void TSelectAttachmentForm::button_addClick()
{
    // Adding is ignored without an open query or while a row is already being edited.
    if (Query->IsActive() && !Query->IsEditing())
        openEditor(TEditAttachmentForm::TStartMode::Add);
}

void TSelectAttachmentForm::button_editClick()
{
    // Editing needs a row; otherwise only a message shows.
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案资料"));
        return;
    }
    openEditor(TEditAttachmentForm::TStartMode::Edit);
}

void TSelectAttachmentForm::button_deleteClick() { ArchiveCascade::DeleteCurrentAttachment(*Query, m_kind); }

void TSelectAttachmentForm::button_findClick() { AttachmentCommands::Choose(this, m_kind, Query, false); }

// Each subclass fixes the kind, object name and caption; the item captions begin with DetailName.
TSelectArchivesMasterFileForm::TSelectArchivesMasterFileForm(QWidget *owner)
    : TSelectAttachmentForm({TAttachmentOwner::Archive, TAttachmentType::File}, "SelectArchivesMasterFileForm", QStringLiteral("档案电子文档保存浏览窗口"), owner)
{
}

TSelectArchivesDetailFileForm::TSelectArchivesDetailFileForm(QWidget *owner)
    : TSelectAttachmentForm({TAttachmentOwner::Item, TAttachmentType::File}, "SelectArchivesDetailFileForm", DetailName + QStringLiteral("电子文档保存浏览窗口"), owner)
{
}

TSelectArchiveMasterPictureForm::TSelectArchiveMasterPictureForm(QWidget *owner)
    : TSelectAttachmentForm({TAttachmentOwner::Archive, TAttachmentType::Picture}, "SelectArchiveMasterPictureForm", QStringLiteral("档案图片保存浏览窗口"), owner)
{
}

TSelectArchiveDetailPictureForm::TSelectArchiveDetailPictureForm(QWidget *owner)
    : TSelectAttachmentForm({TAttachmentOwner::Item, TAttachmentType::Picture}, "SelectArchiveDetailPictureForm", DetailName + QStringLiteral("图片保存浏览窗口"), owner)
{
}

void ShowAttachments(QWidget *owner, const TAttachmentKind &kind, const TAttachmentRequest &request)
{
    const bool item = kind.Owner == TAttachmentOwner::Item;
    std::unique_ptr<TSelectAttachmentForm> window;
    // Picks the subclass by picture or file and by archive or item owner.
    if (kind.IsPicture())
        window = item ? std::unique_ptr<TSelectAttachmentForm>(new TSelectArchiveDetailPictureForm(owner))
                      : std::unique_ptr<TSelectAttachmentForm>(new TSelectArchiveMasterPictureForm(owner));
    else
        window = item ? std::unique_ptr<TSelectAttachmentForm>(new TSelectArchivesDetailFileForm(owner))
                      : std::unique_ptr<TSelectAttachmentForm>(new TSelectArchivesMasterFileForm(owner));
    window->Master = request.Master;
    window->NumberTitle = request.NumberTitle;
    window->NameTitle = request.NameTitle;
    window->SelectKey = request.SelectKey;
    // Rights are given before the modal run, so the window opens with them in place.
    window->SetAddRight(request.AddRight);
    // A height of 0 keeps the size set in the constructor.
    if (request.FixedHeight > 0)
        window->setFixedHeight(request.FixedHeight);
    // The window is destroyed when the modal run returns.
    ExecModal(window.get());
}
