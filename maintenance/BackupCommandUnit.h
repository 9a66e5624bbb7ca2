#pragma once
// The commands "数据备份管理" and "数据恢复管理" and the backup offered when the main window is
// first shown: their questions, the progress window and their messages. The main window checks
// the rights and the open windows first; each command takes the maintenance job lock and is
// refused, with a message naming it, while another job runs.

namespace BackupCommands {

// BeforeDeletion: offered by a deletion, which holds the lock for both.
enum class TBackupStart { Menu, StartupOffer, BeforeDeletion };

// True when the backup was written and checked.
bool RunBackup(TBackupStart start);
// True when a backup was restored: the session no longer matches any user until the restart.
bool RunRestore();

} // namespace BackupCommands
