#pragma once
// "数据删除选择窗口": deletes the returned lendings of a year, the archives of one category that
// meet a condition, or everything; a backup is offered before each deletion.
#include "maintenance/MaintenanceDialogUnit.h"

#include <QPointer>
#include <functional>

class TProgress;

class QButtonGroup;
class QGroupBox;
class QPushButton;
class TYearForm;

class TDeleteDataForm : public TMaintenanceDialog {
    Q_OBJECT
public:
    explicit TDeleteDataForm(QWidget *parent = nullptr);

    QGroupBox *RadioGroup1;
    QButtonGroup *RadioGroup1Items; // ids 0, 1, 2 in the order of the options
    QPushButton *Button_ok;         // "确定"
    QPushButton *Button_Close;      // "关闭"

    void Button_okClick();

private:
    void deleteLendings();
    void deleteArchives();
    void deleteEverything();
    // False when the person wanted a backup and it was not made: nothing is deleted then.
    bool offerBackup();
    // Runs a deletion under the progress window and tells how it went.
    void run(const std::function<bool(TProgress &)> &deletion);

    QPointer<TYearForm> m_yearForm; // asked again with the last year typed
};
