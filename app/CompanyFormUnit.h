#pragma once
#include "framework/KXDFormUnit.h"

class TKXDBEdit;
class TKXNDBGrid;

// "单位资料编辑窗口": the one organisation row, whose name heads the main window.
class TCompanyForm : public TKXDForm {
    Q_OBJECT
public:
    explicit TCompanyForm(QWidget *owner = nullptr);
    TKXNDBGrid *DBGrid1 = nullptr;
    TKXDBEdit *KXDBEdit1 = nullptr; // name
    TKXDBEdit *KXDBEdit2 = nullptr; // address
    TKXDBEdit *KXDBEdit3 = nullptr; // postcode
    TKXDBEdit *KXDBEdit4 = nullptr; // phone
    TKXDBEdit *KXDBEdit5 = nullptr; // note

    void button_saveClick() override;

signals:
    // A save changed CompanyName.
    void CompanyNameChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool queryBeforeInsert();
};
