#pragma once
// "EXCEL导入字段设置窗口" for items: the item fields of a category, named by the detail title.
#include "excel/SelectExcelFieldFormUnit.h"

class TSelectArchivesDetailExcelFieldForm : public TSelectExcelFieldForm {
    Q_OBJECT
public:
    TSelectArchivesDetailExcelFieldForm(const TImportMapping &mapping, const TFieldDefinitions &definitions,
                                        const TSheet &sheet, const TImportTarget &target, QWidget *parent = nullptr);
};
