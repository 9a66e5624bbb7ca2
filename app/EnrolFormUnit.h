#pragma once
#include "app/EnrolUnit.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

// "注册窗口": first-run setup of the organisation and the first administrator.
class TEnrolForm : public QDialog {
    Q_OBJECT
public:
    explicit TEnrolForm(QWidget *parent = nullptr);
    QLineEdit *KXEdit1 = nullptr; // organisation
    QLineEdit *KXEdit4 = nullptr; // user number
    QLineEdit *KXEdit5 = nullptr; // user name
    QLineEdit *KXEdit2 = nullptr; // password
    QLineEdit *KXEdit3 = nullptr; // confirmation
    QComboBox *KXComboBox1 = nullptr;
    QPushButton *button_ok = nullptr;
    QPushButton *button_close = nullptr;

    void button_okClick();

    // Shows the numbering-scheme window (wired by the window that owns it); may stay empty.
    static std::function<void(QWidget *)> ShowNumberingWindow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *inputFor(TEnrolment::Field field) const;
    void createTemplates();
};
