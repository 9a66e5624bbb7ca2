#pragma once
// The print commands of the list windows: the archive lists open "打印报表选择窗口" on their own
// rows; the fixed lists (users, categories) go straight into "打印预览窗口".
#include "printing/ListReportLogic.h"

#include <memory>
#include <optional>

class QString;
class QWidget;
class TKXQuery;
class TPrevForm;

namespace ListPrint {

// The archive register: every listed archive.
void ArchiveList(QWidget *owner, TKXQuery *archives, const QString &topCode);
// The archive editor: the archive it shows.
void ArchiveCurrent(QWidget *owner, TKXQuery *archives, const QString &topCode);
// The items window: the register's current archive with its items.
void ArchiveItems(QWidget *owner, TKXQuery *archives, TKXQuery *items, const QString &topCode);
// The lending window: the current archive with its lendings.
void ArchiveLendings(QWidget *owner, TKXQuery *archives, TKXQuery *lendings, const QString &topCode);
// The filing intake list.
void IntakeList(QWidget *owner, TKXQuery *intake, const QString &topCode);
// The detail query and the lending query: their result rows.
void DetailQuery(QWidget *owner, TKXQuery *rows, const QString &topCode);
void LendQuery(QWidget *owner, TKXQuery *rows, const QString &topCode, const QString &numberTitle,
               const QString &nameTitle);

// The category window: the list from code down, numbered among siblings in the names or in a
// "序号" column.
TPrevForm *CategoryList(QWidget *owner, const QString &code, bool numberColumn);
// The user window: the users it lists.
TPrevForm *UserList(QWidget *owner, TKXQuery *users);
// The operations log window: the entries it lists (the export has every column).
TPrevForm *OperationLogList(QWidget *owner, TKXQuery *entries);

// A fixed list report over rows: "没有数据" when there is no row; otherwise the pages are counted
// and laid out under the progress window and shown in "打印预览窗口" (owned by owner), which
// offers "导到Excel" of the same rows when excel is given. Null when nothing was shown.
TPrevForm *FixedList(QWidget *owner, const TListReport &report, const std::shared_ptr<TReportDataSet> &rows,
                     const std::optional<TExcelExport> &excel = {});

} // namespace ListPrint
