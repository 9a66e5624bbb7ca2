#pragma once
// What the lending query works out without a window: the lendings of a category branch joined
// with their archives (alias A the lending, B its archive), its columns and search fields, the
// status a search line asks for, the overdue list and the sort choices.
#include "data/KXQueryTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace LendQuery {

// A condition no lending meets.
inline const QString kNothing = QStringLiteral("A.LEND_ID = 'LEND_ID'");
inline const QString kLabelNothing = QStringLiteral("查找条件：不显示资料");
inline const QString kReturned = QStringLiteral("已归还");
inline const QString kOut = QStringLiteral("未归还");

// The search ID of a status ("已归还" / "未归还"), the column behind alias when one is given;
// empty for any other text.
QString StatusCondition(const QString &status, const QString &alias);

// The condition label of the overdue list the main window opens the query with.
QString OverdueLabel(const QDate &today);

// The lendings joined with their archives, then the search condition (may be empty) and the
// category condition (ArchiveBranchCondition).
QString ListSql(const QString &search, const QString &category);

// Grid and search columns; STATUS is searched through the status chooser only.
TFieldsDataArray FieldList(const QString &numberTitle, const QString &nameTitle);

// "按…排序" in the order offered, and the clause of each (1-based choice).
QStringList SortCaptions(const QString &numberTitle, const QString &nameTitle);
QString SortClause(int choice);

} // namespace LendQuery
