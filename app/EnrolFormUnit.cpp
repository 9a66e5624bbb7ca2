/*
 * First-run dialog for entering the organisation and the first administrator. OK gathers the five
 * inputs and the hidden combo's text into a TEnrolInput and runs TEnrolment. On failure the input
 * it names gets the focus. On success the dialog hides, runs the auto-ID setup, shows the
 * confirmation, creates the report templates, accepts and opens the help page. The event filter
 * turns Enter into a move to the next input.
 */
#include "app/EnrolFormUnit.h"

#include "app/HelpLogic.h"
#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "fields/SetAutoIDFormUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/EngineUnit.h"
#include "data/ReportTemplateRowsUnit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Masked inputs show password dots instead of the typed text.
TKXEdit *makeInput(QWidget *parent, const char *name, int maxLength, bool masked = false)
{
    auto *edit = new TKXEdit(parent);
    edit->setColor(EditColor);
    edit->setColorOnFocus(FocusColor);
    edit->setObjectName(QLatin1StringView(name));
    edit->setMaxLength(maxLength);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

TEnrolForm::TEnrolForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnrolForm"));
    setWindowTitle(QStringLiteral("注册窗口"));
    KXEdit1 = makeInput(this, "KXEdit1", 40);
    // The user number is limited to 6 characters and typed in upper case.
    KXEdit4 = makeInput(this, "KXEdit4", 6);
    KXEdit4->setCharCase(ecUpperCase);
    KXEdit5 = makeInput(this, "KXEdit5", 20);
    KXEdit2 = makeInput(this, "KXEdit2", 10, true);
    KXEdit3 = makeInput(this, "KXEdit3", 10, true);
    KXComboBox1 = new QComboBox(this);
    KXComboBox1->setObjectName(QStringLiteral("KXComboBox1"));
    // The combo is hidden and holds two empty items. Its current text becomes the input method
    // that Run stores.
    KXComboBox1->addItems({QString(), QString()});
    KXComboBox1->hide();
    auto *buttons = new TButtonRow(this);
    // F3 and F4 act as shortcuts for these two buttons.
    button_ok = buttons->Add("button_ok", QStringLiteral("确认F3"), [this] { button_okClick(); }, Qt::Key_F3);
    button_close = buttons->Add("button_close", QStringLiteral("关闭F4"), [this] { reject(); }, Qt::Key_F4);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("单位名称"), KXEdit1);
    form->addRow(QStringLiteral("用户编号"), KXEdit4);
    form->addRow(QStringLiteral("用户姓名"), KXEdit5);
    form->addRow(QStringLiteral("用户口令"), KXEdit2);
    form->addRow(QStringLiteral("确认口令"), KXEdit3);
    auto *hint = new QLabel(QStringLiteral("自己输入:单位名称、 用户编号、用户姓名、口令等！"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addLayout(buttons);
    KXEdit1->setMinimumWidth(260);

    // The filter is installed on each input so eventFilter sees Enter typed in any of them.
    for (TKXEdit *edit : {KXEdit1, KXEdit4, KXEdit5, KXEdit2, KXEdit3})
        edit->installEventFilter(this);
    KXEdit1->setFocus();
}

// Maps a failed field to its input. Field::None gives nullptr, so the focus stays where it is.
TKXEdit *TEnrolForm::inputFor(TEnrolment::Field field) const
{
    switch (field) {
    case TEnrolment::Field::Company:
        return KXEdit1;
    case TEnrolment::Field::UserId:
        return KXEdit4;
    case TEnrolment::Field::UserName:
        return KXEdit5;
    case TEnrolment::Field::Password:
        return KXEdit2;
    case TEnrolment::Field::Confirmation:
        return KXEdit3;
    case TEnrolment::Field::None:
        break;
    }
    return nullptr;
}

void TEnrolForm::button_okClick()
{
    const TEnrolInput input{KXEdit1->text(), KXEdit4->text(), KXEdit5->text(),
                            KXEdit2->text(), KXEdit3->text(), KXComboBox1->currentText()};
    TEnrolment enrolment;
    // Run has already shown the message by the time it returns false.
    if (!enrolment.Run(input)) {
        if (TKXEdit *edit = inputFor(enrolment.failedField()))
            edit->setFocus();
        return;
    }
    // The dialog is hidden, not closed, while the auto-ID form runs with it as parent. The
    // confirmation is then shown without a parent.
    hide();
    TSetAutoIDForm::Execute(this);
    ShowInfoOn(nullptr, TEnrolment::ConfirmationText(input));
    createTemplates();
    // The dialog is accepted before the help page opens. A help failure is only reported.
    accept();
    if (const QString failure = OpenHelpFile(); !failure.isEmpty())
        ShowInfo(failure);
}

void TEnrolForm::createTemplates()
{
    bool ok = false;
    {
        // Templates belong to first-level categories; those without any get the shipped ones.
        TProgressScope progress(QStringLiteral("正在建立报表数据......"));
        // There is a single step, so the bar goes straight from 0 to 1.
        progress.SetMaximum(1);
        ok = CreateMissingCategoryTemplates(Engine::Database(), DataPath);
        progress.SetPosition(1);
    }
    // The templates are a convenience: a failure is reported and setup still completes.
    if (!ok)
        ShowInfo(QStringLiteral("报表建立过程发生错误"));
}

bool TEnrolForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the confirmation input moves the focus onto OK without pressing it.
            if (watched == KXEdit3)
                button_ok->setFocus();
            else
                focusNextChild();
            // Returning true consumes the Enter, so QDialog does not also handle it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
