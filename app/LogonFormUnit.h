/*
 * Declares the logon dialog: public widget pointers filled by the constructor, the OK handler, a
 * key filter, and the TLogonCheck that keeps the failure count across clicks.
 */
#pragma once
#include "app/LogonCheckLogic.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "用户登陆窗口": logon by user number or user name.
class TLogonForm : public QDialog {
    Q_OBJECT
public:
    explicit TLogonForm(QWidget *parent = nullptr);
    QComboBox *UserIDBox = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void ButtonOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TLogonCheck m_check;
};
