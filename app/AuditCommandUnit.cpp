#include "app/AuditCommandUnit.h"

#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"

#include <cstdio>

namespace {

int say(FILE *stream, const QString &text, int code)
{
    std::fputs((text + u'\n').toUtf8().constData(), stream);
    return code;
}

int usage() { return say(stderr, QStringLiteral("用法: kxarchive audit verify"), 2); }

} // namespace

int RunAudit(const QStringList &arguments)
{
    if (arguments != QStringList{QStringLiteral("verify")})
        return usage();
    if (!TDM().ConnectMainDatabase())
        return say(stderr, QStringLiteral("数据库打不开"), 1);
    const OperationLog::TVerifyResult result = OperationLog::Verify(Engine::Database());
    Engine::Disconnect();
    if (!result.whole)
        return say(stderr, result.message, 1);
    if (result.unsealed > 0)
        say(stdout, QStringLiteral("另有 ") + QString::number(result.unsealed)
                        + QStringLiteral(" 条在程序外所做的修改没有记入操作日志"), 0);
    return say(stdout, result.message, 0);
}
