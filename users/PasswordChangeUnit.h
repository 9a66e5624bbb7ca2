#pragma once
// "用户口令修改窗口": the logged-on user changes the own password.
#include "framework/KXBaseFormUnit.h"

class QPushButton;
class TKXEdit;

class TPasswordChangeForm : public TKXBaseForm {
    Q_OBJECT
public:
    explicit TPasswordChangeForm(QWidget *owner = nullptr);

    TKXEdit *KXEdit3; // "老口令"
    TKXEdit *KXEdit1; // "新口令"
    TKXEdit *KXEdit2; // "确认新口令"
    QPushButton *Button_ok;
    QPushButton *Button_close;

    void Button_okClick();
    void Button_closeClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearNewPasswords();
};
