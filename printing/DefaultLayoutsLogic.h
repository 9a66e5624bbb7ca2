#pragma once
// The layouts of the shipped template sources, made from the template model: the archive list,
// the item query list, the archive with its items, the lending list, the lending slip of an
// archive and the sheet of archive box labels. Their placeholders use the default field titles
// (the labels' year and retention term those of the fields titled "年度" and "保管期限").
#include "printing/ReportTemplateLogic.h"

namespace DefaultLayouts {

// The layout shipped under a source file name ("200700000007" …); no lines for another name.
TReportTemplate Layout(const QString &sourceFile);

} // namespace DefaultLayouts
