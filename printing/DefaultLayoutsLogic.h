#pragma once
// The layouts of the five shipped template sources, made from the template model: the archive
// list, the item query list, the archive with its items, the lending list and the lending slip
// of an archive. Their placeholders use the default field titles.
#include "printing/ReportTemplateLogic.h"

namespace DefaultLayouts {

// The layout shipped under a source file name ("200700000007" …); no lines for another name.
TReportTemplate Layout(const QString &sourceFile);

} // namespace DefaultLayouts
