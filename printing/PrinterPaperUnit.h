#pragma once
// The system's printers (CUPS) as templates see them: which printer a job goes to, the paper
// sizes a printer offers, and the paper a new template starts on.
#include "printing/ReportTemplateLogic.h"

#include <QStringList>

class QPrinter;

namespace Printers {

// Every printer of the system; empty without one.
QStringList Names();
// The system's default printer, else the first there is; empty without printers.
QString DefaultName();
// Points printer at DefaultName() unless it names a printer already; false without printers.
bool UseDefault(QPrinter &printer);

// The paper sizes a printer offers, as template papers: the platform's paper code where the
// size has one, a custom size (code 256) with its width and length otherwise. Without the
// printer, the standard sizes of the templates.
QList<TStandardPaper> Papers(const QString &printer);

// A new, empty template on the default printer's paper, portrait; A4 (758 x 1037) without a
// printer.
TReportTemplate NewTemplate();

} // namespace Printers
