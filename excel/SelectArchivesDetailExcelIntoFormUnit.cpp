/*
 * Supplies the item-specific parts of a sheet import. The base form gets four message texts, a
 * mapping kept in the detail table under TypeCode, and the item field definitions of TypeCode. It
 * also gets an item target for ArchiveKey and the item mapping dialog.
 */
#include "excel/SelectArchivesDetailExcelIntoFormUnit.h"

#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "excel/SelectArchivesDetailExcelFieldFormUnit.h"

TSelectArchivesDetailExcelIntoForm::TSelectArchivesDetailExcelIntoForm(QWidget *parent)
    : TExcelIntoBaseForm({QStringLiteral("必须选择要导入档案明细的Excel文件"), QStringLiteral("Excel文件里没有档案明细"),
                          QStringLiteral("档案明细资料导入完成"),
                          QStringLiteral("选择") + DetailName + QStringLiteral("的Excel文件")},
                         parent)
{
    setObjectName(QStringLiteral("SelectArchivesDetailExcelIntoForm"));
    setWindowTitle(DetailName + QStringLiteral("从Excel文件导入窗口"));
}

TImportMapping TSelectArchivesDetailExcelIntoForm::Mapping() const { return TImportMapping(true, TypeCode); }

TFieldDefinitions TSelectArchivesDetailExcelIntoForm::Definitions() const
{
    return LoadFieldDefinitions(TypeCode, true);
}

TImportTarget TSelectArchivesDetailExcelIntoForm::Target(const TFieldDefinitions &definitions) const
{
    // Whether item ids are generated follows the AutoDetailId setting at the time Target is
    // called.
    return TImportTarget::Items(ArchiveKey, IsSettingYes(SettingName::AutoDetailId), definitions);
}

TSelectExcelFieldForm *TSelectArchivesDetailExcelIntoForm::NewFieldForm(const TImportMapping &mapping,
                                                                        const TFieldDefinitions &definitions,
                                                                        const TImportTarget &target)
{
    // The dialog is parented to this form and given the sheet this form holds.
    return new TSelectArchivesDetailExcelFieldForm(mapping, definitions, Sheet(), target, this);
}

void TSelectArchivesDetailExcelIntoForm::AfterImport()
{
    // The item list may be gone, in which case the QPointer is null, or it may be closed. It is
    // read again only when it is present and active.
    if (DetailQuery && DetailQuery->IsActive())
        DetailQuery->Refresh();
}
