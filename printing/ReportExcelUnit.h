#pragma once
// "导到Excel" of a report's rows, under the progress window.
#include "excel/ExcelExportLogic.h"

class TReportDataSet;

// Writes rows as excel describes and opens the workbook; false when refused or failed (the
// message was shown).
bool ExportReportRows(const TExcelExport &excel, TReportDataSet *rows);
