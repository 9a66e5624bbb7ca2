#include "records/SortChoiceUnit.h"

#include "controls/PrintChoiceUnit.h"

QString AskSortClause(QWidget *owner, const TFieldDefinitions &definitions, bool detail)
{
    const TFieldDefinitions keys = FieldDefinitions::SortKeys(definitions);
    if (keys.size() <= 1)
        return FieldDefinitions::SortClause(QString(), detail);
    QStringList captions, fields;
    for (const TFieldDefinition &key : keys) {
        captions << key.DisplayName;
        fields << key.FieldName;
    }
    // The clause is made again from the chosen field, which keeps it to a column of the table.
    const QString chosen = SelectSortOrder(owner, captions, fields, QString(), QStringLiteral("排序方式选择"));
    return FieldDefinitions::SortClause(chosen.mid(QStringLiteral(" ORDER BY ").size()), detail);
}
