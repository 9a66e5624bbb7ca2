#pragma once
// One maintenance job (backup, restore, repair, deletion, a backup's check) at a time: in this
// program, whose progress window lets the menu work on, and between the program and the command
// line. The lock is a file beside the database folder that names the job holding it; the system
// lets it go when the holder ends, however it ends.
#include <QString>

#include <functional>

namespace MaintenanceJob {
inline const QString Backup = QStringLiteral("数据备份");
inline const QString Restore = QStringLiteral("数据恢复");
inline const QString Repair = QStringLiteral("数据修复");
inline const QString Deletion = QStringLiteral("过时数据删除");
inline const QString CleanUp = QStringLiteral("清理中断的维护操作留下的文件");
inline const QString CommandBackup = QStringLiteral("命令行的数据备份");
inline const QString CommandRestore = QStringLiteral("命令行的数据恢复");
inline const QString CommandVerify = QStringLiteral("命令行的备份文件检查");
} // namespace MaintenanceJob

class TMaintenanceJob {
public:
    // Takes the lock for the job named name, unless another job holds it.
    explicit TMaintenanceJob(const QString &name);
    ~TMaintenanceJob();
    TMaintenanceJob(const TMaintenanceJob &) = delete;
    TMaintenanceJob &operator=(const TMaintenanceJob &) = delete;

    bool Acquired() const { return m_fd >= 0; }
    // Why the job may not start: which job runs, or why the lock could not be had.
    QString Refusal() const { return m_refusal; }

    // The job running now, in this program or another; empty when none.
    static QString Running();
    // The job this program runs now; empty when none.
    static QString RunningHere();
    // "正在进行" + the job + ",请等它完成后再操作"
    static QString RefusalFor(const QString &running);

    // What else in this program lets go of the database while a job of this program runs (the
    // indexer of document text): begin runs when a job has its lock, before the job's work, and
    // returns when the database is the job's; end runs when the job ends. Empty functions: none.
    static void SetQuietHooks(std::function<void()> begin, std::function<void()> end);

private:
    int m_fd = -1;
    QString m_refusal;
};
