/*
 * Builds the table names and SQL for the value lists of text columns, each list kept in its own
 * table named after its column, sets up the query of a list-maintenance window, and runs the
 * lookup of a search dialog. ForColumn is the gate for table names: only names matching its
 * pattern yield a list, and All and Lookup both go through it. Category lists filter and key their
 * rows by ARCHIVE_TYPE_ID; the borrower list from LendNames does neither.
 */
#include "fields/PickListLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"

#include <QRegularExpression>

namespace PickList {

namespace {

// Typed text inside LIKE '%…%': quotes doubled; the wildcards the user types keep their meaning.
QString Contains(const QString &text) { return Engine::QuotedStr(QStringLiteral("%") + text + QStringLiteral("%")); }

// E.g. rootCode "001" gives ARCHIVE_TYPE_ID = '001', with the code quoted by QuotedStr.
QString CategoryTerm(const QString &rootCode) { return kKeyColumn + QStringLiteral("=") + Engine::QuotedStr(rootCode); }

} // namespace

std::optional<TPickList> ForColumn(const QString &column)
{
    // The pattern accepts 1 to 9 and 10 to 12, so TEXT_FIELD0, TEXT_FIELD13 or TEXT_FIELD01 get no
    // list.
    static const QRegularExpression re(QStringLiteral("^(DETAIL_)?TEXT_FIELD([1-9]|1[0-2])$"));
    // Trimmed and upper-cased first, so " text_field3 " gives table KX_TEXT_FIELD3_TABLE and
    // column TEXT_FIELD3.
    const QString name = column.trimmed().toUpper();
    if (!re.match(name).hasMatch())
        return std::nullopt;
    return TPickList{QStringLiteral("KX_") + name + QStringLiteral("_TABLE"), name, true};
}

QList<TPickList> All()
{
    QList<TPickList> lists;
    for (const QString &prefix : {QString(), QStringLiteral("DETAIL_")}) {
        // Every name built here matches the pattern, so the optional holds a value; the twelve
        // archive lists come before the twelve item lists.
        for (int i = 1; i <= 12; ++i)
            lists << *ForColumn(prefix + QStringLiteral("TEXT_FIELD%1").arg(i));
    }
    return lists;
}

// Not by category: ListSql lists every row and SetUpQuery leaves ARCHIVE_TYPE_ID out of the
// statements and the check.
TPickList LendNames() { return {QStringLiteral("KX_LEND_NAME_TABLE"), QStringLiteral("LEND_NAME"), false}; }

QString ListSql(const TPickList &list, const QString &rootCode)
{
    // For a category-less list rootCode is ignored.
    if (!list.ByCategory)
        return QStringLiteral("SELECT *  FROM ") + list.Table + QStringLiteral(" ORDER BY ") + list.Column;
    return QStringLiteral("SELECT *  FROM ") + list.Table + QStringLiteral(" WHERE ") + CategoryTerm(rootCode)
           + QStringLiteral(" ORDER BY ") + list.Column;
}

QString SearchSql(const TPickList &list, const QString &text)
{
    // No category term is applied here, whatever ByCategory says.
    return QStringLiteral("SELECT * FROM ") + list.Table + QStringLiteral(" WHERE ") + list.Column
           + QStringLiteral(" LIKE ") + Contains(text) + QStringLiteral(" ORDER BY ") + list.Column;
}

QString LookupSql(const TPickList &list, const QString &rootCode, const QString &text)
{
    // Always filtered by ARCHIVE_TYPE_ID, whatever ByCategory says; an empty text gives LIKE '%%'.
    return QStringLiteral("SELECT ") + list.Column + QStringLiteral(" FROM ") + list.Table
           + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ") + Engine::QuotedStr(rootCode) + QStringLiteral(" AND ")
           + list.Column + QStringLiteral("  LIKE ") + Contains(text) + QStringLiteral(" ORDER BY ") + list.Column;
}

QStringList Values(const TPickList &list, const QString &rootCode)
{
    try {
        // A database error yields an empty list, the same as a list with no values.
        auto q = OpenSQL(kDatabaseName, ListSql(list, rootCode));
        return ColumnTexts(*q, list.Column);
    } catch (const EDBEngineError &) {
        return {};
    }
}

void SetUpQuery(TKXQuery &query, const TPickList &list, const QString &rootCode, const QString &title)
{
    const QString &c = list.Column;
    query.SetDatabaseName(kDatabaseName);
    query.SetTableName(list.Table, false);
    query.SetSql(ListSql(list, rootCode));
    QStringList columns{c};
    // Rows are found by their old values (:OLD_...), so the value itself can be edited; for a
    // category list the row is identified by category and value together.
    QString where = c + QStringLiteral(" = :OLD_") + c;
    if (list.ByCategory) {
        columns << kKeyColumn;
        where = kKeyColumn + QStringLiteral(" = :OLD_") + kKeyColumn + QStringLiteral(" and ") + where;
    }
    // The four stamp columns are written by both the update and the insert.
    columns << QStringLiteral("EDIT_NAME") << QStringLiteral("EDIT_DATE") << QStringLiteral("CREATE_NAME")
            << QStringLiteral("CREATE_DATE");
    QStringList sets, params;
    // Each column gives "col = :col" for the update and ":col" for the insert, in the same order
    // as the column list.
    for (const QString &col : columns) {
        sets << col + QStringLiteral(" = :") + col;
        params << QStringLiteral(":") + col;
    }
    query.SetUpdateSql(QStringLiteral("update ") + list.Table + QStringLiteral("\nset\n  ") + sets.join(",\n  ")
                           + QStringLiteral("\nwhere\n  ") + where,
                       QStringLiteral("insert into ") + list.Table + QStringLiteral("\n  (") + columns.join(", ")
                           + QStringLiteral(")\nvalues\n  (") + params.join(", ") + QStringLiteral(")"),
                       QStringLiteral("delete from ") + list.Table + QStringLiteral("\nwhere\n  ") + where);

    // Creation stamps are filled on insert and edit stamps on editing.
    query.SetInsertData(QuerySetup::CreateStamps());
    query.SetEditData(QuerySetup::EditStamps());

    // The duplicate check covers the value alone, or the value with the category, so the same
    // value may appear under different categories.
    QList<TCheckTerm> terms{QuerySetup::Term(c)};
    if (list.ByCategory)
        terms << QuerySetup::Term(kKeyColumn);
    query.SetCheckData({QuerySetup::Duplicate(list.Table, terms, c, title + QStringLiteral("重复"))});

    // An empty value would be a list entry nobody can pick.
    TFieldsData field = QuerySetup::Field(c, title, QStringLiteral("C"), true);
    field.DisplayWidth = 60;
    field.EditorKind = QStringLiteral("T");
    // The value field comes first, followed by the stamp fields.
    query.SetFieldsData(TFieldsDataArray{field} + QuerySetup::StampFields());
}

bool Lookup(const QString &column, QString &text, QString &flag, const QString &title, const QString &rootCode,
            const TValueChooser &chooser)
{
    // A column without a list returns false without showing any message.
    const std::optional<TPickList> list = ForColumn(column);
    if (!list)
        return false;
    const QString sql = LookupSql(*list, rootCode, text);
    bool any = false;
    try {
        // The statement is run only to see whether a row exists; the chooser gets the same
        // statement to display the values.
        any = OpenSQL(kDatabaseName, sql)->next();
    } catch (const EDBEngineError &) {
        // On a database error the message is shown and text and flag stay unchanged.
        ShowInfo(QStringLiteral("数据库操作过程发生错误"));
        return false;
    }
    if (!any) {
        ShowInfo(QStringLiteral("不能找到符合查找条件的") + title);
        return false;
    }
    QString chosen;
    // With no chooser, or when nothing is picked, false is returned and text and flag stay
    // unchanged.
    if (!chooser || !chooser(sql, title, &chosen))
        return false;
    text = chosen;
    flag = QStringLiteral("0");
    return true;
}

} // namespace PickList
