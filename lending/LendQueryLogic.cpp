/*
 * Builds the pieces of the search over all lendings joined with their archives. It covers the
 * columns (alias A for the lending table, B for the master table), the joined statement, the sort
 * captions and their ORDER BY clauses, the status condition used by the status chooser, and the
 * label of the overdue search.
 */
#include "lending/LendQueryLogic.h"

#include "data/JoinedListUnit.h"
#include "data/KXFun.h"

namespace LendQuery {

namespace {

// The check and search kinds are short Latin-1 codes. The table alias defaults to "A", the lending
// table.
TFieldsData Entry(const char *name, const QString &title, const char *check, const char *search,
                  const char *alias = "A")
{
    TFieldsData f;
    f.FieldName = QString::fromLatin1(name);
    f.DisplayLabel = title;
    f.CheckType = QString::fromLatin1(check);
    f.EditorKind = QString::fromLatin1(search);
    f.TableAlias = QString::fromLatin1(alias);
    return f;
}

TFieldsData Hidden(const char *name)
{
    TFieldsData f = Entry(name, QString(), "C", "");
    f.Visible = false;
    // A hidden field also gets DisplayWidth -1, as the STATUS entry does.
    f.DisplayWidth = -1;
    return f;
}

} // namespace

QString StatusCondition(const QString &status, const QString &alias)
{
    // Example: kOut with alias "A" gives " (A.RETURN_DATE IS NULL)@", and kReturned gives "
    // (NOT(A.RETURN_DATE IS NULL))@". Any other status gives an empty string. An empty alias drops
    // the "A." prefix.
    const QString column = (alias.isEmpty() ? QString() : alias + u'.') + QStringLiteral("RETURN_DATE IS NULL");
    if (status == kOut)
        return QStringLiteral(" (") + column + QStringLiteral(")@");
    if (status == kReturned)
        return QStringLiteral(" (NOT(") + column + QStringLiteral("))@");
    return {};
}

QString OverdueLabel(const QDate &today) { return QStringLiteral("查找条件：归还期限 小于 ") + ChineseDate(today); }

QString ListSql(const QString &search, const QString &category)
{
    // A and B here are the aliases named by the columns' TableAlias. The statement ends after the
    // join condition and a space, and goes with search and category to JoinedListSql.
    return JoinedListSql(QStringLiteral("SELECT A.*,B.ARCHIVE_ID,B.ARCHIVE_NAME,B.ARCHIVE_TYPE_ID FROM "
                                        "KX_ARCHIVE_LEND_TABLE A,KX_ARCHIVE_MASTER_TABLE B WHERE "
                                        "A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID "),
                         search, category);
}

TFieldsDataArray FieldList(const QString &numberTitle, const QString &nameTitle)
{
    TFieldsData status = Entry("STATUS", QStringLiteral("状态"), "C", "BF", "");
    // STATUS has no table alias. Its items are the same two texts StatusCondition recognises.
    status.Items = kReturned + u';' + kOut;
    // Not a column: the grid has nothing to show under it.
    status.Visible = false;
    status.DisplayWidth = -1;
    return {status,
            Entry("LEND_ID", QStringLiteral("借阅编号"), "C", "T"),
            Entry("LEND_DATE", QStringLiteral("借阅日期"), "D", "D"),
            Entry("LEND_NAME", QStringLiteral("借阅人员"), "C", "DT"),
            Entry("ARCHIVE_ID", numberTitle, "C", "T", "B"),
            Entry("ARCHIVE_NAME", nameTitle, "C", "T", "B"),
            Entry("RETURN_LIMIT_DATE", QStringLiteral("归还期限"), "D", "D"),
            Entry("RETURN_DATE", QStringLiteral("归还日期"), "D", "D"),
            Entry("NOTE", QStringLiteral("备注"), "C", "T"),
            Entry("CREATE_NAME", QStringLiteral("建档人员"), "C", "T"),
            Entry("CREATE_DATE", QStringLiteral("建档日期"), "D", "D"),
            Entry("EDIT_NAME", QStringLiteral("修改人员"), "C", "T"),
            Entry("EDIT_DATE", QStringLiteral("修改日期"), "D", "D"),
            Hidden("ARCHIVE_RECORD_ID"),
            Hidden("ARCHIVE_TYPE_ID")};
}

QStringList SortCaptions(const QString &numberTitle, const QString &nameTitle)
{
    // The captions follow SortClause's order: the first caption matches choice 1, the fourth
    // matches choice 4.
    return {QStringLiteral("按借阅编号排序"), QStringLiteral("按借阅日期排序"),
            QStringLiteral("按") + numberTitle + QStringLiteral("排序"),
            QStringLiteral("按") + nameTitle + QStringLiteral("排序")};
}

QString SortClause(int choice)
{
    // Choices count from 1, and any other value gives an empty clause. Each clause starts with two
    // spaces and uses the A and B aliases of ListSql.
    switch (choice) {
    case 1: return QStringLiteral("  ORDER BY A.LEND_ID,A.LEND_DATE,B.ARCHIVE_ID");
    case 2: return QStringLiteral("  ORDER BY A.LEND_DATE,A.LEND_ID,B.ARCHIVE_ID");
    case 3: return QStringLiteral("  ORDER BY B.ARCHIVE_ID,A.LEND_ID,A.LEND_DATE");
    case 4: return QStringLiteral("  ORDER BY B.ARCHIVE_NAME,A.LEND_ID,A.LEND_DATE");
    default: return {};
    }
}

} // namespace LendQuery
