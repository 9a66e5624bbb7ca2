#pragma once
// What the main window offers when it is first shown: a backup and the overdue-lending reminder.
#include <QString>

namespace StartupOffers {

// To a user with the backup right, unless switched off or right after first-run setup.
bool ShouldOfferBackup(bool hasBackupRight);
// Lendings still out whose due date has passed (today is WorkDate).
int OverdueCount();
// The condition the lending query opens with to show those lendings.
QString OverdueFilter();
// The question asked when there are overdue lendings.
QString ReminderQuestion(int count);
// With the reminder on, no maintenance window open and the browse right, the overdue count;
// 0 when no reminder is due.
int ReminderCount(bool maintenanceOpen, bool hasLendingBrowseRight);

} // namespace StartupOffers
