/*
 * Asks for the title under which a template is saved, prefilled with the caller's title and
 * limited to 90 characters. F3 confirms and F12 closes. OK accepts only a trimmed title that is
 * not empty and that IsStorableText accepts, while Close tells the user that nothing was saved and
 * then rejects. Callers read Title() after the dialog ends.
 */
#include "printing/SavePrintTableFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "data/KXFun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSavePrintTableForm::TSavePrintTableForm(const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SavePrintTableForm"));
    setWindowTitle(QStringLiteral("报表模板标题录入编辑选择窗口"));
    KXEdit1 = new TKXEdit(this);
    KXEdit1->setObjectName(QStringLiteral("KXEdit1"));
    KXEdit1->setMaxLength(90);
    KXEdit1->setText(title);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("报表模板标题"), this));
    row->addWidget(KXEdit1, 1);
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定[F3]"), [this] { button_okClick(); }, Qt::Key_F3);
    button_close = buttons->Add("button_close", QStringLiteral("关闭[F12]"), [this] { button_closeClick(); }, Qt::Key_F12);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

// Because of the trimming, a title made only of spaces counts as empty in button_okClick.
QString TSavePrintTableForm::Title() const { return KXEdit1->text().trimmed(); }

void TSavePrintTableForm::button_okClick()
{
    // The first failing check wins: an empty title first, then text that IsStorableText refuses;
    // an empty refusal means the title is accepted.
    const QString refusal = Title().isEmpty()              ? QStringLiteral("必须输入报表模板标题")
                            : !IsStorableText(Title()) ? UnstorableMessage(QStringLiteral("报表模板标题"))
                                                       : QString();
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        // Focus goes back to the edit so the title can be corrected; the dialog stays open.
        KXEdit1->setFocus();
        return;
    }
    accept();
}

void TSavePrintTableForm::button_closeClick()
{
    // This message is shown on every close through this button, before reject.
    ShowInfo(QStringLiteral("报表模板没有保存到数据库里"));
    reject();
}
