#pragma once
// The print commands of the list windows: the archive lists open "打印报表选择窗口" on their own
// rows; the fixed lists (users, categories) go straight into "打印预览窗口".
#include "printing/ListReportLogic.h"

class QString;
class QWidget;
class TKXQuery;
class TPrevForm;
struct TListExport;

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

// A fixed list report over rows: "没有数据" when there is no row; otherwise the pages are counted
// and laid out under the progress window and shown in "打印预览窗口" (owned by owner), which
// offers "导到Excel" of the given columns (field, caption) of the printed rows when columns is
// not empty. Null when nothing was shown.
TPrevForm *FixedList(QWidget *owner, const TListReport &report, const TReportDataSet &rows,
                     const QList<QPair<QString, QString>> &exportColumns = {}, bool exportNumbers = false);

} // namespace ListPrint
