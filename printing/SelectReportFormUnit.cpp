#include "printing/SelectReportFormUnit.h"

#include "data/KXFun.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

TSelectReportForm::TSelectReportForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SelectReportForm"));
    setWindowTitle(QStringLiteral("打印选择窗口"));
    auto *layout = new QVBoxLayout(this);
    auto option = [this, layout](const char *name) {
        auto *button = new QRadioButton(this);
        button->setObjectName(QLatin1StringView(name));
        button->setMinimumWidth(240);
        button->hide();
        layout->addWidget(button);
        return button;
    };
    RadioButton1 = option("RadioButton1");
    RadioButton2 = option("RadioButton2");
    RadioButton3 = option("RadioButton3");
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_close = new QPushButton(QStringLiteral("关闭"), this);
    Button_close->setObjectName(QStringLiteral("Button_close"));
    for (QPushButton *button : {Button_ok, Button_close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_ok);
    buttons->addWidget(Button_close);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Button_ok, &QPushButton::clicked, this, &TSelectReportForm::Button_okClick);
    connect(Button_close, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { Button_okClick(); });
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { reject(); });
}

void TSelectReportForm::SetOptions(const QStringList &texts)
{
    const QList<QRadioButton *> options{RadioButton1, RadioButton2, RadioButton3};
    for (int i = 0; i < options.size(); ++i) {
        options[i]->setText(texts.value(i));
        options[i]->setVisible(i < texts.size());
    }
}

void TSelectReportForm::Button_okClick()
{
    const QList<QRadioButton *> options{RadioButton1, RadioButton2, RadioButton3};
    for (int i = 0; i < options.size(); ++i) {
        if (options[i]->isChecked() && !options[i]->isHidden()) {
            m_choice = i + 1;
            accept();
            return;
        }
    }
    ShowInfo(QStringLiteral("必须选择一个选项"));
}
