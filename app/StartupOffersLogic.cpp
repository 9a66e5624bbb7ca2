/*
 * Decides the main window's start-up offers from settings, rights and the work date: whether to
 * offer a backup, and how many lendings are overdue. ReminderCount refreshes WorkDate before
 * OverdueCount, which builds its query from OverdueFilter, so the count and any later list
 * filtered with OverdueFilter use the same date.
 */
#include "app/StartupOffersLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"

namespace StartupOffers {

bool ShouldOfferBackup(bool hasBackupRight)
{
    return Engine::HasFileMaintenance() && hasBackupRight && !IsSettingYes(SettingName::NoAutoBackup) && !FirstRun;
}

QString OverdueFilter()
{
    return QStringLiteral("(A.RETURN_DATE IS NULL) AND (A.RETURN_LIMIT_DATE < %1)").arg(Engine::SqlDate(WorkDate));
}

int OverdueCount()
{
    // The join counts only lendings whose archive still has a row in the master table.
    return int(GetSQLNumber(kDatabaseName,
                            QStringLiteral("SELECT COUNT(A.ARCHIVE_RECORD_ID) FROM KX_ARCHIVE_LEND_TABLE "
                                           "A,KX_ARCHIVE_MASTER_TABLE B WHERE (A.ARCHIVE_RECORD_ID = "
                                           "B.ARCHIVE_RECORD_ID) AND ")
                                + OverdueFilter()));
}

QString ReminderQuestion(int count)
{
    return QStringLiteral("今天日期：") + ChineseDate(Engine::ParseDate(WorkDate)) + QStringLiteral("\r\n")
           + QStringLiteral("有 ") + QString::number(count)
           + QStringLiteral(" 个借阅档案过借阅期限未归还,是否显示这些借阅档案资料");
}

int ReminderCount(bool maintenanceOpen, bool hasLendingBrowseRight)
{
    // The checks that need no query come first, so no database work happens when the reminder is
    // not due.
    if (maintenanceOpen || !IsSettingYes(SettingName::RemindOverdue) || !hasLendingBrowseRight)
        return 0;
    // The overdue test then compares against today's date rather than one read earlier.
    RefreshWorkDate();
    return OverdueCount();
}

} // namespace StartupOffers
