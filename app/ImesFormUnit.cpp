/*
 * Dialog that lists the desktop's input methods and stores the one chosen as ImeName and in the
 * settings. SystemInputMethods supplies the list, and the saved ImeName is preselected when it
 * appears in it.
 */
#include "app/ImesFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"

#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

QStringList TImesForm::SystemInputMethods()
{
    QStringList names;
    // The method named in QT_IM_MODULE comes first in the list.
    const QString current = qEnvironmentVariable("QT_IM_MODULE");
    if (!current.isEmpty())
        names << current;
    // Each known framework found on PATH is added once, skipping any name already listed from
    // QT_IM_MODULE.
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
    // Three empty entries follow the methods found.
    ListBox1->addItems(SystemInputMethods() + QStringList{QString(), QString(), QString()});
    const auto current = ListBox1->findItems(ImeName, Qt::MatchExactly);
    // If the saved ImeName is not in the list, the first item is selected instead.
    ListBox1->setCurrentItem(current.isEmpty() ? ListBox1->item(0) : current.first());
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定F3"), [this] { button_okClick(); }, Qt::Key_F3);
    button_close = buttons->Add("button_close", QStringLiteral("关闭F4"), [this] { reject(); }, Qt::Key_F4);
    // Enter in the list takes the method chosen.
    button_ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);
}

void TImesForm::button_okClick()
{
    // With no current item, an empty name is stored.
    ImeName = ListBox1->currentItem() ? ListBox1->currentItem()->text() : QString();
    WriteSetting(SettingName::InputMethod, ImeName);
    accept();
}
