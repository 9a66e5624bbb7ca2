/*
 * Builds the logon dialog and drives it from the keyboard: a name box filled with the active
 * users' names, a password field, and OK and Cancel buttons on F3 and F4. Enter moves the focus
 * forward instead of submitting. OK hands the typed texts to the TLogonCheck member, and its
 * result accepts the dialog, keeps it for another try, or rejects it.
 */
#include "app/LogonFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLogonForm::TLogonForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogonForm"));
    setWindowTitle(QStringLiteral("用户登陆窗口"));
    auto *userBox = new TKXComboBox(this);
    UserIDBox = userBox;
    UserIDBox->setObjectName(QStringLiteral("UserIDBox"));
    UserIDBox->setEditable(true);
    UserIDBox->setMinimumWidth(180);
    auto *passwordEdit = new TKXEdit(this);
    PasswordEdit = passwordEdit;
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto *buttons = new TButtonRow(this);
    ButtonOK = buttons->Add("ButtonOK", QStringLiteral("确定[F3]"), [this] { ButtonOKClick(); }, Qt::Key_F3);
    ButtonCancel = buttons->Add("ButtonCancel", QStringLiteral("取消[F4]"), [this] { reject(); }, Qt::Key_F4);

    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("用户名称"), this), UserIDBox);
    form->addRow(new QLabel(QStringLiteral("用户口令"), this), PasswordEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    for (TKXInputControl *input : std::initializer_list<TKXInputControl *>{userBox, passwordEdit}) {
        input->setColor(EditColor);
        input->setColorOnFocus(FocusColor);
    }
    // An editable combo box receives its keys through its inner line edit, so the filter is
    // installed on both.
    UserIDBox->installEventFilter(this);
    if (UserIDBox->lineEdit())
        UserIDBox->lineEdit()->installEventFilter(this);
    PasswordEdit->installEventFilter(this);

    // Only users whose STOP_RIGHT is '有效' are offered. A database error leaves the list empty, and
    // a user number can still be typed.
    try {
        auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT  USE_NAME from SYS_USER_TABLE WHERE STOP_RIGHT ='有效'"));
        UserIDBox->addItems(ColumnTexts(*q, QStringLiteral("USE_NAME")));
    } catch (const EDBEngineError &) {
        // An unreadable list still lets the user type a number.
    }
    // Clears the text that addItems put into the edit, so no user is preselected.
    UserIDBox->setCurrentText(QString());

    UserIDBox->setFocus();
}

void TLogonForm::ButtonOKClick()
{
    // A wrong password is what is usually retyped: the focus waits there, its text selected, and
    // the message stands clear of it.
    PasswordEdit->setFocus();
    PasswordEdit->selectAll();
    // Ok accepts the dialog, Retry keeps it open, and Refused rejects it just as Cancel does.
    switch (m_check.Try(UserIDBox->currentText(), PasswordEdit->text())) {
    case TLogonCheck::Result::Ok:
        accept();
        break;
    case TLogonCheck::Result::Retry:
        PasswordEdit->setFocus();
        PasswordEdit->selectAll();
        break;
    case TLogonCheck::Result::Refused:
        reject();
        break;
    }
}

bool TLogonForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter only moves the focus, from the name to the password and from the password to OK.
        // Returning true consumes the key, so the dialog does not also act on it as a
        // default-button press.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == PasswordEdit)
                ButtonOK->setFocus();
            else
                PasswordEdit->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
