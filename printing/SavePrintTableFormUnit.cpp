#include "printing/SavePrintTableFormUnit.h"

#include "controls/KXEditUnit.h"
#include "data/KXFun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TSavePrintTableForm::TSavePrintTableForm(const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SavePrintTableForm"));
    setWindowTitle(QStringLiteral("报表模板标题录入编辑选择窗口"));
    KXEdit1 = new TKXEdit(this);
    KXEdit1->setObjectName(QStringLiteral("KXEdit1"));
    KXEdit1->setMaxLength(90);
    KXEdit1->setText(title);
    button_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_close = new QPushButton(QStringLiteral("关闭[F12]"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    for (QPushButton *b : {button_ok, button_close})
        b->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("报表模板标题"), this));
    row->addWidget(KXEdit1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_ok);
    buttons->addWidget(button_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    connect(button_ok, &QPushButton::clicked, this, &TSavePrintTableForm::button_okClick);
    connect(button_close, &QPushButton::clicked, this, &TSavePrintTableForm::button_closeClick);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { button_okClick(); });
    new QShortcut(QKeySequence(Qt::Key_F12), this, [this] { button_closeClick(); });
}

QString TSavePrintTableForm::Title() const { return KXEdit1->text().trimmed(); }

void TSavePrintTableForm::button_okClick()
{
    const QString refusal = Title().isEmpty()              ? QStringLiteral("必须输入报表模板标题")
                            : !IsStorableText(Title()) ? UnstorableMessage(QStringLiteral("报表模板标题"))
                                                       : QString();
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        KXEdit1->setFocus();
        return;
    }
    accept();
}

void TSavePrintTableForm::button_closeClick()
{
    ShowInfo(QStringLiteral("报表模板没有保存到数据库里"));
    reject();
}
