/*
 * Builds the item list statement, items A joined to their archives B, and gives field lists a
 * table alias for search conditions.
 */
#include "records/DetailQueryLogic.h"

#include "data/JoinedListUnit.h"
#include "records/ArchiveRegisterLogic.h"

namespace DetailQuery {

QString ListSql(const QString &search, const QString &category)
{
    return JoinedListSql(QStringLiteral("SELECT A.*,B.ARCHIVE_TYPE_ID FROM KX_ARCHIVE_DETAIL_TABLE A,"
                                        "KX_ARCHIVE_MASTER_TABLE B WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID "),
                         search, category);
}

// The array comes in by value, so only the returned copy carries the alias and the caller's fields
// keep theirs.
TFieldsDataArray WithAlias(TFieldsDataArray fields, const QString &alias)
{
    for (TFieldsData &f : fields)
        f.TableAlias = alias;
    return fields;
}

TFieldsDataArray ArchiveFields(const TFieldDefinitions &archiveDefinitions)
{
    return WithAlias(ArchiveRegister::FieldList(archiveDefinitions), QStringLiteral("B"));
}

} // namespace DetailQuery
