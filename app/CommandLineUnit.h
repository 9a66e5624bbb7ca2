#pragma once
// Backup, check and restore without windows, for a scheduled backup:
//   kxarchive backup DIR [--keep N]    writes a backup into DIR, checks it, keeps the newest N
//   kxarchive verify FILE              reads a whole backup and checks the database in it
//   kxarchive restore FILE             restores a backup into the database folder
//   kxarchive migrate …                moves the archive to a server database and back
//                                      (MigrateCommandUnit)
// Messages go to the standard streams; the exit code is 0 only when the work was done.
#include <QStringList>

// True when the arguments name one of the commands above (the windows are not started then).
bool IsCommandLine(int argc, char *argv[]);
int RunCommandLine(const QStringList &arguments);
