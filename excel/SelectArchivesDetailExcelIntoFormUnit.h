#pragma once
// DetailName + "从Excel文件导入窗口": the rows of a sheet added as items of one archive.
#include "data/KXQueryUnit.h"
#include "excel/ExcelIntoBaseFormUnit.h"

#include <QPointer>

class TSelectArchivesDetailExcelIntoForm : public TExcelIntoBaseForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailExcelIntoForm(QWidget *parent = nullptr);

    // ---- handed over by the item list ----
    QString ArchiveKey; // the archive's ARCHIVE_RECORD_ID
    QString TypeCode;   // its first-level category, which owns the item fields and the mapping
    // The item list, read again after the import.
    QPointer<TKXQuery> DetailQuery;

protected:
    TImportMapping Mapping() const override;
    TFieldDefinitions Definitions() const override;
    TImportTarget Target(const TFieldDefinitions &definitions) const override;
    TSelectExcelFieldForm *NewFieldForm(const TImportMapping &mapping, const TFieldDefinitions &definitions,
                                        const TImportTarget &target) override;
    int MappingCancelled() const override { return QDialog::Rejected; }
    QString Question() const override { return QStringLiteral("是否开始导入"); }
    void AfterImport() override;
};
