#include "printing/NewTableFormUnit.h"

#include "data/KXFun.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

TNewTableForm::TNewTableForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewTableForm"));
    setWindowTitle(QStringLiteral("请输入表格的行列的数目"));
    EditRows = new QLineEdit(QStringLiteral("10"), this);
    EditRows->setObjectName(QStringLiteral("EditRows"));
    EditColumns = new QLineEdit(QStringLiteral("6"), this);
    EditColumns->setObjectName(QStringLiteral("EditColumns"));
    for (QLineEdit *edit : {EditRows, EditColumns})
        edit->setValidator(new QIntValidator(1, 200, edit));
    button_ok = new QPushButton(QStringLiteral("确定"), this);
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_cancel = new QPushButton(QStringLiteral("取消"), this);
    button_cancel->setObjectName(QStringLiteral("button_cancel"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("行："), EditRows);
    form->addRow(QStringLiteral("列："), EditColumns);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_ok);
    buttons->addWidget(button_cancel);
    form->addRow(buttons);
    connect(button_ok, &QPushButton::clicked, this, &TNewTableForm::button_okClick);
    connect(button_cancel, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { button_okClick(); });
}

int TNewTableForm::Rows() const { return EditRows->text().toInt(); }
int TNewTableForm::Columns() const { return EditColumns->text().toInt(); }

void TNewTableForm::button_okClick()
{
    if (Rows() < 1 || Columns() < 1) {
        ShowInfo(QStringLiteral("行数和列数必须大于零"));
        return;
    }
    accept();
}
