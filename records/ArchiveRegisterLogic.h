#pragma once
// What the archive register works out without a window: the grid and search columns of a top
// category, the conditions and statement of its list, the sort keys, and the rules its query
// carries (update statements, checks, generated values, stamps).
#include "fields/FieldDefinitionLogic.h"

#include <QString>

class TKXQuery;

namespace ArchiveRegister {

inline const QString kMasterTable = QStringLiteral("KX_ARCHIVE_MASTER_TABLE");
// A condition no archive meets: the list shows nothing.
inline const QString kNothing = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
// The category condition while no category is selected.
inline const QString kNoCategory = QStringLiteral("ARCHIVE_TYPE_ID = 'A'");
inline const QString kLabelHead = QStringLiteral("查找条件：");
inline const QString kLabelNothing = QStringLiteral("查找条件：不显示资料");
inline const QString kDefaultSort = QStringLiteral(" ORDER BY ARCHIVE_ID");

// Grid and search columns: the category name, the defined fields (the six defaults when there
// are none), the creation and edit stamps, then the hidden keys.
TFieldsDataArray FieldList(const TFieldDefinitions &definitions);

// Archives filed under the category or below it (the prefix test on the code).
QString CategoryCondition(const QString &typeCode);
// The list's WHERE condition: the search condition (may be empty) and the category condition.
QString WhereCondition(const QString &search, const QString &category);
// The list statement: every column of the archive table (the register's, or the intake's) and
// the category's name.
QString ListSql(const QString &where, const QString &table = kMasterTable);

// The title a column has in the definitions, or fallback.
QString TitleOf(const TFieldDefinitions &definitions, const QString &fieldName, const QString &fallback);

// An archive number as a scanner types it (a box label's barcode, then Enter): the archives of
// that number, by the number's index. Raises EDBEngineError.
struct TNumberHit {
    QString RecordId;
    QString TypeId;
};
QList<TNumberHit> FindNumber(const QString &number);
// The search line "<the number's title> 等于 number" over the register's fields: the condition
// and the label that shows it; false when the fields do not offer the number.
bool NumberCondition(const TFieldsDataArray &fields, const QString &number, QString *condition, QString *label);

// The register's query: archive table, update statements, field list, the check list and the
// generated values of the numbering scheme, the edit stamps.
void SetUpQuery(TKXQuery &query, const TFieldDefinitions &definitions, bool autoNumber);
// The table a query writes and its update statements (every column, rows found by their key).
void SetTable(TKXQuery &query, const QString &table);

} // namespace ArchiveRegister
