/*
 * Implements the backup, verify, restore, extract and index-files commands and assembles the
 * command table that the parser, help and manual page read. Each run function checks its arguments
 * and locates the data folder through the alias. It then takes the locks its work needs (the
 * maintenance job lock, the single-instance lock for restore, the indexer lock) and connects to
 * the database when required. Every message goes through Say, whose returned code is the command's
 * result. The rows for report, migrate, audit and fixity come from their own units.
 */
#include "app/CommandLineUnit.h"

#include "app/AuditCommandUnit.h"
#include "app/MigrateCommandUnit.h"
#include "app/ReportCommandUnit.h"
#include "app/StartupUnit.h"
#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/DocumentTextUnit.h"
#include "data/SessionUnit.h"
#include "doctext/DocumentIndexLogic.h"
#include "framework/SingleInstanceUnit.h"
#include "maintenance/BackupLogic.h"
#include "maintenance/LeftoversLogic.h"
#include "maintenance/MaintenanceJobLogic.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

using enum CommandLine::TExit;

// Forwards to CommandLine::Say, so a message and its exit code fit in one short call.
int say(FILE *stream, const QString &text, int code) { return CommandLine::Say(stream, text, code); }

// The backup file holds the embedded database; a server's backups are its administrator's.
bool refusedOnServer(int *code)
{
    // Returns false when file maintenance is available, so the command goes on; otherwise it
    // prints the reason, stores Failed in *code, and the caller returns that code.
    if (Engine::HasFileMaintenance())
        return false;
    *code = say(stderr, Engine::ServerMaintenanceMessage(), Failed);
    return true;
}

} // namespace

bool CommandLine::FindDataFolder(bool report)
{
    // cleanPath removes any trailing separator, so AppPath below is the parent folder:
    // "/home/u/kx/data/" gives DataPath "/home/u/kx/data" and AppPath "/home/u/kx".
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(Engine::GetAliasPath()));
    if (!Engine::AliasExists() || path.isEmpty() || !QFileInfo(path).isDir()) {
        if (report)
            say(stderr, QStringLiteral("没有找到数据库目录,请先启动一次程序"), Failed);
        return false;
    }
    // These globals are read by the later steps of every command; they change only when all three
    // tests pass.
    DataPath = path;
    AppPath = QFileInfo(path).absolutePath();
    return true;
}

namespace {

using CommandLine::FindDataFolder;

// The lock one maintenance job at a time takes; what killed work left is cleared under it.
bool jobStarts(TMaintenanceJob &job)
{
    // When another job holds the lock, its refusal text is printed and no leftovers are touched.
    if (!job.Acquired()) {
        say(stderr, job.Refusal(), Failed);
        return false;
    }
    // Leftovers are removed only after the lock is acquired, never while another job holds it.
    Leftovers::RemoveInDataFolder(DataPath);
    return true;
}

int backup(const QString &folder, int keep)
{
    if (!QFileInfo(folder).isDir())
        return say(stderr, QStringLiteral("备份目录不存在:") + folder, Failed);
    if (!FindDataFolder())
        return Failed;
    // The job object holds the lock for its whole lifetime, which covers the backup and the
    // pruning below.
    TMaintenanceJob job(MaintenanceJob::CommandBackup);
    if (!jobStarts(job) || !TDM().ConnectMainDatabase())
        return Failed;
    // The company name is used both in the backup file name and in the pruning call.
    CompanyName = GetSQLString(kDatabaseName, QStringLiteral("SELECT COMPANY_NAME FROM  SYS_COMPANY_TABLE "));
    const QString location = QDir(folder).absolutePath() + u'/';
    const QString fileName =
        BackupLogic::BackupFileName(location, CompanyName, BackupLogic::Stamp(QDateTime::currentDateTime()));
    const BackupLogic::TBackupOutcome outcome =
        BackupLogic::BackupDatabase(fileName, BackupLogic::VolumeSize(), NoProgress(), true);
    // The disconnect comes before any reporting, so every path after the backup leaves the
    // database closed.
    Engine::Disconnect();
    // A packing failure is reported but does not decide the exit code; only ok and checkError do.
    if (!outcome.packError.isEmpty())
        say(stderr, QStringLiteral("数据库没有压缩整理:") + outcome.packError, Failed);
    if (!outcome.ok) {
        if (!outcome.error.isEmpty())
            say(stderr, outcome.error, Failed);
        return say(stderr, QStringLiteral("数据备份失败"), Failed);
    }
    // The file was written but its check failed: the command exits with 1 and prunes nothing, so
    // older backups stay.
    if (!outcome.checkError.isEmpty())
        return say(stderr, QStringLiteral("备份文件检查失败:") + fileName + u'\n' + outcome.checkError, Failed);
    // keep is 0 when --keep was not given, and then nothing is deleted.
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
    // A quiet search: a backup can be verified on a machine without the data folder, and then no
    // job lock is taken and no leftovers are removed.
    if (FindDataFolder(false)) {
        // emplace builds the job inside the optional, which holds the lock until verify returns.
        if (!jobStarts(job.emplace(MaintenanceJob::CommandVerify)))
            return Failed;
        // Leftovers in the backup file's own folder are cleared as well, but only under the job
        // lock.
        Leftovers::RemoveInFolder(QFileInfo(fileName).absolutePath());
    }
    QString error;
    QString unchecked;
    if (!BackupLogic::VerifyBackup(fileName, NoProgress(), &error, &unchecked))
        return say(stderr, QStringLiteral("备份文件检查失败:") + fileName + (error.isEmpty() ? QString() : u'\n' + error),
                   Failed);
    // A backup with parts left unchecked still ends with Done; the unchecked note is printed
    // first.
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
    // On failure the detailed error, when there is one, is printed before the general failure
    // line.
    if (!BackupLogic::RestoreDatabase(fileName, NoProgress(), &error, &unchecked)) {
        if (!error.isEmpty())
            say(stderr, error, Failed);
        return say(stderr, QStringLiteral("备份的数据库文件恢复失败"), Failed);
    }
    if (!unchecked.isEmpty())
        say(stdout, unchecked, Done);
    return say(stdout, QStringLiteral("备份的数据库文件已成功恢复"), Done);
}

// The backup row's options and runBackup's lookup use this one object, so isSet and value find
// what the parser parsed.
const QCommandLineOption kKeep(QStringLiteral("keep"), QStringLiteral("只保留最新的这么多份备份,更早的删除"),
                               QStringLiteral("份数"));

int runBackup(const QCommandLineParser &parser)
{
    // code starts as Done and is overwritten with Failed only when the command is refused.
    if (int code = Done; refusedOnServer(&code))
        return code;
    int keep = 0;
    if (parser.isSet(kKeep)) {
        bool ok = false;
        // "--keep 3" gives 3; "--keep 0" or "--keep x" end with exit code 2 before anything is
        // touched.
        keep = parser.value(kKeep).toInt(&ok);
        if (!ok || keep < 1)
            return say(stderr, QStringLiteral("--keep 的份数必须是大于0的整数"), Usage);
    }
    // RunCommand checks the argument count before Run, so the folder is always the first
    // positional argument.
    return backup(parser.positionalArguments().at(0), keep);
}

int runVerify(const QCommandLineParser &parser) { return verify(parser.positionalArguments().at(0)); }

int runRestore(const QCommandLineParser &parser)
{
    if (int code = Done; refusedOnServer(&code))
        return code;
    return restore(parser.positionalArguments().at(0));
}

// What the program reads from a file, page by page, through the same reader as the indexer.
int extract(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.isFile())
        return say(stderr, QStringLiteral("文件不存在:") + fileName, Failed);
    // extract uses the indexer's own settings: the seconds limit becomes milliseconds (30 gives
    // 30000), alongside the page limit.
    const DocumentIndex::TSettings settings = DocumentIndex::ReadSettings();
    DocText::TTextReader reader;
    const DocText::TReadOutcome outcome =
        reader.Read({file.absoluteFilePath(), file.fileName(), settings.ocrSeconds * 1000, settings.maxPages},
                    [](int number, bool ocr, const QString &text) {
                        // Each page is printed as it is read, headed by its number and an OCR
                        // mark; the callback returns true for every page.
                        say(stdout,
                            QStringLiteral("==== 第 ") + QString::number(number) + QStringLiteral(" 页")
                                + (ocr ? QStringLiteral(" (文字识别)") : QString()) + QStringLiteral(" ====\n") + text,
                            Done);
                        return true;
                    });
    // Notes are printed before the verdict, even for a file that could not be read.
    for (const QString &line : outcome.NoteLines(settings.ocrSeconds))
        say(stdout, line, Done);
    // A missing reader or an unreadable file ends with exit code 1; otherwise the kind and the
    // count of pages with text are printed.
    if (outcome.status == DocText::TReadOutcome::TStatus::NoReader || outcome.Unreadable())
        return say(stderr, file.fileName() + QStringLiteral(": ") + outcome.Reason(), Failed);
    return say(stdout,
               file.fileName() + QStringLiteral(": ") + DocText::KindText(outcome.kind) + QStringLiteral(", ")
                   + QString::number(outcome.pages) + QStringLiteral(" 页有文字"),
               Done);
}

// Set by the signal handler and polled through IndexNext's stop callback; it is atomic because the
// handler runs outside the loop's own flow.
std::atomic<bool> g_interrupted{false};

// Reads the text of every attached file that waits, with a line that says how far it got.
int indexFiles()
{
    if (!CommandLine::FindDataFolder())
        return Failed;
    // The indexer lock in the program folder is taken before connecting, so this command and a
    // running program never read attached files at the same time.
    const DocumentIndex::TIndexerLock lock(AppPath);
    if (!lock.Acquired())
        return say(stderr, QStringLiteral("正在运行的程序正在读取电子文档的文字,请等它完成或者退出程序后再操作"), Failed);
    if (!TDM().ConnectMainDatabase())
        return Failed;
    QSqlDatabase db = Engine::Database();
    QString error;
    // Attached files not yet in the queue are queued first, so the loop below sees them.
    if (!DocumentText::QueueUnqueued(db, &error))
        return say(stderr, error, Failed);
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, [](int) { g_interrupted = true; });
    // On a terminal the progress line is redrawn in place after a carriage return; into a file or
    // a pipe each update is a line of its own.
    const bool terminal = isatty(STDOUT_FILENO);
    const DocumentIndex::TSettings settings = DocumentIndex::ReadSettings();
    DocText::TTextReader reader;
    int read = 0, failed = 0, busy = 0;
    // A message starts on a line of its own, below the progress line.
    const QString below = terminal ? QStringLiteral("\n") : QString();
    // The waiting count is queried from the database on every update.
    auto progress = [&] {
        const QString line = QStringLiteral("电子文档索引: 已读 ") + QString::number(read) + QStringLiteral(" 个, 不能读取 ")
                             + QString::number(failed) + QStringLiteral(" 个, 还有 ")
                             + QString::number(DocumentText::WaitingCount(db)) + QStringLiteral(" 个");
        std::fputs(((terminal ? QStringLiteral("\r") : QString()) + line + (terminal ? QString() : QStringLiteral("\n")))
                       .toUtf8()
                       .constData(),
                   stdout);
        std::fflush(stdout);
    };
    progress();
    for (;;) {
        // Each call handles at most one file; the lambda lets IndexNext see an interrupt between
        // files.
        const DocumentIndex::TStep step = DocumentIndex::IndexNext(db, reader, settings, [] { return g_interrupted.load(); });
        using TKind = DocumentIndex::TStep::TKind;
        // Idle means nothing waits and Stopped means interrupted; both leave the loop so the
        // connection is closed below.
        if (step.kind == TKind::Idle || step.kind == TKind::Stopped)
            break;
        if (step.kind == TKind::NoReader)
            return say(stderr, below + DocText::NoReaderText(), Failed);
        if (step.kind == TKind::Busy) {
            // Another program holds the database for a while.
            if (++busy > 60)
                return say(stderr, below + QStringLiteral("数据库正被使用,请稍后再试"), Failed);
            QThread::sleep(1);
            continue;
        }
        busy = 0;
        if (step.kind == TKind::Indexed)
            ++read;
        if (step.kind == TKind::Failed) {
            ++failed;
            say(stdout, below + QStringLiteral("不能读取: ") + step.title + QStringLiteral(": ") + step.reason, Done);
        }
        progress();
    }
    // Ends the redrawn progress line, so the closing message starts on a new line.
    if (terminal)
        std::fputs("\n", stdout);
    Engine::Disconnect();
    // An interrupted run exits with 1; files already indexed stay done, and the next run continues
    // from the queue.
    if (g_interrupted)
        return say(stderr, QStringLiteral("已停止,下次从这里继续"), Failed);
    return say(stdout, QStringLiteral("电子文档索引完成"), Done);
}

int runExtract(const QCommandLineParser &parser) { return extract(parser.positionalArguments().at(0)); }

int runIndexFiles(const QCommandLineParser &)
{
    // The text of attached files is indexed on the embedded engine only.
    if (!Engine::HasFileMaintenance())
        return say(stderr, QStringLiteral("服务器数据库的电子文档全文索引在服务器版中暂不提供"), Failed);
    return indexFiles();
}

} // namespace

namespace CommandLine {

const QList<TCommand> &Commands()
{
    using Need = TNeed;
    // A function-local static, built once on the first call; this order is the order of the usage
    // text and the manual page.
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
        {QStringLiteral("extract"),
         QStringLiteral("显示程序从文件里读出的文字,一页一页"),
         {{QStringLiteral("文件"), QStringLiteral("要读取文字的文件(PDF、办公文档、文本文件、图片)")}},
         {},
         {QStringLiteral("读取方法与电子文档索引相同,图片和扫描页经过文字识别。")},
         false,
         runExtract},
        {QStringLiteral("index-files"),
         QStringLiteral("读取所有等待索引的电子文档的文字"),
         {},
         {},
         {QStringLiteral("中断(Ctrl+C)后,下次从停下的地方继续。")},
         false,
         runIndexFiles},
        ReportCommandRow(),
        MigrateCommandRow(),
        AuditCommandRow(),
        FixityCommandRow(),
    };
    return commands;
}

} // namespace CommandLine
