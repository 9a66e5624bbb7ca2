#pragma once
// What maintenance work leaves behind when it is killed, and its removal by the next run or
// start. Only names of the forms the program itself makes are touched; the caller holds the
// maintenance job lock, so that no running work loses its files.
#include <QString>

namespace Leftovers {

// Scratch folders (a six-character random tail follows each prefix).
inline const QString kSnapshotPrefix = QStringLiteral(".kxsnapshot-"); // the database copied for a backup by earlier versions
inline const QString kVerifyPrefix = QStringLiteral(".kxverify-");     // a backup unpacked for its check
inline const QString kRestorePrefix = QStringLiteral(".kxrestore-");   // a restore's staging, in the database folder
inline const QString kRepairPrefix = QStringLiteral(".kxrepair-");     // a repair's safety copy on its way

// The database folder: staging folders of restores (a swap that ended half-way is undone first)
// and the files of a rebuild.
void RemoveInDataFolder(const QString &dataPath);
// A folder that takes backups or safety copies: scratch folders and unfinished backup files.
void RemoveInFolder(const QString &folder);
// At start-up: the database folder, the folder beside it and the folder the last backup went to.
void RemoveAll();

} // namespace Leftovers
