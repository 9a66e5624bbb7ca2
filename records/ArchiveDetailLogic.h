#pragma once
// What the window of an archive's items works out without a window: its grid and search
// columns, the list statement and sort keys, the rules its query carries (item number within the
// archive, record key, stamps).
#include "data/ProgressUnit.h"
#include "fields/FieldDefinitionLogic.h"

#include <QString>
#include <QStringList>

class TKXQuery;

namespace ArchiveDetail {

inline const QString kDetailTable = QStringLiteral("KX_ARCHIVE_DETAIL_TABLE");
inline const QString kDefaultSort = QStringLiteral(" ORDER BY DETAIL_ARCHIVE_ID");

// Grid and search columns: the defined fields (the item number's footer reads "合计", the name
// counts, number columns sum), the stamps, then the hidden keys.
TFieldsDataArray FieldList(const TFieldDefinitions &definitions);

// The items of an archive, in the sort order given (FieldDefinitions::SortClause).
QString ListSql(const QString &archiveKey, const QString &sort);

// The item query: item table and update statements, field list, the number check within the
// archive and the record key check, the generated key, creation stamps, the number (when
// automatic) and the edit stamps.
void SetUpQuery(TKXQuery &query, const TFieldDefinitions &definitions, bool autoNumber, const QString &numberTitle,
                const QString &archiveKey);

// Keys of the items of an archive.
QStringList ItemKeys(const QString &archiveKey);

} // namespace ArchiveDetail
