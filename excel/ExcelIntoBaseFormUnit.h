#pragma once
// What the two import windows share: the workbook field and the sheet grid (the example grid
// while no sheet is open), the checks before a run, the mapping window, the question, the run
// under the progress window with "停止", the rows left out, and the closing message.
#include "excel/ExcelImportLogic.h"
#include "excel/WorkbookReaderUnit.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;
class TKXComboEdit;
class TKXNDBGrid;
class TKXQuery;
class TSelectExcelFieldForm;
class TSheetModel;

class TExcelIntoBaseForm : public QDialog {
    Q_OBJECT
public:
    QLabel *Label1;             // over the workbook field
    TKXComboEdit *KXComboEdit1; // the workbook; its button chooses one
    QTableView *DBGrid1;        // the sheet
    TKXNDBGrid *DBGridShow;     // the example, while no sheet is open
    QPushButton *Button_ok;     // "开始导入"
    QPushButton *Button_Close;  // "关闭"

    const TSheet &Sheet() const { return m_sheet; }

    void KXComboEdit1ButtonClick();
    void Button_okClick();
    void Button_CloseClick();

protected:
    // The texts that name what is imported.
    struct TTexts {
        QString noFile;   // no workbook chosen
        QString noRows;   // the sheet has no data row
        QString done;     // the run is over
        QString fileLabel;
    };
    TExcelIntoBaseForm(const TTexts &texts, QWidget *parent);

    // Where a window adds its own fields, under the workbook field.
    QVBoxLayout *Fields;
    // A field shown by the program and chosen with its button.
    TKXComboEdit *NewChooser(const char *name);

    // The window's own check before a run; false after its message.
    virtual bool MayRun() { return true; }
    // The mapping, the definitions and the target of the run.
    virtual TImportMapping Mapping() const = 0;
    virtual TFieldDefinitions Definitions() const = 0;
    virtual TImportTarget Target(const TFieldDefinitions &definitions) const = 0;
    virtual TSelectExcelFieldForm *NewFieldForm(const TImportMapping &mapping, const TFieldDefinitions &definitions,
                                                const TImportTarget &target) = 0;
    // The window's result when the mapping window is closed without 确定.
    virtual int MappingCancelled() const = 0;
    // The question before the run.
    virtual QString Question() const = 0;
    // After a run that stored its rows.
    virtual void AfterImport() {}

private:
    void openWorkbook(const QString &fileName);
    void showSheet(bool open);

    TTexts m_texts;
    TSheet m_sheet;
    bool m_open = false;
    TSheetModel *m_model;
    TKXQuery *m_example;
};
