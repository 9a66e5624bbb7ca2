/*
 * The mapping dialog for items. It is the base dialog with the field label and a visible note that
 * both name DetailName.
 */
#include "excel/SelectArchivesDetailExcelFieldFormUnit.h"

#include "data/SessionUnit.h"

#include <QLabel>

TSelectArchivesDetailExcelFieldForm::TSelectArchivesDetailExcelFieldForm(const TImportMapping &mapping,
                                                                         const TFieldDefinitions &definitions,
                                                                         const TSheet &sheet,
                                                                         const TImportTarget &target, QWidget *parent)
    : TSelectExcelFieldForm(mapping, definitions, sheet, target, parent)
{
    setObjectName(QStringLiteral("SelectArchivesDetailExcelFieldForm"));
    Label2->setText(DetailName + QStringLiteral("字段"));
    Label_Note->setText(QStringLiteral("注意: ") + DetailName
                        + QStringLiteral("的日期字段只能导入Excel 里的日期资料,数据字段只能导入"));
    // The base dialog hides the note, and this form shows it.
    Label_Note->show();
}
