#pragma once
// The paper of a template: "自定义纸张大小设置窗口" (width and height in millimetres) or, for the
// standard sizes, "标准纸张大小设置窗口" (a size by name and the orientation).
#include <QDialog>

class QComboBox;
class QSpinBox;
struct TReportTemplate;

class TSetPrintPaperForm : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Custom, Standard };
    TSetPrintPaperForm(TMode mode, const TReportTemplate &report, QWidget *parent = nullptr);
    QSpinBox *SpinWidth = nullptr;  // millimetres
    QSpinBox *SpinHeight = nullptr;
    QComboBox *ComboPaper = nullptr;
    QComboBox *ComboOrientation = nullptr;
    // Sets the chosen paper on report.
    void ApplyTo(TReportTemplate &report) const;

private:
    TMode m_mode;
};
