/*
 * Lets the user repair the database under the Repair maintenance job: repair first writes a safety
 * copy of the database folder to a chosen folder, and only then calls RepairTables with that copy.
 * TBarProgress feeds the repair's progress into the window's own bar. The outcome ends in one of
 * three ways: an error box, the list of unrepaired lines in TErrorMsgForm, or a done message when
 * there is neither error nor lines; an error and lines may both be shown.
 */
#include "maintenance/DataRebuildFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/ProgressUnit.h"
#include "data/SessionUnit.h"
#include "data/UiSeam.h"
#include "controls/ErrorMsgUnit.h"
#include "maintenance/MaintenanceJobLogic.h"
#include "maintenance/RepairLogic.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The window's own bar follows the tables.
class TBarProgress final : public TProgress {
public:
    explicit TBarProgress(QProgressBar *bar) : m_bar(bar) {}
    void SetCaption(const QString &) override {}
    void SetMaximum(qint64 maximum) override
    {
        // Each new maximum restarts the bar at zero, so every stage the repair reports fills it
        // afresh.
        m_bar->setMaximum(int(maximum));
        m_bar->setValue(0);
    }
    void SetPosition(qint64 position) override { m_bar->setValue(int(position)); }
    bool StopPressed() override
    {
        // Pumping events lets the bar repaint while the repair calls back; returning false means
        // the repair cannot be stopped from this window.
        QApplication::processEvents();
        return false;
    }

private:
    QProgressBar *m_bar;
};
} // namespace

TDataRebuildForm::TDataRebuildForm(QWidget *parent) : TMaintenanceDialog(parent)
{
    setObjectName(QStringLiteral("DataRebuildForm"));
    setWindowTitle(QStringLiteral("数据修复管理窗口"));
    Label_Notice = new QLabel(
        QStringLiteral("如果数据库文件损坏，可在此按修复按钮修复数据，如果数据库能正常备份，就说明数据库文件是好的，"
                       "就不要使用数据修复功能，以免修复过程发生错误后，影响系统使用！修复前请先将软件安装目录下的data"
                       "文件夹复制到其他地方备份下,如果修复失败用备份的data文件做手工修复!!!"),
        this);
    Label_Notice->setObjectName(QStringLiteral("Label_Notice"));
    Label_Notice->setWordWrap(true);
    Label_Progress = new QLabel(QStringLiteral("修复进度:"), this);
    Label_Progress->setObjectName(QStringLiteral("Label_Progress"));
    // The notice is swapped for the progress label and bar once the repair starts.
    Label_Progress->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    auto *buttons = new TButtonRow(this);
    button_repair = buttons->Add("button_repair", QStringLiteral("修复"), [this] { button_repairClick(); });
    button_close = buttons->Add("button_close", QStringLiteral("关闭"), [this] { reject(); });

    auto *bar = new QHBoxLayout;
    bar->addWidget(Label_Progress);
    bar->addWidget(ProgressBar1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label_Notice);
    layout->addLayout(bar);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(460, 200);
}

// The repair runs inside RunJob under MaintenanceJob::Repair.
void TDataRebuildForm::button_repairClick() { RunJob(MaintenanceJob::Repair, [this] { repair(); }); }

void TDataRebuildForm::repair()
{
    ShowInfo(QStringLiteral("修复前需要备份一下数据库文件,请选择保存备份文件的位置"));
    // An empty folder (the choice cancelled) ends the command before any copy is made.
    const QString folder = Ui().chooseFolder(QStringLiteral("选择要保存的目录"), QString());
    if (folder.isEmpty())
        return;
    const QString copy = RepairLogic::SafetyCopyName(folder, QDateTime::currentDateTime());
    // Without the data folder the command ends silently, after the folder was chosen.
    if (!DirectoryExists(DataPath))
        return;
    // No table is touched unless the safety copy succeeds; the copy's name is then handed to
    // RepairTables.
    if (!RepairLogic::SafetyCopy(copy)) {
        ShowInfo(QStringLiteral("数据库文件备份失败"));
        return;
    }
    ShowDone(QStringLiteral("数据库文件成功备份到：") + copy);

    Label_Notice->hide();
    Label_Progress->show();
    ProgressBar1->show();
    // The wait cursor covers only the repair and is restored before any message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TBarProgress progress(ProgressBar1);
    const RepairLogic::TRepairOutcome outcome = RepairLogic::RepairTables(copy, progress);
    QApplication::restoreOverrideCursor();
    if (!outcome.error.isEmpty())
        ShowError(outcome.error);
    if (!outcome.lines.isEmpty()) {
        TErrorMsgForm messages(outcome.lines, QStringLiteral("数据修复信息.txt"), this);
        messages.raise();
        ExecModal(&messages);
    } else if (outcome.error.isEmpty()) {
        ShowDone(QStringLiteral("数据库文件修复完成"));
    }
    update();
}
