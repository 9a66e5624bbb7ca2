#pragma once
// "字段设置窗口" for the item definitions, with "修改标题" for the word items are called by.
#include "fields/SetArchiveFieldFormUnit.h"

class TSetArchiveDetailFieldForm : public TSetArchiveFieldForm {
    Q_OBJECT
public:
    TSetArchiveDetailFieldForm(const QString &rootCode, QWidget *parent = nullptr);

    // As TSetArchiveFieldForm::ShowFor, on the item definitions.
    static bool ShowFor(QWidget *owner, const QString &rootCode);

    QPushButton *BitBtn1; // "修改标题"
    void BitBtn1Click();

protected:
    TSelectArchiveFieldForm *CreateSlotForm(int slot, const TFieldDefinition &current) override;
};
