#pragma once
#include "maintenance/MaintenanceDialogUnit.h"

class QLabel;
class QProgressBar;
class QPushButton;

// "数据修复管理窗口": a safety copy of the database folder, then every table verified and the
// damaged database rebuilt; what could not be repaired is listed in "信息显示窗口".
class TDataRebuildForm : public TMaintenanceDialog {
    Q_OBJECT
public:
    explicit TDataRebuildForm(QWidget *parent = nullptr);
    QLabel *Label_Notice = nullptr;
    QLabel *Label_Progress = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *button_repair = nullptr;
    QPushButton *button_close = nullptr;

    void button_repairClick();

private:
    void repair();
};
