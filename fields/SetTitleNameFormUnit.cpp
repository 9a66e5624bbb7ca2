#include "fields/SetTitleNameFormUnit.h"

#include "controls/KXEditUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "fields/DetailTitleLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TSetTitleNameForm::TSetTitleNameForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetTitleNameForm"));
    setWindowTitle(QStringLiteral("标题编辑修改窗口"));
    KXEdit1 = new TKXEdit(this);
    KXEdit1->setObjectName(QStringLiteral("KXEdit1"));
    KXEdit1->setText(DetailName);
    button_save = new QPushButton(QStringLiteral("保存"), this);
    button_save->setObjectName(QStringLiteral("button_save"));
    button_close = new QPushButton(QStringLiteral("关闭"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    for (QPushButton *b : {button_save, button_close})
        b->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("标题"), this));
    row->addWidget(KXEdit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_save);
    buttons->addWidget(button_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedWidth(320);

    connect(button_save, &QPushButton::clicked, this, &TSetTitleNameForm::button_saveClick);
    connect(button_close, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { button_saveClick(); });
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { reject(); });
}

void TSetTitleNameForm::button_saveClick()
{
    const DetailTitle::SaveResult result = DetailTitle::Save(KXEdit1->text());
    switch (result) {
    case DetailTitle::SaveResult::Empty:
    case DetailTitle::SaveResult::HasSuffix:
        ShowInfo(DetailTitle::Message(result));
        KXEdit1->setFocus();
        return;
    case DetailTitle::SaveResult::Failed:
        ShowError(DetailTitle::Message(result));
        break;
    case DetailTitle::SaveResult::Saved:
    case DetailTitle::SaveResult::NoProgramRow:
        break;
    }
    result == DetailTitle::SaveResult::Saved ? accept() : reject();
}
