#include "app/CommandLineUnit.h"

#include "app/ReportCommandUnit.h"
#include "app/StartupUnit.h"
#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "framework/SingleInstanceUnit.h"
#include "maintenance/BackupLogic.h"
#include "maintenance/LeftoversLogic.h"
#include "maintenance/MaintenanceJobLogic.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

using enum CommandLine::TExit;

int say(FILE *stream, const QString &text, int code) { return CommandLine::Say(stream, text, code); }

} // namespace

bool CommandLine::FindDataFolder(bool report)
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

namespace {

using CommandLine::FindDataFolder;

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
    if (!FindDataFolder())
        return Failed;
    TMaintenanceJob job(MaintenanceJob::CommandBackup);
    if (!jobStarts(job) || !TDM().ConnectMainDatabase())
        return Failed;
    CompanyName = GetSQLString(kDatabaseName, QStringLiteral("SELECT COMPANY_NAME FROM  SYS_COMPANY_TABLE "));
    const QString location = QDir(folder).absolutePath() + u'/';
    const QString fileName =
        BackupLogic::BackupFileName(location, CompanyName, BackupLogic::Stamp(QDateTime::currentDateTime()));
    const BackupLogic::TBackupOutcome outcome =
        BackupLogic::BackupDatabase(fileName, BackupLogic::VolumeSize(), NoProgress(), true);
    Engine::Disconnect();
    if (!outcome.packError.isEmpty())
        say(stderr, QStringLiteral("数据库没有压缩整理:") + outcome.packError, Failed);
    if (!outcome.ok) {
        if (!outcome.error.isEmpty())
            say(stderr, outcome.error, Failed);
        return say(stderr, QStringLiteral("数据备份失败"), Failed);
    }
    if (!outcome.checkError.isEmpty())
        return say(stderr, QStringLiteral("备份文件检查失败:") + fileName + u'\n' + outcome.checkError, Failed);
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
    if (FindDataFolder(false)) {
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
    if (!FindDataFolder())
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

const QCommandLineOption kKeep(QStringLiteral("keep"), QStringLiteral("只保留最新的这么多份备份,更早的删除"),
                               QStringLiteral("份数"));

int runBackup(const QCommandLineParser &parser)
{
    int keep = 0;
    if (parser.isSet(kKeep)) {
        bool ok = false;
        keep = parser.value(kKeep).toInt(&ok);
        if (!ok || keep < 1)
            return say(stderr, QStringLiteral("--keep 的份数必须是大于0的整数"), Usage);
    }
    return backup(parser.positionalArguments().at(0), keep);
}

int runVerify(const QCommandLineParser &parser) { return verify(parser.positionalArguments().at(0)); }

int runRestore(const QCommandLineParser &parser) { return restore(parser.positionalArguments().at(0)); }

} // namespace

namespace CommandLine {

const QList<TCommand> &Commands()
{
    using Need = TNeed;
    static const QList<TCommand> commands{
        {QStringLiteral("backup"),
         QStringLiteral("备份数据库和电子文档到目录,检查写成的备份文件"),
         {{QStringLiteral("目录"), QStringLiteral("备份文件写在这个目录里")}},
         {{kKeep, Need::Optional}},
         {QStringLiteral("备份文件名与程序窗口里的备份相同:单位名称、时间和\"备份文件\"。")},
         false,
         runBackup},
        {QStringLiteral("verify"),
         QStringLiteral("读完整个备份文件,检查其中的数据库"),
         {{QStringLiteral("备份文件"), QStringLiteral("要检查的备份文件")}},
         {},
         {},
         false,
         runVerify},
        {QStringLiteral("restore"),
         QStringLiteral("把备份文件恢复到数据库目录"),
         {{QStringLiteral("备份文件"), QStringLiteral("要恢复的备份文件")}},
         {},
         {QStringLiteral("程序窗口正在运行时不能恢复;恢复失败时原来的数据不变。")},
         false,
         runRestore},
        ReportCommandRow(),
    };
    return commands;
}

} // namespace CommandLine
