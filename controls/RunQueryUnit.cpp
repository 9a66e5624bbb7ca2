/*
 * Reopens the query with new SQL while a progress scope is shown, then reports to the user how
 * many rows were found.
 */
#include "controls/RunQueryUnit.h"

#include "controls/ProgressScopeUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"

bool RunQueryWithCount(TKXQuery *query, const QString &sql)
{
    bool opened = false;
    {
        TProgressScope progress(QStringLiteral("正在读取数据，请稍候....."));
        query->CloseQuery();
        query->SetSql(sql);
        opened = query->OpenQuery();
    }
    if (!opened)
        return false;
    const int count = query->RecordCount();
    ShowInfo(count > 0 ? QStringLiteral("共找到 ") + QString::number(count) + QStringLiteral(" 个符合条件的纪录")
                       : QStringLiteral("没有找到符合条件的纪录"));
    return true;
}
