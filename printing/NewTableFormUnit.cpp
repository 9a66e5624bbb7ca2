/*
 * Asks for the row and column counts of a new table, preset to 10 and 6. The validators limit
 * typing to whole numbers from 1 to 200. Rows and Columns parse the current text each time they
 * are called. The OK handler checks the counts again before accepting, because the validator still
 * lets an emptied field stand.
 */
#include "printing/NewTableFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "data/KXFun.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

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
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("行："), EditRows);
    form->addRow(QStringLiteral("列："), EditColumns);
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定"), [this] { button_okClick(); }, Qt::Key_F3);
    // Enter in either number makes the table.
    button_ok->setDefault(true);
    button_cancel = buttons->Add("button_cancel", QStringLiteral("取消"), [this] { reject(); });
    form->addRow(buttons);
}

// toInt gives 0 for empty or non-numeric text, and button_okClick turns 0 away.
int TNewTableForm::Rows() const { return EditRows->text().toInt(); }
int TNewTableForm::Columns() const { return EditColumns->text().toInt(); }

void TNewTableForm::button_okClick()
{
    // For example, clearing the rows field gives Rows() == 0; the message is shown and the dialog
    // stays open.
    if (Rows() < 1 || Columns() < 1) {
        ShowInfo(QStringLiteral("行数和列数必须大于零"));
        return;
    }
    accept();
}
