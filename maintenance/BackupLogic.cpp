#include "maintenance/BackupLogic.h"

#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/OperationLogUnit.h"
#include "data/SessionUnit.h"
#include "data/SchemaUnit.h"
#include "data/SettingNamesUnit.h"
#include "maintenance/KXPackTableUnit.h"
#include "maintenance/KXbackupUnit.h"
#include "maintenance/LeftoversLogic.h"
#include "maintenance/RestoreSwapLogic.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace BackupLogic {

namespace {

// An entry written into a database file through a connection of its own. A database from
// before the log gets its log with the upgrade at its next opening, and goes without the entry.
void NoteIn(const QString &databaseFile, const QString &action, const QString &what)
{
    const QString connection = QStringLiteral("kx_file_log");
    if (Engine::OpenConnection(connection, databaseFile))
        OperationLog::Note(action, what, Engine::Connection(connection));
    Engine::RemoveConnection(connection);
}

// The names of the database's companion files (journals), which a restore never puts beside it.
QStringList companionNames()
{
    QStringList names;
    for (const QString &file : Engine::CompanionFiles(kDatabaseFileName))
        names << QFileInfo(file).fileName();
    return names;
}

// What a backup without the check leaves unchecked, for the person who asked.
QString uncheckedParts(const TKXBackupFile &backup)
{
    QString text = QStringLiteral("备份文件没有校验值(较早的程序或其它程序写的备份),这些部分不能检查：文件头、文件名、文件日期");
    const QMap<QString, int> chunks = backup.UncheckedChunks();
    for (auto it = chunks.begin(); it != chunks.end(); ++it)
        text += QStringLiteral("、") + it.key() + QStringLiteral("的") + QString::number(it.value())
                + QStringLiteral("个数据块");
    return text;
}

QString damagedDatabase(const QString &report)
{
    return QStringLiteral("备份文件里的数据库文件已损坏") + QStringLiteral("\r\n") + report;
}

// Unpacks fileName into folder, each file under the name the program opens it by (names are
// stored in lower case; liveFolder holds the names in use), and checks the database there: sound,
// and of a version this program reads. Returns the unpacked database file, or empty.
QString unpackAndCheck(const QString &fileName, const QString &folder, const QString &liveFolder,
                       TProgress &progress, QString *error, QString *unchecked)
{
    const QStringList liveNames = liveFolder.isEmpty() ? QStringList()
                                                       : QDir(liveFolder).entryList(QDir::Files | QDir::Hidden);
    const QStringList journals = companionNames();
    TKXBackupFile backup;
    backup.OnRestoreFile = [&](QString &target, const QDateTime &) {
        const QString plain = QFileInfo(target).fileName();
        if (journals.contains(plain, Qt::CaseInsensitive))
            return false;
        QString name = plain;
        if (plain.compare(kDatabaseFileName, Qt::CaseInsensitive) == 0) {
            name = kDatabaseFileName;
        } else {
            for (const QString &live : liveNames)
                if (live.compare(plain, Qt::CaseInsensitive) == 0)
                    name = live;
        }
        target = QDir(folder).filePath(name);
        return true;
    };
    if (!QDir().mkpath(folder) || !backup.Restore(fileName, folder, progress))
        return {};
    if (unchecked)
        *unchecked = backup.Checked() ? QString() : uncheckedParts(backup);
    const QString database = QDir(folder).filePath(kDatabaseFileName);
    if (!QFileInfo::exists(database)) {
        *error = QStringLiteral("备份文件里没有数据库文件");
        return {};
    }
    QString report;
    if (!Engine::VerifyFile(database, &report)) {
        *error = damagedDatabase(report);
        return {};
    }
    // Refused now, not at the next start, when the live database would already be gone.
    const int version = Engine::FileSchemaVersion(database);
    if (version > Schema::Version()) {
        *error = QStringLiteral("备份文件里的数据库的版本(") + QString::number(version) + QStringLiteral(")比本程序的版本(")
                 + QString::number(Schema::Version()) + QStringLiteral(")新,请使用新版本的程序");
        return {};
    }
    return database;
}

// The organisation's name as part of a file name: a separator typed into it must not lead the
// backup into another folder.
QString namePart(QString company)
{
    for (QChar c : {QChar(u'/'), QChar(u'\\'), QChar(0)})
        company.replace(c, u'_');
    return company;
}

} // namespace

QString Stamp(const QDateTime &time) { return time.toString(QStringLiteral("yyyy-MM-dd hh.mm")); }

QString BackupFileName(const QString &folder, const QString &company, const QString &stamp)
{
    return folder + namePart(company) + QStringLiteral("zuze单机版") + stamp + QStringLiteral("备份文件");
}

QString AttachmentCopyName(const QString &folder, const QString &company, const QString &stamp, bool startupOffer)
{
    return folder + namePart(company) + (startupOffer ? QStringLiteral("zuze") : QStringLiteral("zuze单机版")) + stamp
           + QStringLiteral("电子文档备份文件");
}

QString FolderRefusal(const QString &folder)
{
    if (DataPath.isEmpty() || !IsInsideFolder(folder, DataPath))
        return {};
    return QStringLiteral("指定保存数据备份文件的路径是:") + folder + QStringLiteral("\n\r")
           + QStringLiteral("此路径在数据库目录里,不能保存数据备份文件");
}

QString BackupFolderToRestoreFrom()
{
    QString folder = ReadSetting(SettingName::BackupFolder);
    if (!folder.isEmpty() && QDir::cleanPath(folder) == QDir::cleanPath(DataPath))
        folder = AppPath;
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

qint64 VolumeSize()
{
    auto store = OpenSettingsStore();
    if (!store)
        return 0;
    bool ok = false;
    const qint64 megabytes = store->value(SettingName::BackupVolume).toString().trimmed().toLongLong(&ok);
    return ok && megabytes > 0 ? megabytes * 1024 * 1024 : 0;
}

namespace {

// The database goes into the backup as one moment of it, never as a file being written.
void writeBackup(const QString &fileName, qint64 volumeSize, TProgress &progress, bool check, TBackupOutcome &outcome)
{
    const QString live = QDir(DataPath).absoluteFilePath(kDatabaseFileName);
    Engine::TFrozenDatabase frozen(live);
    QString error;
    if (!frozen.Freeze(&error)) {
        outcome.error = TKXBackupFile::ErrorText(TKXBackupFile::WriteBackupError) + QStringLiteral("\r\n") + error;
        return;
    }
    if (check)
        frozen.StartVerify();
    TKXBackupFile backup;
    backup.CompressionLevel = clFastest;
    backup.MaxSize = volumeSize;
    backup.VerifyChunks = check;
    backup.ReadFrom.insert(live.toLower(), &frozen);
    for (const QString &companion : Engine::CompanionFiles(live))
        backup.LeaveOut.insert(companion.toLower());
    outcome.ok = backup.Backup(DataPath, fileName, true, progress);
    if (check && !frozen.Verified(&error))
        outcome.checkError = damagedDatabase(error);
}

} // namespace

TBackupOutcome BackupDatabase(const QString &fileName, qint64 volumeSize, TProgress &progress, bool check)
{
    TBackupOutcome outcome;
    const QString folder = QFileInfo(fileName).absolutePath();
    outcome.error = FolderRefusal(folder);
    if (!outcome.error.isEmpty())
        return outcome;
    Leftovers::RemoveInFolder(folder);
    if (!TKXPackTable().PackAll(progress, &outcome.packError) && outcome.packError.isEmpty())
        outcome.packError = QStringLiteral("数据库操作错误");
    // The backup's own entry goes into it: written before the database is held; while another
    // program keeps it out then, it is written after the backup, into the live database alone.
    const QString entry = QStringLiteral("数据备份到 ") + QDir::toNativeSeparators(fileName);
    const bool noted = OperationLog::Note(QStringLiteral("备份"), entry);
    writeBackup(fileName, volumeSize, progress, check, outcome);
    if (!noted && outcome.ok)
        OperationLog::Note(QStringLiteral("备份"), entry);
    return outcome;
}

bool VerifyBackup(const QString &fileName, TProgress &progress, QString *error, QString *unchecked)
{
    QTemporaryDir scratch(QDir(QFileInfo(fileName).absolutePath()).filePath(Leftovers::kVerifyPrefix + QStringLiteral("XXXXXX")));
    if (!scratch.isValid()) {
        *error = QStringLiteral("不能建立临时目录:") + scratch.errorString();
        return false;
    }
    return !unpackAndCheck(fileName, scratch.path(), {}, progress, error, unchecked).isEmpty();
}

bool RestoreDatabase(const QString &fileName, TProgress &progress, QString *error, QString *unchecked)
{
    QDir data(DataPath);
    if (DataPath.isEmpty() || !data.exists()) {
        *error = QStringLiteral("数据库目录不存在:") + DataPath;
        return false;
    }
    Leftovers::RemoveInDataFolder(DataPath);
    QTemporaryDir staging(data.filePath(Leftovers::kRestorePrefix + QStringLiteral("XXXXXX")));
    if (!staging.isValid()) {
        *error = QStringLiteral("不能建立临时目录:") + staging.errorString();
        return false;
    }
    if (unpackAndCheck(fileName, RestoreSwap::NewFolder(staging.path()), DataPath, progress, error, unchecked).isEmpty())
        return false;
    if (RestoreSwap::SwapIn(staging.path(), DataPath, error)) {
        NoteIn(Engine::DatabaseFile(DataPath), QStringLiteral("恢复"),
               QStringLiteral("从备份文件恢复: ") + QDir::toNativeSeparators(fileName));
        return true;
    }
    // The files it would bring back wait there for the next start.
    staging.setAutoRemove(!RestoreSwap::Pending(staging.path()));
    return false;
}

QStringList PruneBackups(const QString &folder, const QString &company, int keep)
{
    const QString head = u'^' + QRegularExpression::escape(namePart(company) + QStringLiteral("zuze单机版"));
    const QRegularExpression backupName(head + QStringLiteral("(\\d{4}-\\d{2}-\\d{2} \\d{2})\\.\\d{2}备份文件$"));
    const QRegularExpression ownVolume(head + QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}\\.\\d{2}备份文件\\.\\d{3}$"));
    // Volumes an older writer named by the hour only.
    const QRegularExpression volumeName(head + QStringLiteral("(\\d{4}-\\d{2}-\\d{2} \\d{2})\\.\\d{3}$"));
    const QDir dir(folder);
    QStringList backups;
    QStringList volumes;
    QStringList ownVolumes;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (backupName.match(name).hasMatch())
            backups << name;
        else if (ownVolume.match(name).hasMatch())
            ownVolumes << name;
        else if (volumeName.match(name).hasMatch())
            volumes << name;
    }
    // The stamp sorts as text; newest first.
    std::sort(backups.begin(), backups.end(), std::greater<>());
    QSet<QString> keptHours;
    QSet<QString> droppedHours;
    QStringList deleted;
    for (int i = 0; i < backups.size(); ++i) {
        const QString hour = backupName.match(backups[i]).captured(1);
        if (i < keep) {
            keptHours.insert(hour);
        } else if (QFile::remove(dir.filePath(backups[i]))) {
            droppedHours.insert(hour);
            deleted << backups[i];
            for (const QString &volume : std::as_const(ownVolumes))
                if (volume.startsWith(backups[i]) && QFile::remove(dir.filePath(volume)))
                    deleted << volume;
        }
    }
    // Volumes are named by the hour only: those a kept backup of the same hour may use stay.
    for (const QString &name : std::as_const(volumes)) {
        const QString hour = volumeName.match(name).captured(1);
        if (droppedHours.contains(hour) && !keptHours.contains(hour) && QFile::remove(dir.filePath(name)))
            deleted << name;
    }
    return deleted;
}

} // namespace BackupLogic
