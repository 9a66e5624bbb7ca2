#include "app/ImesFormUnit.h"

#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

QStringList TImesForm::SystemInputMethods()
{
    QStringList names;
    const QString current = qEnvironmentVariable("QT_IM_MODULE");
    if (!current.isEmpty())
        names << current;
    for (const char *name : {"fcitx5", "fcitx", "ibus"})
        if (!names.contains(QLatin1StringView(name)) && !QStandardPaths::findExecutable(QLatin1StringView(name)).isEmpty())
            names << QLatin1StringView(name);
    return names;
}

TImesForm::TImesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImesForm"));
    setWindowTitle(QStringLiteral("输入法选择窗口"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(SystemInputMethods() + QStringList{QString(), QString(), QString()});
    const auto current = ListBox1->findItems(ImeName, Qt::MatchExactly);
    ListBox1->setCurrentItem(current.isEmpty() ? ListBox1->item(0) : current.first());
    button_ok = new QPushButton(QStringLiteral("确定F3"), this);
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_close = new QPushButton(QStringLiteral("关闭F4"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_ok);
    buttons->addWidget(button_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);
    connect(button_ok, &QPushButton::clicked, this, &TImesForm::button_okClick);
    connect(button_close, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { button_okClick(); });
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { reject(); });
}

void TImesForm::button_okClick()
{
    ImeName = ListBox1->currentItem() ? ListBox1->currentItem()->text() : QString();
    WriteSetting(SettingName::InputMethod, ImeName);
    accept();
}
