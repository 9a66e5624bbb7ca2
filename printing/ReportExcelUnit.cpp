/*
 * Wraps the rows in TReportExcelRows and passes them to TKXExcel with the export's columns,
 * titles, name and serial number. The export runs under a progress scope, and its result is
 * returned.
 */
#include "printing/ReportExcelUnit.h"

#include "controls/ProgressScopeUnit.h"
#include "excel/KXExcelUnit.h"
#include "printing/ReportDataSetLogic.h"

bool ExportReportRows(const TExcelExport &excel, TReportDataSet *rows)
{
    const TReportExcelRows read(rows);
    TKXExcel writer;
    writer.DataSet = &read;
    writer.ReportName = excel.ReportName;
    writer.SerialNumber = excel.SerialNumber;
    TProgressScope progress(TKXExcel::kProgressCaption);
    return writer.Export(excel.Columns, excel.Titles, {}, progress);
}
