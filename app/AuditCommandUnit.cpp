#include "app/AuditCommandUnit.h"

#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"
#include "records/FixityLogic.h"

#include <cstdio>

namespace {

int say(FILE *stream, const QString &text, int code)
{
    std::fputs((text + u'\n').toUtf8().constData(), stream);
    return code;
}

int usage() { return say(stderr, QStringLiteral("用法: kxarchive audit verify\n      kxarchive fixity"), 2); }

bool connect()
{
    if (TDM().ConnectMainDatabase())
        return true;
    say(stderr, QStringLiteral("数据库打不开"), 1);
    return false;
}

} // namespace

int RunAudit(const QStringList &arguments)
{
    if (arguments != QStringList{QStringLiteral("verify")})
        return usage();
    if (!connect())
        return 1;
    const OperationLog::TVerifyResult result = OperationLog::Verify(Engine::Database());
    Engine::Disconnect();
    if (!result.whole)
        return say(stderr, result.message, 1);
    if (result.unsealed > 0)
        say(stdout, QStringLiteral("另有 ") + QString::number(result.unsealed)
                        + QStringLiteral(" 条在程序外所做的修改没有记入操作日志"), 0);
    return say(stdout, result.message, 0);
}

int RunFixity(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return usage();
    if (!connect())
        return 1;
    const Fixity::TReport report = Fixity::Check(NoProgress());
    Engine::Disconnect();
    for (const QString &line : report.Lines())
        say(stdout, line, 1);
    const bool whole = !report.failed && report.problems.isEmpty();
    return say(whole ? stdout : stderr, report.Summary(), whole ? 0 : 1);
}
