// A backup file chosen for a restore or a check, perhaps damaged, perhaps made to harm: checked
// as "数据恢复管理" and the command line check it (unpacked into a scratch folder, its database
// checked by the engine), then restored by the backup component into a folder of its own twice
// (the second time over what the first wrote). Nothing may be written outside the target folder,
// and a small file never takes long.
#include "FuzzSupport.h"

#include "data/ProgressUnit.h"
#include "maintenance/BackupLogic.h"
#include "maintenance/KXbackupUnit.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Init(argc, argv);
    return 0;
}

namespace {

// Every file below folder, relative to it.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = Fuzz::WriteInput(QStringLiteral("backup/input.bak"), data, size);
    // The same bytes lie beside it as its first volume: a backup that goes on in a volume is
    // followed into one, which may in turn name any volume.
    Fuzz::WriteInput(QStringLiteral("backup/input.bak.001"), data, size);
    const QStringList before = FilesBelow(Fuzz::ScratchPath(QStringLiteral("backup")));
    QString error;
    BackupLogic::VerifyBackup(file, NoProgress(), &error);
    Fuzz::Check(FilesBelow(Fuzz::ScratchPath(QStringLiteral("backup"))) == before, "a check leaves nothing behind");

    // Restored whole into an empty folder, then again over what the first run wrote.
    QTemporaryDir target(Fuzz::ScratchPath(QStringLiteral("restore-XXXXXX")));
    for (const TRestoreMode mode : {rmAll, rmNewer}) {
        TKXBackupFile backup;
        backup.RestoreMode = mode;
        backup.OnNeedDisk = [](int) { return false; };
        backup.OnError = [](int, const QString &) {};
        const bool restored = backup.Restore(file, target.path(), NoProgress());
        for (const QString &name : FilesBelow(target.path())) {
            Fuzz::Check(!name.contains(u'/'), "restored files land in the target folder itself");
            Fuzz::Check(restored || !name.endsWith(QStringLiteral(".partial")), "a failed restore leaves no part");
        }
    }
    return 0;
}
