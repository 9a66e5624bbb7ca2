#pragma once
// "报表属性设置": the four margins in millimetres and the paper; Cancel keeps the old paper.
#include "printing/ReportTemplateLogic.h"
#include "printing/SetPrintPaperFormUnit.h"

#include <QDialog>

class QPushButton;
class QSpinBox;

class TMarginForm : public QDialog {
    Q_OBJECT
public:
    explicit TMarginForm(const TReportTemplate &report, QWidget *parent = nullptr);
    QSpinBox *Spins[4]; // left, top, right, bottom
    QPushButton *button_paper;
    // The template with the chosen margins and paper (the lines unchanged).
    const TReportTemplate &Result();
    // "设置自定义纸张大小" and "设置标准纸张大小".
    void PaperClick(TSetPrintPaperForm::TMode mode);

private:
    TReportTemplate m_report;
};
