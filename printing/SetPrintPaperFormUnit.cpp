/*
 * Sets a template's paper in one of two modes fixed at construction. Custom builds spin boxes for
 * width and height in millimetres, while Standard builds combo boxes for printer, paper and
 * orientation. Only the chosen mode's widgets are created and the others stay null, so ApplyTo
 * reads only those. fillPapers rebuilds m_papers and the paper combo box together, which keeps
 * each combo row at the same index as its entry in m_papers.
 */
#include "printing/SetPrintPaperFormUnit.h"

#include "printing/PrinterPaperUnit.h"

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
        // Both sizes are limited to 30 to 2000 mm.
        for (QSpinBox *spin : {SpinWidth, SpinHeight})
            spin->setRange(30, 2000);
        // The page in pixels back to millimetres, by the same factors.
        SpinWidth->setValue(int(std::lround(PixelsToMmX(report.PageWidth))));
        SpinHeight->setValue(int(std::lround(PixelsToMmY(report.PageHeight))));
        form->addRow(QStringLiteral("宽度(毫米)："), SpinWidth);
        form->addRow(QStringLiteral("高度(毫米)："), SpinHeight);
    } else {
        setWindowTitle(QStringLiteral("标准纸张大小设置窗口"));
        ComboPrinter = new QComboBox(this);
        ComboPrinter->setObjectName(QStringLiteral("ComboPrinter"));
        const QStringList printers = Printers::Names();
        ComboPrinter->addItems(printers);
        // The default printer is selected only if its name is in the list; otherwise the first
        // printer stays selected.
        ComboPrinter->setCurrentText(Printers::DefaultName());
        // With no printers the combo box is disabled and shows a placeholder, and fillPapers then
        // passes an empty printer name to Printers::Papers.
        ComboPrinter->setEnabled(!printers.isEmpty());
        if (printers.isEmpty())
            ComboPrinter->addItem(QStringLiteral("未安装打印机"));
        ComboPaper = new QComboBox(this);
        ComboPaper->setObjectName(QStringLiteral("ComboPaper"));
        fillPapers(report.PaperSize, report.PaperWidth, report.PaperLength);
        // When the printer changes, the paper now shown is carried over to the new printer's list
        // by its code and size; m_papers.value gives a default paper when no row is current.
        connect(ComboPrinter, &QComboBox::currentIndexChanged, this, [this] {
            const TStandardPaper shown = m_papers.value(ComboPaper->currentIndex());
            fillPapers(shown.Code, shown.Width, shown.Length);
        });
        ComboOrientation = new QComboBox(this);
        ComboOrientation->setObjectName(QStringLiteral("ComboOrientation"));
        ComboOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
        // A template Orientation of 2 selects the second row, and any other value the first;
        // ApplyTo maps this back.
        ComboOrientation->setCurrentIndex(report.Orientation == 2 ? 1 : 0);
        form->addRow(QStringLiteral("打印机："), ComboPrinter);
        form->addRow(QStringLiteral("纸张："), ComboPaper);
        form->addRow(QStringLiteral("方向："), ComboOrientation);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TSetPrintPaperForm::fillPapers(int code, int width, int length)
{
    // A disabled combo box means there is no printer, so an empty name is passed instead of the
    // placeholder text.
    m_papers = Printers::Papers(ComboPrinter->isEnabled() ? ComboPrinter->currentText() : QString());
    ComboPaper->clear();
    int chosen = -1;
    for (int i = 0; i < m_papers.size(); ++i) {
        const TStandardPaper &paper = m_papers[i];
        ComboPaper->addItem(paper.Name);
        const bool sameSize = paper.Width == width && paper.Length == length;
        // A paper matches on its code unless the code is the custom one, or on its width and
        // length; the first match wins. For example, a custom paper whose width and length equal
        // those of a listed paper selects that paper.
        if (chosen < 0 && ((code != TReportTemplate::kCustomPaper && paper.Code == code) || sameSize))
            chosen = i;
    }
    // With no match, the first paper is selected.
    ComboPaper->setCurrentIndex(qMax(0, chosen));
}

void TSetPrintPaperForm::ApplyTo(TReportTemplate &report) const
{
    if (m_mode == TMode::Custom) {
        // Custom paper always gets orientation 1, and the millimetres are multiplied by 10, so 210
        // becomes 2100.
        report.SetPaper(TReportTemplate::kCustomPaper, 1, SpinWidth->value() * 10, SpinHeight->value() * 10);
        return;
    }
    // An invalid index gives a default-constructed paper.
    const TStandardPaper paper = m_papers.value(ComboPaper->currentIndex());
    // The second orientation row is stored as 2, any other as 1.
    report.SetPaper(paper.Code, ComboOrientation->currentIndex() == 1 ? 2 : 1, paper.Width, paper.Length);
}
