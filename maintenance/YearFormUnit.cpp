#include "maintenance/YearFormUnit.h"

#include "controls/KXEditUnit.h"
#include "controls/KXKeyMoveUnit.h"
#include "data/KXFun.h"
#include "maintenance/DeleteDataLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TYearForm::TYearForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("YearForm"));
    setWindowTitle(QStringLiteral("删除年份输入窗口"));
    YearEdit = new TKXEdit(this);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    YearEdit->setEditType(etInteger);
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    for (QPushButton *b : {Button_ok, Button_Close})
        b->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("删除年份"), this));
    row->addWidget(YearEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_ok);
    buttons->addWidget(Button_Close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedWidth(280);

    new TKXKeyMover(this, TKXKeyMover::EnterMoves);
    connect(Button_ok, &QPushButton::clicked, this, &TYearForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { Button_okClick(); });
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { reject(); });
}

int TYearForm::Year() const { return YearEdit->text().trimmed().toInt(); }

void TYearForm::Button_okClick()
{
    const QString refusal = DeleteData::YearRefusal(YearEdit->text());
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        YearEdit->setFocus();
        return;
    }
    accept();
}
