#pragma once
// "操作日志查询窗口": which entries of the operations log a filter lists, newest first, and the
// columns it shows. For the administrator, and for users given the right of its own. No widgets.
#include "data/KXQueryTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace OperationLogQuery {

inline const QString kGroup = QStringLiteral("系统管理");
inline const QString kProgram = QStringLiteral("操作日志查询");
inline const QString kAll = QStringLiteral("全部");

struct TFilter {
    QString user;
    QDate from; // invalid: no bound
    QDate to;
    QString action; // empty or kAll: every kind
    QString archiveId;
    QString archiveRecordId; // one archive's entries (the register's row)
};

// The kinds of action, kAll first.
QStringList ActionKinds();
QString ListSql(const TFilter &filter);
// What the filter asks for, in words, for the window's label.
QString Describe(const TFilter &filter);
TFieldsDataArray FieldList();
// A refusal of the filter (an end before the start), or empty.
QString Refusal(const TFilter &filter);

} // namespace OperationLogQuery
