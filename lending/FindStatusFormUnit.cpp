#include "lending/FindStatusFormUnit.h"

#include "controls/KXEditUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "lending/LendQueryLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFindStatusForm::TFindStatusForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindStatusForm"));
    setWindowTitle(QStringLiteral("状态选择窗口"));
    KXComboBox1 = new TKXComboBox(this);
    KXComboBox1->setObjectName(QStringLiteral("KXComboBox1"));
    KXComboBox1->addItems({LendQuery::kReturned, LendQuery::kOut});
    KXComboBox1->setCurrentIndex(-1);
    button_ok = new QPushButton(QStringLiteral("确定"), this);
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_close = new QPushButton(QStringLiteral("关闭"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    for (QPushButton *b : {button_ok, button_close})
        b->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("状态"), this));
    row->addWidget(KXComboBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_ok);
    buttons->addWidget(button_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedWidth(260);

    connect(button_ok, &QPushButton::clicked, this, &TFindStatusForm::button_okClick);
    connect(button_close, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { button_okClick(); });
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { reject(); });
}

void TFindStatusForm::button_okClick()
{
    if (KXComboBox1->currentText().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("必须选择状态"));
        KXComboBox1->setFocus();
        return;
    }
    accept();
}

bool PickLendStatus(QWidget *owner, QString &statusText, QString &condition, const QString &alias)
{
    TFindStatusForm form(owner);
    if (ExecModal(&form) != QDialog::Accepted)
        return false;
    statusText = form.KXComboBox1->currentText();
    condition = LendQuery::StatusCondition(statusText, alias);
    return true;
}
