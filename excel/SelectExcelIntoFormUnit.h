#pragma once
// "档案资料从Excel文件导入临时中转库窗口": the rows of a sheet into the filing intake, under a
// category; the intake rows of its first-level category make way for them.
#include "excel/ExcelIntoBaseFormUnit.h"

#include <QPointer>

class TSelectArchivesTypeForm;

class TSelectExcelIntoForm : public TExcelIntoBaseForm {
    Q_OBJECT
public:
    explicit TSelectExcelIntoForm(QWidget *parent = nullptr);

    // ---- handed over by the intake window ----
    QString TypeCode; // the category the rows are filed under
    QString TypeName;
    bool AutoNumber = false; // archive numbers are generated
    // The intake window's picker, kept between calls.
    QPointer<TSelectArchivesTypeForm> TypePicker;

    QLabel *Label2;             // "档案类别选择"
    TKXComboEdit *KXComboEdit2; // the category; its button chooses another

    void KXComboEdit2ButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool MayRun() override;
    TImportMapping Mapping() const override;
    TFieldDefinitions Definitions() const override;
    TImportTarget Target(const TFieldDefinitions &definitions) const override;
    TSelectExcelFieldForm *NewFieldForm(const TImportMapping &mapping, const TFieldDefinitions &definitions,
                                        const TImportTarget &target) override;
    int MappingCancelled() const override { return QDialog::Accepted; }
    QString Question() const override;
};
