#include "maintenance/LeftoversLogic.h"

#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "maintenance/RestoreSwapLogic.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace Leftovers {

namespace {

QRegularExpression scratchName(const QString &prefix)
{
    return QRegularExpression(u'^' + QRegularExpression::escape(prefix) + QStringLiteral("[A-Za-z0-9]{6}$"));
}

// The names of backup files being written: the backup and its volumes, also as an older writer
// named them, each with ".partial".
const QRegularExpression &unfinishedBackup()
{
    static const QRegularExpression name(
        QStringLiteral("^.+zuze单机版\\d{4}-\\d{2}-\\d{2} \\d{2}\\.(\\d{2}备份文件(\\.\\d{3})?|\\d{3})\\.partial$"));
    return name;
}

void removeFolders(const QDir &dir, const QString &prefix)
{
    const QRegularExpression own = scratchName(prefix);
    for (const QString &name : dir.entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (own.match(name).hasMatch())
            QDir(dir.filePath(name)).removeRecursively();
}

} // namespace

void RemoveInDataFolder(const QString &dataPath)
{
    const QDir data(dataPath);
    if (dataPath.isEmpty() || !data.exists())
        return;
    const QRegularExpression staging = scratchName(kRestorePrefix);
    for (const QString &name :
         data.entryList({kRestorePrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // A staging folder whose swap cannot be undone now keeps the files it would bring back.
        if (staging.match(name).hasMatch() && RestoreSwap::Recover(data.filePath(name), dataPath))
            QDir(data.filePath(name)).removeRecursively();
    }
    for (const QString &file : Engine::RebuildScratchFiles(Engine::DatabaseFile(dataPath)))
        QFile::remove(file);
}

void RemoveInFolder(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    for (const QString &prefix : {kSnapshotPrefix, kVerifyPrefix, kRepairPrefix})
        removeFolders(dir, prefix);
    for (const QString &name : dir.entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden))
        if (unfinishedBackup().match(name).hasMatch())
            QFile::remove(dir.filePath(name));
}

void RemoveAll()
{
    RemoveInDataFolder(DataPath);
    // Backups asked for in the database folder go beside it.
    RemoveInFolder(AppPath);
    RemoveInFolder(ReadSetting(SettingName::BackupFolder));
}

} // namespace Leftovers
