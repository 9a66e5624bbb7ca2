/*
 * Builds the operations log query from a filter. Each filled part of the filter becomes one quoted
 * condition, the conditions are joined by AND, and the rows come newest first by LOG_SEQ. The same
 * filter is also put into words for the window's label and checked for an end date before its
 * start. The grid's columns and the action kinds offered for choice are defined here too.
 */
#include "users/OperationLogLogic.h"

#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"

namespace OperationLogQuery {

namespace {

// One grid column: the field it shows, its heading and its display width.
TFieldsData Column(const char *name, const QString &title, int width)
{
    TFieldsData f;
    f.FieldName = QString::fromLatin1(name);
    f.DisplayLabel = title;
    f.DisplayWidth = width;
    return f;
}

// Dates are written as yyyy-MM-dd, the leading part of LOG_TIME, so a plain text comparison
// against LOG_TIME orders them by day.
QString Day(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

QStringList ActionKinds()
{
    // kAll comes first, so the first choice drops the action condition. Every other entry must
    // equal the LOG_ACTION text exactly to match.
    return {kAll,
            OperationLog::kAdd,
            OperationLog::kEdit,
            OperationLog::kDelete,
            QStringLiteral("备份"),
            QStringLiteral("恢复"),
            QStringLiteral("修复"),
            QStringLiteral("压缩"),
            QStringLiteral("导入"),
            QStringLiteral("过时数据删除"),
            QStringLiteral("替换文件")};
}

QString ListSql(const TFilter &f)
{
    // A blank user or archive number adds no condition. Both are trimmed before they are quoted.
    QStringList where;
    if (!f.user.trimmed().isEmpty())
        where << QStringLiteral("USE_NAME = ") + Engine::QuotedStr(f.user.trimmed());
    // LOG_TIME is "yyyy-MM-dd hh:mm:ss": a day's entries lie between the day and the next.
    if (f.from.isValid())
        where << QStringLiteral("LOG_TIME >= ") + Engine::QuotedStr(Day(f.from));
    // The end day is kept whole. A to of the 5th gives LOG_TIME < the 6th, so an entry at 23:59:59
    // on the 5th is still listed.
    if (f.to.isValid())
        where << QStringLiteral("LOG_TIME < ") + Engine::QuotedStr(Day(f.to.addDays(1)));
    if (!f.action.isEmpty() && f.action != kAll)
        where << QStringLiteral("LOG_ACTION = ") + Engine::QuotedStr(f.action);
    if (!f.archiveId.trimmed().isEmpty())
        where << QStringLiteral("ARCHIVE_ID = ") + Engine::QuotedStr(f.archiveId.trimmed());
    // The archive record id is used as given, without trimming.
    if (!f.archiveRecordId.isEmpty())
        where << QStringLiteral("ARCHIVE_RECORD_ID = ") + Engine::QuotedStr(f.archiveRecordId);
    // With no condition the WHERE part is left out and the whole table is listed.
    return QStringLiteral("SELECT * FROM ") + OperationLog::kLogTable
           + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
           + QStringLiteral(" ORDER BY LOG_SEQ DESC");
}

QString Describe(const TFilter &f)
{
    QStringList parts;
    if (!f.user.trimmed().isEmpty())
        parts << QStringLiteral("用户:") + f.user.trimmed();
    // With only one bound the other side stays blank, so a start alone reads "日期:<start>至".
    if (f.from.isValid() || f.to.isValid())
        parts << QStringLiteral("日期:") + (f.from.isValid() ? Day(f.from) : QString()) + QStringLiteral("至")
                     + (f.to.isValid() ? Day(f.to) : QString());
    if (!f.action.isEmpty() && f.action != kAll)
        parts << QStringLiteral("操作:") + f.action;
    if (!f.archiveId.trimmed().isEmpty())
        parts << QStringLiteral("档案编号:") + f.archiveId.trimmed();
    return parts.isEmpty() ? QStringLiteral("全部操作日志") : parts.join(QStringLiteral("  "));
}

QString Refusal(const TFilter &f)
{
    // Equal start and end dates pass and select that one day.
    if (f.from.isValid() && f.to.isValid() && f.to < f.from)
        return QStringLiteral("结束日期不能早于开始日期");
    return {};
}

TFieldsDataArray FieldList()
{
    // The grid shows these columns in this order, with these widths.
    return {Column("LOG_SEQ", QStringLiteral("序号"), 8),
            Column("LOG_TIME", QStringLiteral("时间"), 19),
            Column("USE_NAME", QStringLiteral("用户"), 10),
            Column("PC_NAME", QStringLiteral("电脑"), 12),
            Column("LOG_ACTION", QStringLiteral("操作"), 8),
            Column("TABLE_NAME", QStringLiteral("数据表"), 24),
            Column("RECORD_KEY", QStringLiteral("记录"), 16),
            Column("ARCHIVE_ID", QStringLiteral("档案编号"), 14),
            Column("ARCHIVE_NAME", QStringLiteral("档案名称"), 24),
            Column("LOG_CHANGES", QStringLiteral("修改内容"), 40)};
}

} // namespace OperationLogQuery
