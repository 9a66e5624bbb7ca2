/*
 * Builds the "边框线" dialog: for each of the four sides a check box and a width spin box, both
 * seeded from the given cell's Borders, plus two buttons that tick or untick all four checks at
 * once. After the dialog is accepted, the caller reads each side back through Border, which pairs
 * that side's check state with its spin value.
 */
#include "printing/BorderFormUnit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>

TBorderForm::TBorderForm(const TReportCell &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BorderForm"));
    setWindowTitle(QStringLiteral("边框线"));
    static const char *const names[] = {"左边线", "上边线", "右边线", "下边线"};
    auto *grid = new QGridLayout(this);
    // The side index 0..3 follows the order of names and of current.Borders, so Border(side) later
    // returns the same side it was seeded from.
    for (int side = 0; side < 4; ++side) {
        Checks[side] = new QCheckBox(QString::fromUtf8(names[side]), this);
        Checks[side]->setObjectName(QStringLiteral("Check%1").arg(side));
        Checks[side]->setChecked(current.Borders[side].On);
        Widths[side] = new QSpinBox(this);
        Widths[side]->setObjectName(QStringLiteral("Width%1").arg(side));
        // A stored width outside 1..10 is clamped by setValue, so accepting the dialog writes the
        // clamped width back.
        Widths[side]->setRange(1, 10);
        Widths[side]->setValue(current.Borders[side].Width);
        grid->addWidget(Checks[side], side, 0);
        grid->addWidget(Widths[side], side, 1);
    }
    button_all = new QPushButton(QStringLiteral("添加全部"), this);
    button_all->setObjectName(QStringLiteral("button_all"));
    button_none = new QPushButton(QStringLiteral("取消全部"), this);
    button_none->setObjectName(QStringLiteral("button_none"));
    grid->addWidget(button_all, 4, 0);
    grid->addWidget(button_none, 4, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 5, 0, 1, 2);
    connect(button_all, &QPushButton::clicked, this, [this] {
        for (QCheckBox *check : Checks)
            check->setChecked(true);
    });
    connect(button_none, &QPushButton::clicked, this, [this] {
        for (QCheckBox *check : Checks)
            check->setChecked(false);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Reads the widgets as they stand, so it is meaningful after the dialog closes; side must be 0..3.
TCellBorder TBorderForm::Border(int side) const { return {Checks[side]->isChecked(), Widths[side]->value()}; }
