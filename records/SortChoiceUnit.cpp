#include "records/SortChoiceUnit.h"

#include "catalogue/SelectItemFormUnit.h"
#include "controls/ModalUnit.h"

QString AskSortField(QWidget *owner, const TFieldDefinitions &keys)
{
    if (keys.size() <= 1)
        return {};
    TSelectItemForm dialog(owner);
    dialog.setWindowTitle(QStringLiteral("排序方式选择"));
    for (const TFieldDefinition &key : keys)
        dialog.AddItem(QStringLiteral("按") + key.DisplayName + QStringLiteral("排序"));
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.Choice() < 1)
        return {};
    return keys[dialog.Choice() - 1].FieldName;
}
