#pragma once
// The paper of a template: "自定义纸张大小设置窗口" (width and height in millimetres) or, for the
// standard sizes, "标准纸张大小设置窗口": a printer of the system, one of the paper sizes it offers
// and the orientation (the templates' standard sizes when there is no printer).
#include "printing/ReportTemplateLogic.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

class TSetPrintPaperForm : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Custom, Standard };
    TSetPrintPaperForm(TMode mode, const TReportTemplate &report, QWidget *parent = nullptr);
    QSpinBox *SpinWidth = nullptr;  // millimetres
    QSpinBox *SpinHeight = nullptr;
    QComboBox *ComboPrinter = nullptr;
    QComboBox *ComboPaper = nullptr;
    QComboBox *ComboOrientation = nullptr;
    // Sets the chosen paper on report.
    void ApplyTo(TReportTemplate &report) const;

private:
    // The chosen printer's papers, the template's own selected when the printer offers it.
    void fillPapers(int code, int width, int length);
    TMode m_mode;
    QList<TStandardPaper> m_papers;
};
