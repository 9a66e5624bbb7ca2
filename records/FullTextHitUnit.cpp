#include "records/FullTextHitUnit.h"

#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/RecordMasterUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "framework/KXBaseFormUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/SelectArchivesDetailFormUnit.h"
#include "records/ShowArchivesFormUnit.h"

#include <QPushButton>

namespace {

void showArchive(TKXBaseForm *owner, const FullTextSearch::THit &hit)
{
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
    items.NumberTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"));
    items.NameTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"));
    TRightSet rights = owner->Rights;
    rights.Add = rights.Print = false;
    items.SetGivenRights(rights);
    items.button_Ok->hide();
    ExecModal(&items);
}

} // namespace

void OpenFullTextHit(TKXBaseForm *owner, const FullTextSearch::THit &hit)
{
    if (hit.item)
        showItems(owner, hit);
    else
        showArchive(owner, hit);
}
