/*
 * Supplies the command-table rows for two windowless checks. Each one finds the data folder,
 * connects to the main database, runs its check and disconnects. The outcome then becomes output
 * lines and an exit code.
 */
#include "app/AuditCommandUnit.h"

#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"
#include "records/FixityLogic.h"

#include <cstdio>

namespace {

using enum CommandLine::TExit;

int say(FILE *stream, const QString &text, int code) { return CommandLine::Say(stream, text, code); }

// The database is opened only when the data folder was found, because && stops at the first false.
bool connect() { return CommandLine::FindDataFolder() && TDM().ConnectMainDatabase(); }

int runAudit(const QCommandLineParser &)
{
    if (!connect())
        return Failed;
    const OperationLog::TVerifyResult result = OperationLog::Verify(Engine::Database());
    // The disconnect comes before any output, so the connection is closed on every path after the
    // check.
    Engine::Disconnect();
    if (!result.whole)
        return say(stderr, result.message, Failed);
    // Changes made outside the program are reported on an extra line but do not turn a whole chain
    // into a failure.
    if (result.unsealed > 0)
        say(stdout, QStringLiteral("另有 ") + QString::number(result.unsealed)
                        + QStringLiteral(" 条在程序外所做的修改没有记入操作日志"), Done);
    return say(stdout, result.message, Done);
}

int runFixity(const QCommandLineParser &)
{
    if (!connect())
        return Failed;
    const Fixity::TReport report = Fixity::Check(NoProgress());
    Engine::Disconnect();
    for (const QString &line : report.Lines())
        say(stdout, line, Failed);
    // The run counts as whole only when the check ran through and found no problems; otherwise the
    // summary goes to standard error with exit code 1.
    const bool whole = !report.failed && report.problems.isEmpty();
    return say(whole ? stdout : stderr, report.Summary(), whole ? Done : Failed);
}

} // namespace

CommandLine::TCommand AuditCommandRow()
{
    return {QStringLiteral("audit verify"),
            QStringLiteral("检查操作日志的SHA-256链,指出第一条被修改、删除或插入的记录"),
            {},
            {},
            {QStringLiteral("每条日志带有它的内容和前一条日志的SHA-256;链完整时退出码为0,"
                            "否则为1并写出第一条不对的日志的序号。")},
            false,
            runAudit};
}

CommandLine::TCommand FixityCommandRow()
{
    return {QStringLiteral("fixity"),
            QStringLiteral("重新读取所有电子文档,与登记的SHA-256比较"),
            {},
            {},
            {QStringLiteral("全部相符时退出码为0;否则为1,并列出丢失和内容改变的文件"
                            "(档案号、题名、登记的和读到的SHA-256)。")},
            false,
            runFixity};
}
