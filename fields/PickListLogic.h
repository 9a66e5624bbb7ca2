#pragma once
// Pick lists: the maintained values of a text column entered by list, one table per column,
// kept per first-level category (and the category-less borrower list). Gives the list windows
// their query set-up and the search dialogs their lookups.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TKXQuery;

struct TPickList {
    QString Table;  // KX_TEXT_FIELD3_TABLE, ...
    QString Column; // TEXT_FIELD3, ...
    bool ByCategory = true; // rows keyed by ARCHIVE_TYPE_ID together with the value
};

// Shows matching values and lets the user pick one: (statement listing the values, column
// title, chosen value) -> true when a value was picked.
using TValueChooser = std::function<bool(const QString &sql, const QString &title, QString *chosen)>;

namespace PickList {

inline const QString kKeyColumn = QStringLiteral("ARCHIVE_TYPE_ID");

// The list of an archive or item text column (TEXT_FIELD1…12, DETAIL_TEXT_FIELD1…12); none for
// any other name, so only the program's own table and column names reach SQL.
std::optional<TPickList> ForColumn(const QString &column);
// The 24 lists, archive columns first.
QList<TPickList> All();
// The borrower list of the lending window.
TPickList LendNames();

// The rows of one list: a category's values, or every value of a category-less list.
QString ListSql(const TPickList &list, const QString &rootCode);
// Category-less list filtered by a typed text (contained anywhere in the value).
QString SearchSql(const TPickList &list, const QString &text);
// Values of a category containing text (all of them for an empty text), for the lookups.
QString LookupSql(const TPickList &list, const QString &rootCode, const QString &text);
// The values the list holds for the category, in order.
QStringList Values(const TPickList &list, const QString &rootCode);

// Makes query the list window's data set: statement, table, update statements, creation and
// edit stamps, and the duplicate check (title + "重复").
void SetUpQuery(TKXQuery &query, const TPickList &list, const QString &rootCode, const QString &title);

// The lookup of a search dialog for one text column: lists the category's values containing
// text through chooser; a pick sets text to the value and flag to "0" and returns true;
// otherwise both stay. No value at all: "不能找到符合查找条件的" + title.
bool Lookup(const QString &column, QString &text, QString &flag, const QString &title, const QString &rootCode,
            const TValueChooser &chooser);

} // namespace PickList
