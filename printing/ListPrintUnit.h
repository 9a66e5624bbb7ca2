#pragma once
// The print commands of the list windows: each opens "打印报表选择窗口" on its own rows.
class QString;
class QWidget;
class TKXQuery;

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

} // namespace ListPrint
