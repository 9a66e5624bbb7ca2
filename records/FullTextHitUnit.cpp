/*
 * Opens a full-text search hit in the window that suits it, each one run modally over the given
 * owner. OpenFullTextHit dispatches on the hit. An attachment key leads to a choice between
 * browsing the stored file and listing its owner's attachments, an item hit to the items window of
 * its archive, and anything else to the archive view. The helpers build one-row queries and field
 * titles for these windows from the hit's ids and category root.
 */
#include "records/FullTextHitUnit.h"

#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/RecordMasterUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "framework/KXBaseFormUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/SessionUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/AttachmentCommandsUnit.h"
#include "records/SelectArchivesDetailFormUnit.h"
#include "records/SelectAttachmentFormUnit.h"
#include "records/ShowArchivesFormUnit.h"

#include <QPushButton>

namespace {

void showArchive(TKXBaseForm *owner, const FullTextSearch::THit &hit)
{
    // The archive view gets the key, the category root derived from the hit's type id, and the
    // owner's currency right.
    TShowArchivesForm archive(owner);
    archive.ArchiveKey = hit.archiveId;
    archive.RootCode = TypeCodeRoot(hit.typeId);
    archive.CurrencyRight = owner->Rights.Currency;
    ExecModal(&archive);
}

void showItems(TKXBaseForm *owner, const FullTextSearch::THit &hit)
{
    // The items window walks its owner's list: here a list of the one archive.
    TKXQuery archive;
    // A one-row list keyed by the archive's record id, which is quoted with Engine::QuotedStr
    // before it goes into the SQL.
    archive.SetSql(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME FROM KX_ARCHIVE_MASTER_TABLE"
                                  " WHERE ARCHIVE_RECORD_ID = ")
                   + Engine::QuotedStr(hit.archiveId));
    archive.OpenQuery();
    const QString root = TypeCodeRoot(hit.typeId);
    const TFieldDefinitions definitions = LoadFieldDefinitions(root, false);
    TSelectArchivesDetailForm items(owner);
    items.Master = TRecordMaster(&archive, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_ID"),
                                 QStringLiteral("ARCHIVE_NAME"));
    items.TopCode = root;
    // The column titles come from the category's field definitions through
    // ArchiveRegister::TitleOf, with the literal title passed alongside.
    items.NumberTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"));
    items.NameTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"));
    // The owner's rights are copied with adding and printing switched off, and the OK button is
    // hidden, so the window only shows the items.
    TRightSet rights = owner->Rights;
    rights.Add = rights.Print = false;
    items.SetGivenRights(rights);
    items.button_Ok->hide();
    ExecModal(&items);
}

// The attached files (or pictures) of the hit's archive or item, the hit's file selected: a
// view, nothing is changed there.
void showAttachments(TKXBaseForm *owner, const FullTextSearch::THit &hit, const TAttachmentKind &kind)
{
    struct TOwner {
        QString table, number, name, numberTitle, nameTitle;
    };
    // The owner table, the number and name columns and their titles differ for an item hit and an
    // archive hit; item definitions are loaded when hit.item is set.
    const TOwner of = hit.item ? TOwner{QStringLiteral("KX_ARCHIVE_DETAIL_TABLE"), QStringLiteral("DETAIL_ARCHIVE_ID"),
                                        QStringLiteral("DETAIL_ARCHIVE_NAME"), QStringLiteral("资料编号"),
                                        QStringLiteral("资料名称")}
                               : TOwner{QStringLiteral("KX_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_ID"),
                                        QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案编号"), QStringLiteral("档案名称")};
    const TFieldDefinitions definitions = LoadFieldDefinitions(TypeCodeRoot(hit.typeId), hit.item);
    TKXQuery rows;
    // The kind's owner column is also the key on the owner table, so the query returns the single
    // owner row.
    rows.SetSql(QStringLiteral("SELECT ") + kind.OwnerColumn() + QStringLiteral(", ") + of.number + QStringLiteral(", ")
                + of.name + QStringLiteral(" FROM ") + of.table + QStringLiteral(" WHERE ") + kind.OwnerColumn()
                + QStringLiteral(" = ") + Engine::QuotedStr(hit.recordId));
    rows.OpenQuery();
    const TRecordMaster master(&rows, kind.OwnerColumn(), of.number, of.name);
    // The last field carries the hit's attachment key, which is the file selected in the list.
    ShowAttachments(owner, kind,
                    {master, ArchiveRegister::TitleOf(definitions, of.number, of.numberTitle),
                     ArchiveRegister::TitleOf(definitions, of.name, of.nameTitle), false, 0, hit.attachmentKey});
}

// A hit in an attached file: the file itself, or the archive's or item's files with it selected.
void showDocument(TKXBaseForm *owner, const FullTextSearch::THit &hit)
{
    // The attachment kind follows the hit: an item or archive owner, and a picture or a file.
    const TAttachmentKind kind{hit.item ? TAttachmentOwner::Item : TAttachmentOwner::Archive,
                               hit.picture ? TAttachmentType::Picture : TAttachmentType::File};
    const QString noun = hit.picture ? QStringLiteral("图片") : QStringLiteral("电子文档");
    TSelectItemQueryForm choice(owner);
    choice.setWindowTitle(QStringLiteral("操作选择窗口"));
    // Option 1 browses the stored file itself, and option 2 lists the owner's attachments, naming
    // the owner with DetailName for an item or as an archive otherwise.
    choice.SetItems({QStringLiteral("浏览") + noun,
                     QStringLiteral("显示所在") + (hit.item ? DetailName : QStringLiteral("档案")) + QStringLiteral("的") + noun});
    ExecModal(&choice);
    // Any other value of Choice opens nothing.
    if (choice.Choice() == 1)
        AttachmentCommands::BrowseStored(owner, kind, hit.attachmentKey, hit.attachmentTitle);
    else if (choice.Choice() == 2)
        showAttachments(owner, hit, kind);
}

} // namespace

void OpenFullTextHit(TKXBaseForm *owner, const FullTextSearch::THit &hit)
{
    // An attachment key takes precedence over item; only hits without one open the items window or
    // the archive view.
    if (!hit.attachmentKey.isEmpty())
        showDocument(owner, hit);
    else if (hit.item)
        showItems(owner, hit);
    else
        showArchive(owner, hit);
}
