#pragma once
#include "app/EnrolLogic.h"

#include <QDialog>

class QComboBox;
class TKXEdit;
class QPushButton;

// "注册窗口": first-run setup of the organisation and the first administrator.
class TEnrolForm : public QDialog {
    Q_OBJECT
public:
    explicit TEnrolForm(QWidget *parent = nullptr);
    TKXEdit *KXEdit1 = nullptr; // organisation
    TKXEdit *KXEdit4 = nullptr; // user number
    TKXEdit *KXEdit5 = nullptr; // user name
    TKXEdit *KXEdit2 = nullptr; // password
    TKXEdit *KXEdit3 = nullptr; // confirmation
    QComboBox *KXComboBox1 = nullptr;
    QPushButton *button_ok = nullptr;
    QPushButton *button_close = nullptr;

    void button_okClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TKXEdit *inputFor(TEnrolment::Field field) const;
    void createTemplates();
};
