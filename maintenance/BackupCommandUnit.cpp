/*
 * Runs the backup and restore commands: each takes the maintenance job lock, asks where to write
 * or what to read, runs BackupLogic inside a progress scope and reports. A backup checks its
 * folder in three steps (stored location, CheckBackupFolder, FolderRefusal) before writing, then
 * offers to copy the attachment folder under the same stamp. A restore drops the engine connection
 * before choosing a file and reconnects on every path except a successful restore.
 */
#include "maintenance/BackupCommandUnit.h"

#include "controls/ProgressScopeUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "data/UiSeam.h"
#include "maintenance/BackupLogic.h"
#include "maintenance/MaintenanceJobLogic.h"

#include <QDir>

#include <optional>

namespace BackupCommands {

namespace {
// Shown after a failed attachment copy, joined to the success line of the database backup.
const QString kManualCopy =
    QStringLiteral("电子文档需要手工备份,如果要备份电子文档请将软件安装目录下的DataFile目录下的文件复制到其他地方保存起来");

// Shows why the job may not start; false when it may.
bool refused(const TMaintenanceJob &job)
{
    if (job.Acquired())
        return false;
    ShowInfo(job.Refusal());
    return true;
}
} // namespace

bool RunBackup(TBackupStart start)
{
    std::optional<TMaintenanceJob> job;
    // A deletion already holds the lock, so BeforeDeletion takes none; otherwise the job lives in
    // the optional until the function returns and keeps the lock for the whole run.
    if (start != TBackupStart::BeforeDeletion && refused(job.emplace(MaintenanceJob::Backup)))
        return false;
    const bool offer = start == TBackupStart::StartupOffer;
    QString location = GetBackupFolder(SettingName::BackupFolder, !offer);
    if (location.isEmpty()) {
        ShowInfo(QStringLiteral("没有指定保存备份文件的位置,不能备份数据"));
        return false;
    }
    // A stored location equal to the data folder would be refused by FolderRefusal, so it is moved
    // to the program folder, e.g. DataPath "/app/data" stored as the location becomes "/app/".
    if (QDir::cleanPath(location) == QDir::cleanPath(DataPath))
        location = AppPath + u'/';
    const QString folder = CheckBackupFolder(SettingName::BackupFolder, location, offer);
    if (folder.isEmpty())
        return false;
    const QString refusal = BackupLogic::FolderRefusal(folder);
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return false;
    }
    // One stamp serves both names, so the database backup and its attachment copy carry the same
    // minute.
    const QString stamp = BackupLogic::Stamp(QDateTime::currentDateTime());
    const QString fileName = BackupLogic::BackupFileName(folder, CompanyName, stamp);
    BackupLogic::TBackupOutcome outcome;
    {
        // The braces end the progress scope before any message below is shown.
        TProgressScope progress(QStringLiteral("正在备份数据....."), true);
        outcome = BackupLogic::BackupDatabase(fileName, BackupLogic::VolumeSize(), progress);
    }
    if (!outcome.ok) {
        // An empty error means the backup component showed its own, so only the closing failure
        // line appears.
        if (!outcome.error.isEmpty())
            ShowError(outcome.error);
        ShowInfo(QStringLiteral("数据备份失败"));
        return false;
    }
    QString message = QStringLiteral("数据库成功备份到：") + fileName;
    const QString attachments = QDir(AppPath).filePath(QStringLiteral("DataFile"));
    if (DirectoryExists(attachments) && AskYesNo(QStringLiteral("是否备份电子文件"))) {
        bool copied = false;
        {
            TProgressScope progress(QStringLiteral("正在备份数据....."));
            copied = CopyFiles(attachments, BackupLogic::AttachmentCopyName(folder, CompanyName, stamp, offer));
        }
        if (!copied) {
            // The database went; the files wait for a hand: a notice, not a success.
            ShowInfo(message + QStringLiteral("\r\n") + (offer ? QStringLiteral("zuze单机版") : QStringLiteral("zuze"))
                     + kManualCopy);
            return true;
        }
    }
    ShowDone(message);
    return true;
}

bool RunRestore()
{
    // The job is held until the function returns, across the file choice and the restore.
    const TMaintenanceJob job(MaintenanceJob::Restore);
    if (refused(job))
        return false;
    // RestoreDatabase needs no connection open on the database.
    Engine::Disconnect();
    const QString fileName = Ui().chooseOpenFile(QStringLiteral("选择备份文件"), BackupLogic::BackupFolderToRestoreFrom(),
                                                 QStringLiteral("备份文件|*备份文件|所有文件|*"));
    bool restored = false;
    QString error;
    // A cancelled file window or a "no" skips to the reconnect below.
    if (!fileName.isEmpty()
        && AskYesNo(QStringLiteral("如果进行恢复操作，备份文件以后进行的数据库操作的数据会丢失，\r\n是否用文件：\"") + fileName
                    + QStringLiteral("\" 恢复数据库"))) {
        {
            TProgressScope progress(QStringLiteral("正在恢复数据....."), true);
            restored = BackupLogic::RestoreDatabase(fileName, progress, &error);
        }
        if (restored) {
            ShowDone(QStringLiteral("备份的数据库文件已成功恢复,请关闭软件再打开软件\r\n"
                                    "zuze电子文档需要手工恢复,如果要恢复档案电子文档请将备份的档案电子文档复制到软件安装目录下的DataFile目录里"));
            // No user of the restored database matches this session any more.
            UserName = UserID = QStringLiteral("XWBVosqlt.Ydzqp");
            IsSystemUser = false;
            return true;
        }
        if (!error.isEmpty())
            ShowError(error);
        ShowInfo(QStringLiteral("备份的数据库文件恢复失败"));
    }
    // Reached on every path that did not restore, so the session goes on with the old database;
    // after a restore the connection stays down until the restart.
    Engine::Connect(DataPath);
    return false;
}

} // namespace BackupCommands
