#pragma once
// "打印报表选择窗口": the templates of one list; print, preview, add, change and delete them.
#include "printing/PrintTablesLogic.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QVBoxLayout;
class TReportRunTime;

class TSelectPrintTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectPrintTableForm(const TPrintRequest &request, QWidget *owner = nullptr);

    QGroupBox *RadioGroup;
    QPushButton *Button_Print;
    QPushButton *Button_Pre;
    QPushButton *button_Add;
    QPushButton *button_Edit;
    QPushButton *Button_Delete;
    QPushButton *Button_Excel;
    QPushButton *Button_Close;
    QCheckBox *CheckBox1;

    // The titles offered, in order.
    QStringList Titles() const;
    void SetItemIndex(int index);

    void Button_PrintClick();
    void Button_PreClick();
    void button_AddClick();
    void button_EditClick();
    void Button_DeleteClick();
    // "导到Excel": the list's rows into a workbook (offered when the list has an export).
    void Button_ExcelClick();
    void CheckBox1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class TAction { Print, Preview, Change, Delete };
    void loadTemplates();
    // The chosen template, after the messages of an empty list or no choice.
    std::optional<TPrintTemplateRow> chosen(TAction action);
    // Loads the chosen template into the runtime with the list's rows; false after its message.
    bool prepare(TReportRunTime &runtime, const TPrintTemplateRow &row);
    void printOrPreview(TAction action);
    void openDesigner(const std::optional<TPrintTemplateRow> &row);

    TPrintRequest m_request;
    QList<TPrintTemplateRow> m_rows;
    QButtonGroup *m_group;
    QVBoxLayout *m_options;
};
