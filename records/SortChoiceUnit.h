#pragma once
// "排序方式选择": the order of a list, asked when the list has more than one sort key.
#include "fields/FieldDefinitionLogic.h"

class QWidget;

// One choice per sort key of the definitions, "按" + its title + "排序"; " ORDER BY " + the
// chosen key's column, or the number's when there is at most one key or the window was closed
// without a choice. detail: the item table.
QString AskSortClause(QWidget *owner, const TFieldDefinitions &definitions, bool detail);
