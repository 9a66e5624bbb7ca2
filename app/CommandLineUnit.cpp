#include "app/CommandLineUnit.h"

#include "app/AuditCommandUnit.h"
#include "app/MigrateCommandUnit.h"
#include "app/StartupUnit.h"
#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "framework/SingleInstanceUnit.h"
#include "maintenance/BackupLogic.h"
#include "maintenance/LeftoversLogic.h"
#include "maintenance/MaintenanceJobLogic.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

enum ExitCode { Done = 0, Failed = 1, Usage = 2 };

int say(FILE *stream, const QString &text, int code)
{
    std::fputs((text + u'\n').toUtf8().constData(), stream);
    return code;
}

int usage()
{
    return say(stderr,
               QStringLiteral("用法: kxarchive backup 目录 [--keep 份数]\n"
                              "      kxarchive verify 备份文件\n"
                              "      kxarchive restore 备份文件\n"
                              "      kxarchive audit verify\n"
                              "      kxarchive fixity\n"
                              "      kxarchive migrate --to postgresql://用户@服务器:端口/数据库 [--switch]\n"
                              "      kxarchive migrate --from postgresql://用户@服务器:端口/数据库 数据库文件"),
               Usage);
}

// DataPath and AppPath from the alias; the database itself may be missing (a restore brings it).
bool findDataFolder(bool report = true)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(Engine::GetAliasPath()));
    if (!Engine::AliasExists() || path.isEmpty() || !QFileInfo(path).isDir()) {
        if (report)
            say(stderr, QStringLiteral("没有找到数据库目录,请先启动一次程序"), Failed);
        return false;
    }
    DataPath = path;
    AppPath = QFileInfo(path).absolutePath();
    return true;
}

// The lock one maintenance job at a time takes; what killed work left is cleared under it.
bool jobStarts(TMaintenanceJob &job)
{
    if (!job.Acquired()) {
        say(stderr, job.Refusal(), Failed);
        return false;
    }
    Leftovers::RemoveInDataFolder(DataPath);
    return true;
}

int backup(const QString &folder, int keep)
{
    if (!QFileInfo(folder).isDir())
        return say(stderr, QStringLiteral("备份目录不存在:") + folder, Failed);
    if (!findDataFolder())
        return Failed;
    TMaintenanceJob job(MaintenanceJob::CommandBackup);
    if (!jobStarts(job) || !TDM().ConnectMainDatabase())
        return Failed;
    CompanyName = GetSQLString(kDatabaseName, QStringLiteral("SELECT COMPANY_NAME FROM  SYS_COMPANY_TABLE "));
    const QString location = QDir(folder).absolutePath() + u'/';
    const QString fileName =
        BackupLogic::BackupFileName(location, CompanyName, BackupLogic::Stamp(QDateTime::currentDateTime()));
    const BackupLogic::TBackupOutcome outcome = BackupLogic::BackupDatabase(fileName, BackupLogic::VolumeSize(), NoProgress());
    Engine::Disconnect();
    if (!outcome.packError.isEmpty())
        say(stderr, QStringLiteral("数据库没有压缩整理:") + outcome.packError, Failed);
    if (!outcome.ok) {
        if (!outcome.error.isEmpty())
            say(stderr, outcome.error, Failed);
        return say(stderr, QStringLiteral("数据备份失败"), Failed);
    }
    QString error;
    if (!BackupLogic::VerifyBackup(fileName, NoProgress(), &error))
        return say(stderr, QStringLiteral("备份文件检查失败:") + fileName + u'\n' + error, Failed);
    if (keep > 0) {
        for (const QString &old : BackupLogic::PruneBackups(location, CompanyName, keep))
            say(stdout, QStringLiteral("删除旧的备份文件:") + old, Done);
    }
    return say(stdout, QStringLiteral("数据库成功备份到：") + fileName, Done);
}

int verify(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return say(stderr, QStringLiteral("备份文件不存在:") + fileName, Failed);
    // Without the program set up on this machine there is nothing to keep apart.
    std::optional<TMaintenanceJob> job;
    if (findDataFolder(false)) {
        if (!jobStarts(job.emplace(MaintenanceJob::CommandVerify)))
            return Failed;
        Leftovers::RemoveInFolder(QFileInfo(fileName).absolutePath());
    }
    QString error;
    QString unchecked;
    if (!BackupLogic::VerifyBackup(fileName, NoProgress(), &error, &unchecked))
        return say(stderr, QStringLiteral("备份文件检查失败:") + fileName + (error.isEmpty() ? QString() : u'\n' + error),
                   Failed);
    if (!unchecked.isEmpty())
        return say(stdout, unchecked + u'\n' + QStringLiteral("备份文件可以恢复:") + fileName, Done);
    return say(stdout, QStringLiteral("备份文件完好:") + fileName, Done);
}

int restore(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return say(stderr, QStringLiteral("备份文件不存在:") + fileName, Failed);
    if (!findDataFolder())
        return Failed;
    // A running program would go on writing into the database file this replaces.
    TSingleInstance instance(QString::fromUtf8(kApplicationTitle));
    if (!instance.Acquire())
        return say(stderr, QStringLiteral("程序正在运行,请先退出程序再恢复数据"), Failed);
    TMaintenanceJob job(MaintenanceJob::CommandRestore);
    if (!jobStarts(job))
        return Failed;
    QString error;
    QString unchecked;
    if (!BackupLogic::RestoreDatabase(fileName, NoProgress(), &error, &unchecked)) {
        if (!error.isEmpty())
            say(stderr, error, Failed);
        return say(stderr, QStringLiteral("备份的数据库文件恢复失败"), Failed);
    }
    if (!unchecked.isEmpty())
        say(stdout, unchecked, Done);
    return say(stdout, QStringLiteral("备份的数据库文件已成功恢复"), Done);
}

} // namespace

bool IsCommandLine(int argc, char *argv[])
{
    if (argc < 2)
        return false;
    for (const char *command : {"backup", "verify", "restore", "migrate", "audit", "fixity"})
        if (std::strcmp(argv[1], command) == 0)
            return true;
    return false;
}

int RunCommandLine(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    const QStringList rest = arguments.mid(2);
    TempPath = GetTempDir();
    RefreshWorkDate();
    if (command == u"migrate")
        return RunMigrate(rest);
    if (command == u"audit")
        return RunAudit(rest);
    if (command == u"fixity")
        return RunFixity(rest);
    // The backup file holds the embedded database; a server's backups are its administrator's.
    if (command != u"verify" && !Engine::HasFileMaintenance())
        return say(stderr, Engine::ServerMaintenanceMessage(), Failed);
    if (command == u"backup") {
        int keep = 0;
        if (rest.size() == 3 && rest[1] == u"--keep") {
            bool ok = false;
            keep = rest[2].toInt(&ok);
            if (!ok || keep < 1)
                return usage();
        } else if (rest.size() != 1) {
            return usage();
        }
        return backup(rest[0], keep);
    }
    if (rest.size() != 1)
        return usage();
    return command == u"verify" ? verify(rest[0]) : restore(rest[0]);
}
