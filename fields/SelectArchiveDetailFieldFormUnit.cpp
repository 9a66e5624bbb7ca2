/*
 * Item variant of the slot dialog: it only passes detail as true to the shared constructor and
 * renames the object.
 */
#include "fields/SelectArchiveDetailFieldFormUnit.h"

TSelectArchiveDetailFieldForm::TSelectArchiveDetailFieldForm(const QString &rootCode, int slot,
                                                             const TFieldDefinition &current, QWidget *parent)
    : TSelectArchiveFieldForm(rootCode, slot, current, true, parent)
{
    setObjectName(QStringLiteral("SelectArchiveDetailFieldForm"));
}
