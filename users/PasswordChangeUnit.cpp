/*
 * Runs the password change dialog: three masked inputs for the old, new and confirming password,
 * passed as typed to PasswordChange::Change. The result decides which input gets the focus and
 * which message is shown. On success, and also on close, the two new inputs are emptied before the
 * window closes.
 */
#include "users/PasswordChangeUnit.h"

#include "controls/KXEditUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "users/PasswordChangeLogic.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Each input takes at most ten characters; the edit cuts off anything longer.
constexpr int kMaxPasswordLength = 10;
}

TPasswordChangeForm::TPasswordChangeForm(QWidget *owner) : TKXBaseForm(owner)
{
    setObjectName(QStringLiteral("PasswordChangeForm"));
    setWindowTitle(QStringLiteral("用户口令修改窗口"));
    auto *form = new QFormLayout;
    // Builds one input: masked, length-capped, coloured while focused, and added to the form as a
    // labelled row.
    auto input = [this, form](const char *name, const QString &label) {
        auto *edit = new TKXEdit(this);
        edit->setObjectName(QLatin1StringView(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(kMaxPasswordLength);
        edit->setColor(EditColor);
        edit->setColorOnFocus(FocusColor);
        form->addRow(new QLabel(label, this), edit);
        return edit;
    };
    KXEdit3 = input("KXEdit3", QStringLiteral("老口令"));
    KXEdit1 = input("KXEdit1", QStringLiteral("新口令"));
    KXEdit2 = input("KXEdit2", QStringLiteral("确认新口令"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QWidget *panel = NewButtonPanel(layout, buttons);
    Button_ok = NewCommandButton(panel, "Button_ok", QStringLiteral("确定[F3]"), Qt::Key_F3,
                                 [this] { Button_okClick(); });
    Button_close = NewCommandButton(panel, "Button_close", QStringLiteral("关闭[F4]"), Qt::Key_F4,
                                    [this] { Button_closeClick(); });
    // Tab goes from the old password to the new one, the confirmation, OK and close, in the order
    // they are shown.
    setTabOrder(KXEdit3, KXEdit1);
    setTabOrder(KXEdit1, KXEdit2);
    setTabOrder(KXEdit2, Button_ok);
    setTabOrder(Button_ok, Button_close);
}

void TPasswordChangeForm::showEvent(QShowEvent *event)
{
    TKXBaseForm::showEvent(event);
    // Only a show made by the program puts the focus on the old password; a show sent by the
    // window system does not.
    if (!event->spontaneous())
        KXEdit3->setFocus();
}

void TPasswordChangeForm::clearNewPasswords()
{
    // Only the new password and its confirmation are cleared; the old password input is left as it
    // is.
    KXEdit1->clear();
    KXEdit2->clear();
}

void TPasswordChangeForm::Button_okClick()
{
    const PasswordChange::TResult result =
        PasswordChange::Change(UserID, KXEdit3->text(), KXEdit1->text(), KXEdit2->text());
    if (result.Ok) {
        // The dialog closes only after the success message has been shown.
        ShowDone(result.Message);
        clearNewPasswords();
        close();
        return;
    }
    // The focus first, so that the message stands clear of the input it speaks of.
    switch (result.Focus) {
    case PasswordChange::TInput::Old:
        KXEdit3->setFocus();
        break;
    case PasswordChange::TInput::New:
        KXEdit1->setFocus();
        break;
    case PasswordChange::TInput::Confirmation:
        KXEdit2->setFocus();
        break;
    case PasswordChange::TInput::None:
        break;
    }
    ShowInfo(result.Message);
}

void TPasswordChangeForm::Button_closeClick()
{
    clearNewPasswords();
    close();
}
