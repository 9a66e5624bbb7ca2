#pragma once
// The fixed list reports (the user list, the category list): a page header with the organisation,
// the title and the framed column headings; ruled detail rows, a fixed number per page, the last
// page filled up with empty ruled rows; a footer with the page count, the page number and the
// print date. The pages are laid out in memory as templates that the preview, the printer and
// the PDF writer draw.
#include "data/ProgressUnit.h"
#include "printing/ReportDataSetLogic.h"
#include "printing/ReportLayoutLogic.h"

#include <QList>
#include <QString>
#include <memory>

struct TListColumn {
    QString FieldName; // empty: the running row number
    QString Caption;
    int WidthMm = 20;
    int Align = 0; // 0 left, 1 centre, 2 right
};

struct TListReport {
    QString Title;
    QString Company;
    QList<TListColumn> Columns;
    QString PrintDate;
    // The captions before the page count and the page number ("共:"/"第:" on some lists).
    QString TotalCaption = QStringLiteral("共");
    QString PageCaption = QStringLiteral("第");
    int RowsPerPage = 35;
};

namespace ListReport {

struct TPageRows {
    int First = 0;
    int Count = 0;
    bool operator==(const TPageRows &other) const = default;
};

// The counting pass: the rows each page holds. No rows give no page.
QList<TPageRows> Paginate(int rowCount, int rowsPerPage);

// Every page of the report over rows (A4 portrait, 10 mm margins); a text too long for its
// cell shows what fits on one line. Empty when stop was pressed.
QList<TReportTemplate> Build(const TListReport &report, const TReportDataSet &rows, TTextMeasurer &measure,
                             TProgress &progress = NoProgress());

// "档案类别列表": the categories from code down, as the category window prints them, numbered
// among siblings in the names or in a "序号" column, with the export of the same rows. Throws
// EDBEngineError.
struct TCategoryList {
    TListReport Report;
    std::shared_ptr<TMemoryDataSet> Rows;
    TExcelExport Excel;
};
TCategoryList CategoryList(const QString &code, bool numberColumn);

// The footer's texts of page (1-based) of count.
QString TotalText(const TListReport &report, int count);
QString PageText(const TListReport &report, int page);
QString DateText(const TListReport &report);

} // namespace ListReport
