/*
 * Shows message lines, one per line, in a read-only text box; 保存 writes them to a file the user
 * picks and 关闭 accepts the dialog.
 */
#include "controls/ErrorMsgUnit.h"

#include "controls/ButtonRowUnit.h"
#include "data/KXFun.h"
#include "data/UiSeam.h"

#include <QFile>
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
    auto *buttons = new TButtonRow(this);
    button_save = buttons->Add("button_save", QStringLiteral("保存"), [this] { button_saveClick(); });
    button_close = buttons->Add("button_close", QStringLiteral("关闭"), [this] { accept(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo);
    layout->addLayout(buttons);
    resize(560, 400);
}

void TErrorMsgForm::button_saveClick()
{
    const QString file = Ui().chooseSaveFile(QStringLiteral("保存"), m_proposed, QStringLiteral("txt|*.txt"));
    // An empty name means the user cancelled the file dialog.
    if (file.isEmpty())
        return;
    // Written as UTF-8 with one trailing newline; on failure the window stays open and shows a
    // message.
    if (!SaveFileWhole(file, Memo->toPlainText().toUtf8() + '\n'))
        ShowInfo(QStringLiteral("文件保存错误"));
}
