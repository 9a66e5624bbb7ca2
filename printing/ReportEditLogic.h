#pragma once
// The designer's editing commands on a template and the cells selected in it. A command whose
// selection does not fit changes nothing and answers false.
#include "printing/ReportTemplateLogic.h"

#include <functional>

namespace ReportEdit {

using TSelection = QList<int>; // cell ids

// Refused (false) while the template holds lines.
bool NewTable(TReportTemplate &report, int rows, int columns);
// A copy of the first selected cell's line in front of it (one cell or more selected).
bool InsertLine(TReportTemplate &report, const TSelection &selected);
// A copy of the last line at the end (at most one cell selected).
bool AddLine(TReportTemplate &report, const TSelection &selected);
bool DeleteLines(TReportTemplate &report, const TSelection &selected);
// A copy of the selected cell in front of it / of the line's last cell at its end (one cell).
bool InsertCell(TReportTemplate &report, const TSelection &selected);
bool AddCell(TReportTemplate &report, const TSelection &selected);
// The selected cells and the cells merged into them; lines left empty go too.
bool DeleteCells(TReportTemplate &report, const TSelection &selected);
// Fuses the selected cells of each line, then merges the lower lines' into the topmost one.
// Every line's selection must span the same left and right edges.
bool MergeCells(TReportTemplate &report, const TSelection &selected);
// Releases the cells merged into the one selected owner.
bool SplitCell(TReportTemplate &report, const TSelection &selected);
// Divides the one selected cell into count side-by-side cells (at most its width / 12).
bool SplitCellVertically(TReportTemplate &report, const TSelection &selected, int count);
// Runs change on every selected cell; false without a selection.
bool Apply(TReportTemplate &report, const TSelection &selected, const std::function<void(TReportCell &)> &change);

} // namespace ReportEdit
