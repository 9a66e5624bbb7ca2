#include "controls/ErrorMsgUnit.h"

#include "data/KXFun.h"
#include "data/UiSeam.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TErrorMsgForm::TErrorMsgForm(const QStringList &lines, const QString &proposedFileName, QWidget *parent)
    : QDialog(parent), m_proposed(proposedFileName)
{
    setObjectName(QStringLiteral("ErrorMsgForm"));
    setWindowTitle(QStringLiteral("信息显示窗口"));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setPlainText(lines.join(u'\n'));
    button_save = new QPushButton(QStringLiteral("保存"), this);
    button_save->setObjectName(QStringLiteral("button_save"));
    button_close = new QPushButton(QStringLiteral("关闭"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_save);
    buttons->addWidget(button_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo);
    layout->addLayout(buttons);
    resize(560, 400);
    connect(button_save, &QPushButton::clicked, this, &TErrorMsgForm::button_saveClick);
    connect(button_close, &QPushButton::clicked, this, &QDialog::accept);
}

void TErrorMsgForm::button_saveClick()
{
    const QString file = Ui().chooseSaveFile(QStringLiteral("保存"), m_proposed, QStringLiteral("txt|*.txt"));
    if (file.isEmpty())
        return;
    if (!SaveFileWhole(file, Memo->toPlainText().toUtf8() + '\n'))
        ShowInfo(QStringLiteral("文件保存错误"));
}
