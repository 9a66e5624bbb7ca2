#pragma once
// Backup and restore of the database folder, as the menu commands, the start-up offer, the
// deletion windows and the command line run them: names of backup files, the pack and consistent
// capture before a backup, and the restore that changes nothing until the restored database has
// passed its check.
#include "data/ProgressUnit.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace BackupLogic {

// The time part of backup names: "yyyy-mm-dd hh.mm".
QString Stamp(const QDateTime &time);
// folder + organisation + "zuze单机版" + stamp + "备份文件"; folder ends in a separator.
QString BackupFileName(const QString &folder, const QString &company, const QString &stamp);
// Where the attachment folder is copied: the start-up offer's name has no "单机版".
QString AttachmentCopyName(const QString &folder, const QString &company, const QString &stamp, bool startupOffer);

// The message that refuses a backup folder inside the database folder (on Linux nothing stops a
// backup from reading itself); empty when the folder may take backups.
QString FolderRefusal(const QString &folder);

// Where the program writes its backups (the stored backup folder; beside the data folder when
// that is the one stored), when it exists; else the home folder. The restore's file window
// opens there.
QString BackupFolderToRestoreFrom();

// The volume size the user set ("KXBArchivesVolume", in MB, beside the backup folder); 0 for one file.
qint64 VolumeSize();

struct TBackupOutcome {
    bool ok = false;
    QString error;      // an engine message to show; empty when the backup component showed its own
    QString packError;  // why the pack did not run (the database in use elsewhere); the backup went on
    QString checkError; // with the check: what is wrong with the database that went into the backup
};
// Packs the database when it has space to give back and writes the database folder into
// fileName, the database read as one moment of it, after clearing the folder of what killed runs
// left. The caller holds the maintenance job lock. A failed or stopped run leaves no file under
// that name. A pack the engine refuses (another program reading the database) does not stop the
// backup: the reading needs no exclusive use. With check, the backup is known sound when it is
// written: the database passes the engine's integrity check as it is read, and every packed
// chunk is unpacked and compared with its bytes as it is written.
TBackupOutcome BackupDatabase(const QString &fileName, qint64 volumeSize, TProgress &progress, bool check = false);

// Unpacks the whole backup into a scratch folder beside it, holds it against its check and
// checks the database it holds. unchecked receives, for a backup without the check, what could
// not be checked.
bool VerifyBackup(const QString &fileName, TProgress &progress, QString *error, QString *unchecked = nullptr);

// Unpacks into a staging folder in the database folder and checks the backup and the database
// there (a database of a newer program is refused); only then are the files put in place, all
// together, the database last. No connection may be open on the database. A failed or stopped
// restore leaves the live data as it was. The caller holds the maintenance job lock.
bool RestoreDatabase(const QString &fileName, TProgress &progress, QString *error, QString *unchecked = nullptr);

// Deletes all but the newest keep backups of this organisation in folder (with their volumes);
// returns the names deleted.
QStringList PruneBackups(const QString &folder, const QString &company, int keep);

} // namespace BackupLogic
