#pragma once
// A sheet as a table: the cells of the first row name the columns, every further row is a data
// row. The readers of WorkbookReaderUnit build it; the import reads it. Bounds on its size keep a
// hostile file from taking all memory.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

enum class TCellKind : quint8 { Empty, Text, Number, Bool, Date, Time, DateTime };

// One cell as the spreadsheet holds it: the text of a text cell; the value of a number,
// boolean, date or time (dates and times as serial numbers of the workbook's base), whose text
// is made only when it is asked for (TSheet::text). A reader that gets dates as ISO text keeps
// that text instead.
struct TSheetCell {
    QString text;
    double number = 0;
    TCellKind kind = TCellKind::Empty;

    bool isBlank() const { return kind == TCellKind::Empty || (kind == TCellKind::Text && text.trimmed().isEmpty()); }
};

struct TSheetRow {
    int sheetRow = 0; // the row number the spreadsheet shows (the heading is row 1)
    QList<TSheetCell> cells;
};

struct TSheet {
    QStringList columns;   // the first row; an empty heading is named "F" + its column number
    QList<TSheetRow> rows; // data rows, trailing empty rows left out
    bool date1904 = false; // serial numbers count from 1904-01-01

    // Empty when the row has no such cell.
    const TSheetCell &cell(int row, int column) const;
    // A cell as the spreadsheet shows it.
    QString text(int row, int column) const;
    int rowCount() const { return int(rows.size()); }
};

namespace Workbook {

// A cell as the spreadsheet shows it.
QString CellText(const TSheetCell &cell, bool date1904);
// The date a date cell holds; invalid for any other cell.
QDate CellDate(const TSheetCell &cell, bool date1904);

// A serial number of the workbook's base as a date; invalid outside 1900-01-01 … 9999-12-31.
QDate SerialDate(double serial, bool date1904);
// The text a spreadsheet shows for a date-time serial: "yyyy-MM-dd", "hh:mm:ss" or both.
QString SerialText(double serial, TCellKind kind, bool date1904);
// A number as a spreadsheet shows it in a general cell: whole numbers without decimals.
QString NumberText(double value);

// The readers' rows (first row = headings) become the sheet.
class TSheetBuilder {
public:
    // Bounds that keep a hostile file from taking all memory.
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxRows = 1048576;
    static constexpr qint64 kMaxCells = 10'000'000;

    // Rows must come in rising order; cells[i] is column i (blank cells are left out). False
    // when a bound is passed or a row comes out of order.
    bool add(int sheetRow, QList<TSheetCell> cells);
    // Headings named, trailing empty rows dropped.
    TSheet finish(bool date1904);

private:
    QList<TSheetCell> m_heading;
    QList<TSheetRow> m_rows;
    int m_headingRow = 0;
    qint64 m_cells = 0;
};

} // namespace Workbook
