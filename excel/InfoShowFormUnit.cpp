/*
 * A read-only dialog that shows the given lines one per line, with a close button. Closing by the
 * button or by F4 accepts it.
 */
#include "excel/InfoShowFormUnit.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TInfoShowForm::TInfoShowForm(const QStringList &lines, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InfoShowForm"));
    setWindowTitle(QStringLiteral("信息显示窗口"));
    resize(560, 400);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(lines.join(u'\n'));
    button_close = new QPushButton(QStringLiteral("关闭"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    // The button does not become the default when it has focus, so Enter alone does not press it.
    button_close->setAutoDefault(false);
    connect(button_close, &QPushButton::clicked, this, &QDialog::accept);
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { accept(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_close);
    layout->addLayout(buttons);
}
