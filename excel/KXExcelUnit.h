#pragma once
// "导到Excel": rows of a list written as a workbook, with title cells above the column headings
// and footer cells below the rows. The workbook goes to a private temporary folder and opens in
// the desktop's spreadsheet program; where none opens it, the user chooses where to keep it.
//
// Use from a window:
//     TQueryExcelRows rows(*Query);
//     TKXExcel excel;
//     excel.DataSet = &rows;
//     excel.ReportName = "档案资料";
//     excel.SerialNumber = true;
//     TProgressScope progress(TKXExcel::kProgressCaption);
//     excel.Export(columns, titles, {}, progress);
#include "data/ProgressUnit.h"
#include "excel/ExcelExportLogic.h"

class TKXQuery;

// The rows of a query, as its list shows them.
class TQueryExcelRows : public TExcelRows {
public:
    explicit TQueryExcelRows(const TKXQuery &query) : m_query(query) {}
    bool IsOpen() const override;
    int RowCount() const override;
    QStringList Texts(int row, const QStringList &fieldNames) const override;
    // By the field's description: "D" dates, "N" numbers, anything else text.
    TExcelKind Kind(const QString &fieldName) const override;

private:
    const TKXQuery &m_query;
    // The fields last asked for and their columns, looked up once for every row.
    mutable QStringList m_fields;
    mutable QList<int> m_columns;
};

class TKXExcel {
public:
    inline static const QString kProgressCaption = QStringLiteral("正在导出数据.....");

    const TExcelRows *DataSet = nullptr;
    QString ReportName;     // the worksheet's name
    bool SerialNumber = false; // column 1 numbers the rows under "序号"

    // Writes and opens the workbook; false when refused or failed (the message was shown) or
    // when the user declined to keep it.
    bool Export(const TExcelFieldArray &columns, const TExcelFieldArray &titles, const TExcelFieldArray &footers,
                TProgress &progress = NoProgress()) const;

    // The refusal of the checks before anything is written; empty when the export may run.
    QString Refusal() const;
    // The workbook written to fileName; false when it could not be written.
    bool WriteFile(const QString &fileName, const TExcelFieldArray &columns, const TExcelFieldArray &titles,
                   const TExcelFieldArray &footers, TProgress &progress = NoProgress()) const;

    // A worksheet name a spreadsheet accepts: at most 31 characters, none of []:*?/\ and no
    // apostrophe at either end (each replaced by "_").
    static QString SheetName(const QString &reportName);
    // Whether a text goes into a cell formatted as text ("@"): longer than 10 characters, or 9
    // or 10 characters without ".".
    static bool IsTextCell(const QString &value);
};
