/*
 * Reads the system's printers and their paper sizes through QPrinterInfo and maps them onto the
 * template's paper codes and sizes in tenths of a millimetre. Papers and NewTemplate both turn a
 * QPageSize into a template paper through PaperOf.
 */
#include "printing/PrinterPaperUnit.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

namespace Printers {

namespace {

TStandardPaper PaperOf(const QPageSize &size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // A size without a platform paper code (windowsId 0) becomes the custom paper.
    const int code = size.windowsId() > 0 ? size.windowsId() : TReportTemplate::kCustomPaper;
    const QString name = size.name() + QStringLiteral(" (") + QString::number(std::lround(mm.width())) + QStringLiteral(" x ")
                         + QString::number(std::lround(mm.height())) + QStringLiteral(" 毫米)");
    // Width and length are stored in tenths of a millimetre: A4 at 210 x 297 mm gives 2100 x 2970,
    // named "A4 (210 x 297 毫米)".
    return {code, name, int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10))};
}

} // namespace

QStringList Names() { return QPrinterInfo::availablePrinterNames(); }

QString DefaultName()
{
    const QString name = QPrinterInfo::defaultPrinterName();
    if (!name.isEmpty())
        return name;
    const QStringList names = Names();
    return names.isEmpty() ? QString() : names.first();
}

bool UseDefault(QPrinter &printer)
{
    // A name already set on the printer is kept only while that printer still exists.
    if (!printer.printerName().isEmpty() && Names().contains(printer.printerName()))
        return true;
    const QString name = DefaultName();
    if (name.isEmpty())
        return false;
    printer.setPrinterName(name);
    return true;
}

QList<TStandardPaper> Papers(const QString &printer)
{
    if (printer.isEmpty() || !Names().contains(printer))
        return StandardPapers();
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    QList<TStandardPaper> papers;
    for (const QPageSize &size : info.supportedPageSizes()) {
        if (size.isValid())
            papers << PaperOf(size);
    }
    // A printer that reports no valid size falls back to StandardPapers(), the same list used for
    // an unknown printer.
    return papers.isEmpty() ? StandardPapers() : papers;
}

TReportTemplate NewTemplate()
{
    TReportTemplate report;
    const QString printer = DefaultName();
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    // With no printer, or no valid default size, the template keeps its own default paper.
    if (printer.isEmpty() || info.isNull() || !info.defaultPageSize().isValid())
        return report;
    const TStandardPaper paper = PaperOf(info.defaultPageSize());
    report.SetPaper(paper.Code, 1, paper.Width, paper.Length);
    return report;
}

} // namespace Printers
