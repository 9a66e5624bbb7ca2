#pragma once
// "字段选择窗口" for the item definitions: the same rules on the DETAIL_ columns.
#include "fields/SelectArchiveFieldFormUnit.h"

class TSelectArchiveDetailFieldForm : public TSelectArchiveFieldForm {
    Q_OBJECT
public:
    TSelectArchiveDetailFieldForm(const QString &rootCode, int slot, const TFieldDefinition &current,
                                  QWidget *parent = nullptr);
};
