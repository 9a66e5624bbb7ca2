#pragma once
// "排序方式选择": the order of a list, asked when the list has more than one sort key.
#include "fields/FieldDefinitionLogic.h"

class QWidget;

// One choice per key, "按" + its title + "排序"; the chosen key's column, or empty when there is
// at most one key or the window was closed without a choice.
QString AskSortField(QWidget *owner, const TFieldDefinitions &keys);
