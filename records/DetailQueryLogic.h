#pragma once
// What the item query works out without a window: items joined with their archives (alias A the
// item, B its archive), the search fields of either, and the list statement.
#include "fields/FieldDefinitionLogic.h"

#include <QString>

namespace DetailQuery {

// A condition no item meets.
inline const QString kNothing = QStringLiteral("A.DETAIL_RECORD_ID = 'DETAIL_RECORD_ID'");
// Given to the search dialog, so that it offers "全部数据".
inline const QString kSearchTable = QStringLiteral("SELECT  *  FROM  KX_ARCHIVE_DETAIL_TABLE ");
inline const QString kDefaultSort = QStringLiteral(" ORDER BY DETAIL_ARCHIVE_ID");

// The join, then the search condition (may be empty) and the category condition
// (ArchiveBranchCondition).
QString ListSql(const QString &search, const QString &category);

// The same fields, each written behind alias in search conditions.
TFieldsDataArray WithAlias(TFieldsDataArray fields, const QString &alias);
// Searching by archives: the register's fields of the top category, behind alias B.
TFieldsDataArray ArchiveFields(const TFieldDefinitions &archiveDefinitions);

} // namespace DetailQuery
