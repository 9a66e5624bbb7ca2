/*
 * Asks how many side-by-side cells, from 2 to 60, the selected cell is split into; Count() reads
 * the spin box after the dialog ends.
 */
#include "printing/SplitCellFormUnit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

TSplitCellForm::TSplitCellForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SplitCellForm"));
    setWindowTitle(QStringLiteral("横向拆分单元格"));
    SpinCount = new QSpinBox(this);
    SpinCount->setObjectName(QStringLiteral("SpinCount"));
    // The lower limit of 2 means a count of 1 cannot be entered.
    SpinCount->setRange(2, 60);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("拆分数目："), SpinCount);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TSplitCellForm::Count() const { return SpinCount->value(); }
