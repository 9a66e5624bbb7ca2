#pragma once
// Puts the files of a restore in place all together or not at all. The staging folder holds the
// unpacked files in new/; before anything moves, the names to swap are listed in it, and every
// live file a restored one replaces is moved into old/. The database goes last, in one rename:
// once it is in, the restore is done; until then, a failure, or the next start after a kill,
// moves every file back.
#include <QString>

namespace RestoreSwap {

// Where the unpacked files wait.
QString NewFolder(const QString &staging);

// Moves every file of NewFolder(staging) into dataPath, the database last. On failure the live
// files are as they were (unless even that failed: then Pending says so, and the staging folder
// must stay for the next start).
bool SwapIn(const QString &staging, const QString &dataPath, QString *error);

// Finishes a swap that ended half-way: undone when the database did not go in, else only
// forgotten. True when the staging folder may be removed.
bool Recover(const QString &staging, const QString &dataPath, QString *error = nullptr);

// A swap was begun in staging and is neither done nor undone.
bool Pending(const QString &staging);

} // namespace RestoreSwap
