#pragma once
// "EXCEL导入字段设置窗口": sheet columns paired with a category's fields, stored for the category
// on 确定. Below the pairs the first rows show as they will be stored, with the count of rows
// that cannot be, so that the mapping is put right before anything is written.
#include "excel/ExcelImportLogic.h"
#include "excel/ImportMappingLogic.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TKXComboBox;
class TKXListBox;

class TSelectExcelFieldForm : public QDialog {
    Q_OBJECT
public:
    TSelectExcelFieldForm(const TImportMapping &mapping, const TFieldDefinitions &definitions, const TSheet &sheet,
                          const TImportTarget &target, QWidget *parent = nullptr);

    QLabel *Label1;            // over the sheet columns
    QLabel *Label2;            // over the fields
    QLabel *Label_Note;        // a hint on what a column may hold (hidden unless given)
    TKXComboBox *KXComboBox1;  // the sheet's column names
    TKXComboBox *KXComboBox2;  // the fields' titles
    TKXListBox *KXListBox1;    // mapped sheet columns
    TKXListBox *KXListBox2;    // mapped fields, beside their columns
    QPushButton *Button_Right1; // "增加导入字段"
    QPushButton *SpeedButton1;  // "删除导入字段"
    QPushButton *Button_ok;     // "确定"
    QPushButton *Button_Close;  // "关闭"
    QLabel *Label_Preview;      // rows and rows with errors
    QTableWidget *Grid_Preview; // the first rows as stored
    QListWidget *List_Errors;   // why rows cannot be stored

    QList<TImportPair> Pairs() const { return m_pairs; }

    void Button_Right1Click();
    void SpeedButton1Click();
    void Button_okClick();
    void Button_CloseClick();

private:
    void showPairs();
    void showPreview();
    void selectPair(int row);

    TImportMapping m_mapping;
    QList<TImportField> m_fields;
    const TSheet &m_sheet;
    TImportTarget m_target;
    QList<TImportPair> m_pairs;
};
