#include "printing/SetPrintPaperFormUnit.h"

#include "printing/ReportTemplateLogic.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <cmath>

TSetPrintPaperForm::TSetPrintPaperForm(TMode mode, const TReportTemplate &report, QWidget *parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("SetPrintPaperForm"));
    auto *form = new QFormLayout(this);
    if (mode == TMode::Custom) {
        setWindowTitle(QStringLiteral("自定义纸张大小设置窗口"));
        SpinWidth = new QSpinBox(this);
        SpinWidth->setObjectName(QStringLiteral("SpinWidth"));
        SpinHeight = new QSpinBox(this);
        SpinHeight->setObjectName(QStringLiteral("SpinHeight"));
        for (QSpinBox *spin : {SpinWidth, SpinHeight})
            spin->setRange(30, 2000);
        // The page in pixels back to millimetres, by the same factors.
        SpinWidth->setValue(int(std::lround(PixelsToMmX(report.PageWidth))));
        SpinHeight->setValue(int(std::lround(PixelsToMmY(report.PageHeight))));
        form->addRow(QStringLiteral("宽度(毫米)："), SpinWidth);
        form->addRow(QStringLiteral("高度(毫米)："), SpinHeight);
    } else {
        setWindowTitle(QStringLiteral("标准纸张大小设置窗口"));
        ComboPaper = new QComboBox(this);
        ComboPaper->setObjectName(QStringLiteral("ComboPaper"));
        for (const TStandardPaper &paper : StandardPapers()) {
            ComboPaper->addItem(paper.Name, paper.Code);
            if (paper.Code == report.PaperSize)
                ComboPaper->setCurrentIndex(ComboPaper->count() - 1);
        }
        ComboOrientation = new QComboBox(this);
        ComboOrientation->setObjectName(QStringLiteral("ComboOrientation"));
        ComboOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
        ComboOrientation->setCurrentIndex(report.Orientation == 2 ? 1 : 0);
        form->addRow(QStringLiteral("纸张："), ComboPaper);
        form->addRow(QStringLiteral("方向："), ComboOrientation);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TSetPrintPaperForm::ApplyTo(TReportTemplate &report) const
{
    if (m_mode == TMode::Custom)
        report.SetPaper(TReportTemplate::kCustomPaper, 1, SpinWidth->value() * 10, SpinHeight->value() * 10);
    else
        report.SetPaper(ComboPaper->currentData().toInt(), ComboOrientation->currentIndex() == 1 ? 2 : 1, 0, 0);
}
