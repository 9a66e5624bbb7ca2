/*
 * Builds the text of joined list queries on alias B: a category condition for a tree node (the
 * fixed code 'A' without one), an always-true condition, and the combined statement.
 */
#include "data/JoinedListUnit.h"

#include "data/KXFun.h"

QString ArchiveBranchCondition(const QString &nodeCode, int nodeLevel)
{
    if (nodeCode.isEmpty())
        return QStringLiteral("B.ARCHIVE_TYPE_ID = 'A'");
    return TypeCodeCondition(nodeCode, nodeLevel, QStringLiteral("B"));
}

QString EveryArchiveCondition() { return QStringLiteral("(1 = 1)"); }

QString JoinedListSql(const QString &join, const QString &search, const QString &category)
{
    if (category.trimmed().isEmpty())
        return join + QStringLiteral(" AND A.ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
    return join + (search.isEmpty() ? QString() : QStringLiteral(" AND ") + search) + QStringLiteral(" AND ")
           + category;
}
