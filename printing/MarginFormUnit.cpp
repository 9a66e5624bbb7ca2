/*
 * Edits a copy of a report template's four margins and its paper size, leaving the caller's
 * template untouched. The constructor fills four spin boxes from the template's MarginMm. It also
 * adds a paper button whose menu opens TSetPrintPaperForm in custom or standard mode, and an
 * accepted paper dialog writes straight into the copy. Result copies the spin boxes into the copy
 * only when it is called, so margins typed in the dialog reach the template only through Result.
 */
#include "printing/MarginFormUnit.h"

#include "controls/ModalUnit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

TMarginForm::TMarginForm(const TReportTemplate &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("MarginForm"));
    setWindowTitle(QStringLiteral("报表属性设置"));
    static const char *const labels[] = {"左边距(毫米)：", "上边距(毫米)：", "右边距(毫米)：", "下边距(毫米)："};
    auto *form = new QFormLayout(this);
    // Index i runs left, top, right, bottom, the same order as MarginMm here and as the
    // SetMarginsMm arguments in Result.
    for (int i = 0; i < 4; ++i) {
        Spins[i] = new QSpinBox(this);
        Spins[i]->setObjectName(QStringLiteral("Spin%1").arg(i));
        // A stored margin outside 0..200 mm is clamped by the spin box when it is set.
        Spins[i]->setRange(0, 200);
        Spins[i]->setValue(report.MarginMm[i]);
        form->addRow(QString::fromUtf8(labels[i]), Spins[i]);
    }
    button_paper = new QPushButton(QStringLiteral("纸张设置"), this);
    button_paper->setObjectName(QStringLiteral("button_paper"));
    auto *menu = new QMenu(button_paper);
    menu->addAction(QStringLiteral("设置自定义纸张大小"), this, [this] { PaperClick(TSetPrintPaperForm::TMode::Custom); });
    menu->addAction(QStringLiteral("设置标准纸张大小"), this, [this] { PaperClick(TSetPrintPaperForm::TMode::Standard); });
    button_paper->setMenu(menu);
    form->addRow(button_paper);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

const TReportTemplate &TMarginForm::Result()
{
    // The margins are written again on each call, so later edits are picked up; paper changes were
    // already written by PaperClick.
    m_report.SetMarginsMm(Spins[0]->value(), Spins[1]->value(), Spins[2]->value(), Spins[3]->value());
    return m_report;
}

void TMarginForm::PaperClick(TSetPrintPaperForm::TMode mode)
{
    TSetPrintPaperForm paper(mode, m_report, this);
    // On Cancel the copy keeps its old paper; on OK only the copy changes, and the caller sees it
    // through Result.
    if (ExecModal(&paper) == QDialog::Accepted)
        paper.ApplyTo(m_report);
}
