#include "data/ReportTemplateRowsUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"

#include <QDir>
#include <QFileInfo>

const TDefaultTemplate (&DefaultTemplateKinds())[5]
{
    static const TDefaultTemplate kinds[5] = {
        {QString(), QStringLiteral("200700000007"), QStringLiteral("档案资料"), QStringLiteral("M")},
        {QStringLiteral("Q"), QStringLiteral("200700000008"), QStringLiteral("档案明细资料查询报表"), QStringLiteral("M")},
        {QStringLiteral("D"), QStringLiteral("200700000009"), QStringLiteral("档案明细资料报表"), QStringLiteral("MD")},
        {QStringLiteral("L"), QStringLiteral("200700000011"), QStringLiteral("档案借阅资料"), QStringLiteral("M")},
        {QStringLiteral("N"), QStringLiteral("200700000010"), QStringLiteral("档案借阅单"), QStringLiteral("MD")},
    };
    return kinds;
}

bool CreateReportTemplates(const QString &index)
{
    const QDir data(DataPath);
    bool ok = true;
    for (const TDefaultTemplate &kind : DefaultTemplateKinds()) {
        const QString id = index + kind.suffix;
        const QString source = data.filePath(kind.sourceFile);
        try {
            if (GetSQLNumber(kDatabaseName,
                             QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE  PRINT_INDEX = ")
                                 + Engine::QuotedStr(id))
                    > 0
                || !QFileInfo::exists(source))
                continue;
        } catch (const EDBEngineError &) {
            ok = false;
            continue;
        }
        if (!CopyFiles(source, data.filePath(id)))
            continue;
        if (!ExecSQL(kDatabaseName,
                     QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                    "VALUES(%1,%1,%2,%3)")
                         .arg(Engine::QuotedStr(id), Engine::QuotedStr(kind.name), Engine::QuotedStr(kind.type))))
            ok = false;
    }
    return ok;
}

bool CreateDefaultReportTemplates(TProgress &progress)
{
    const QStringList indexes{QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203"), QStringLiteral("204")};
    for (int i = 0; i < indexes.size(); ++i) {
        progress.SetPosition(i + 1);
        if (!CreateReportTemplates(indexes[i]))
            return false;
    }
    return true;
}
