/*
 * Runs each job under the maintenance job lock and keeps the window open, naming the job, until
 * the job's work returns.
 */
#include "maintenance/MaintenanceDialogUnit.h"

#include "data/KXFun.h"
#include "maintenance/MaintenanceJobLogic.h"

#include <QScopeGuard>

void TMaintenanceDialog::reject()
{
    if (!m_running.isEmpty()) {
        ShowInfo(TMaintenanceJob::RefusalFor(m_running));
        return;
    }
    QDialog::reject();
}

void TMaintenanceDialog::RunJob(const QString &name, const std::function<void()> &work)
{
    const TMaintenanceJob job(name);
    if (!job.Acquired()) {
        ShowInfo(job.Refusal());
        return;
    }
    m_running = name;
    // Cleared however work returns, so reject lets the window close again afterwards.
    const QScopeGuard done([this] { m_running.clear(); });
    work();
}
