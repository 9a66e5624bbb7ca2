#include "records/SortChoiceUnit.h"

#include "catalogue/SelectItemFormUnit.h"
#include "controls/ModalUnit.h"

QString AskSortClause(QWidget *owner, const TFieldDefinitions &definitions, bool detail)
{
    const TFieldDefinitions keys = FieldDefinitions::SortKeys(definitions);
    if (keys.size() <= 1)
        return FieldDefinitions::SortClause(QString(), detail);
    TSelectItemForm dialog(owner);
    dialog.setWindowTitle(QStringLiteral("排序方式选择"));
    for (const TFieldDefinition &key : keys)
        dialog.AddItem(QStringLiteral("按") + key.DisplayName + QStringLiteral("排序"));
    const bool chosen = ExecModal(&dialog) == QDialog::Accepted && dialog.Choice() >= 1;
    return FieldDefinitions::SortClause(chosen ? keys[dialog.Choice() - 1].FieldName : QString(), detail);
}
