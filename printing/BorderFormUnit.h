#pragma once
// "边框线": which of the four borders the selected cells get, each with its width.
#include "printing/ReportTemplateLogic.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

class TBorderForm : public QDialog {
    Q_OBJECT
public:
    explicit TBorderForm(const TReportCell &current, QWidget *parent = nullptr);
    QCheckBox *Checks[4];  // "左边线", "上边线", "右边线", "下边线"
    QSpinBox *Widths[4];
    QPushButton *button_all;  // "添加全部"
    QPushButton *button_none; // "取消全部"
    TCellBorder Border(int side) const;
};
