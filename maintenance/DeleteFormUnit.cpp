/*
 * The deletion choice window. "确定" first refuses while another maintenance job runs, then
 * dispatches on the checked option's id. Each option gathers its own input: a year, the archive
 * selection window, or a yes/no question. It then hands a deletion function to run. run refuses
 * while other users are connected, then, inside the Deletion job, offers a backup, runs the
 * deletion under a progress window and reports success or error.
 */
#include "maintenance/DeleteFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "maintenance/BackupCommandUnit.h"
#include "maintenance/DeleteArchivesFormUnit.h"
#include "maintenance/DeleteDataLogic.h"
#include "maintenance/MaintenanceJobLogic.h"
#include "maintenance/YearFormUnit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TDeleteDataForm::TDeleteDataForm(QWidget *parent) : TMaintenanceDialog(parent)
{
    setObjectName(QStringLiteral("DeleteDataForm"));
    setWindowTitle(QStringLiteral("数据删除选择窗口"));
    RadioGroup1 = new QGroupBox(QStringLiteral("删除选项"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1Items = new QButtonGroup(this);
    auto *options = new QVBoxLayout(RadioGroup1);
    const QString captions[] = {QStringLiteral("删除指定年份的档案借阅纪录和档案归还纪录"),
                                QStringLiteral("删除指定条件的档案纪录"), QStringLiteral("删除全部档案资料")};
    // The button ids 0, 1 and 2 are the cases of the switch in Button_okClick, so the order of
    // captions decides which deletion each option starts.
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(captions[i], RadioGroup1);
        options->addWidget(option);
        RadioGroup1Items->addButton(option, i);
    }
    auto *buttons = new TButtonRow(this);
    Button_ok = buttons->Add("Button_ok", QStringLiteral("确定"), [this] { Button_okClick(); });
    Button_Close = buttons->Add("Button_Close", QStringLiteral("关闭"), [this] { reject(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(buttons);
    setFixedWidth(380);
}

void TDeleteDataForm::Button_okClick()
{
    // Before any question; the deletion itself takes the lock.
    if (const QString running = TMaintenanceJob::Running(); !running.isEmpty()) {
        ShowInfo(TMaintenanceJob::RefusalFor(running));
        return;
    }
    // checkedId is -1 while no option is checked, which lands in default.
    switch (RadioGroup1Items->checkedId()) {
    case 0:
        deleteLendings();
        break;
    case 1:
        deleteArchives();
        break;
    case 2:
        deleteEverything();
        break;
    default:
        ShowInfo(QStringLiteral("必须选择删除选项"));
    }
}

void TDeleteDataForm::deleteLendings()
{
    // The QPointer is null before the first use and after the form is destroyed, so a fresh form
    // is made only then.
    if (!m_yearForm)
        m_yearForm = new TYearForm(this);
    if (ExecModal(m_yearForm) != QDialog::Accepted)
        return;
    // Shown only after the year is accepted, just before the deletion starts.
    ShowInfo(QStringLiteral("如果借出的档案未归还，该档案借阅纪录就不能删除"));
    const int year = m_yearForm->Year();
    run([year](TProgress &progress) { return DeleteData::DeleteReturnedLendings(year, progress); });
}

void TDeleteDataForm::deleteArchives()
{
    TDeleteArchivesForm form(this);
    if (ExecModal(&form) != QDialog::Accepted)
        return;
    const QString condition = form.DeleteCondition();
    run([&condition](TProgress &progress) { return DeleteData::DeleteArchivesWhere(condition, progress); });
}

void TDeleteDataForm::deleteEverything()
{
    if (AskYesNo(QStringLiteral("删除全部档案资料(包括档案电子文档资料、档案借阅资料)")))
        run(&DeleteData::DeleteEverything);
}

bool TDeleteDataForm::offerBackup()
{
    // True without asking when the engine has no file maintenance, or when the person declines the
    // backup; otherwise the backup's own result decides, so a failed backup stops the deletion.
    return !Engine::HasFileMaintenance() || !AskYesNo(QStringLiteral("删除数据前是否先备份数据"))
           || BackupCommands::RunBackup(BackupCommands::TBackupStart::BeforeDeletion);
}

void TDeleteDataForm::run(const std::function<bool(TProgress &)> &deletion)
{
    // Checked before the job and the backup question: a refusal here asks nothing and deletes
    // nothing.
    if (const QString refusal = DeleteData::AloneRefusal(); !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    RunJob(MaintenanceJob::Deletion, [this, &deletion] {
        if (!offerBackup())
            return;
        bool deleted = false;
        {
            // The inner scope ends the progress before the done or error message is shown.
            TProgressScope progress(QStringLiteral("正在删除数据....."), false, crDelete);
            deleted = deletion(progress);
        }
        if (deleted)
            ShowDone(QStringLiteral("数据成功删除"));
        else
            ShowError(QStringLiteral("数据删除过程发生错误"));
    });
}
