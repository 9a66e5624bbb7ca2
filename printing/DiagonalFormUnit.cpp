/*
 * Edits a set of diagonal-line flags as six check boxes. The constructor ticks each box whose flag
 * is set in bits, and Bits() ORs the ticked ones back together. Both go through kBits, so index i
 * always stands for the same flag.
 */
#include "printing/DiagonalFormUnit.h"

#include "printing/ReportTemplateLogic.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>

namespace {
constexpr int kBits[6] = {dgLeft1, dgLeft2, dgLeft3, dgRight1, dgRight2, dgRight3};
}

TDiagonalForm::TDiagonalForm(int bits, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DiagonalForm"));
    setWindowTitle(QStringLiteral("斜线设置"));
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < 6; ++i) {
        const QString name = (i < 3 ? QStringLiteral("左斜线") : QStringLiteral("右斜线")) + QString::number(i % 3 + 1);
        Checks[i] = new QCheckBox(name, this);
        Checks[i]->setObjectName(QStringLiteral("Check%1").arg(i));
        Checks[i]->setChecked(bits & kBits[i]);
        // Rows 0 to 2 hold numbers 1 to 3, with the left lines in column 0 and the right lines in
        // column 1. The buttons span row 3 across both columns.
        grid->addWidget(Checks[i], i % 3, i / 3);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 3, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TDiagonalForm::Bits() const
{
    int bits = 0;
    for (int i = 0; i < 6; ++i) {
        if (Checks[i]->isChecked())
            bits |= kBits[i];
    }
    return bits;
}
