#pragma once
// The first sheet of a workbook as a table: the cells of the first row name the columns, every
// further row is a data row. Reads .xlsx, legacy .xls and .csv (UTF-8 or GBK). The file is not
// trusted: a damaged or hostile file gives a failure, never a crash, and its size is bounded.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

enum class TCellKind : quint8 { Empty, Text, Number, Bool, Date, Time, DateTime };

// One cell as the spreadsheet holds it: text as shown, and for numbers, booleans, dates and
// times also the value (dates and times as serial numbers of the workbook's base).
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
    int rowCount() const { return int(rows.size()); }
};

// The outcome of opening a workbook; message is the text to show when ok is false.
struct TWorkbookResult {
    bool ok = false;
    TSheet sheet;
    QString message;
};

namespace Workbook {

// What the file chooser of the imports offers.
inline const QString kOpenFilter = QStringLiteral("Excel|*.xlsx;*.xls;*.csv");

// Reads the first sheet of an .xlsx, .xls or .csv file, chosen by the extension.
TWorkbookResult Read(const QString &fileName);

// The message shown for a file that cannot be read.
QString OpenFailure(const QString &fileName);

// A serial number of the workbook's base as a date; invalid outside 1900-01-01 … 9999-12-31.
QDate SerialDate(double serial, bool date1904);
// The text a spreadsheet shows for a date-time serial: "yyyy-MM-dd", "hh:mm:ss" or both.
QString SerialText(double serial, TCellKind kind, bool date1904);
// A number as a spreadsheet shows it in a general cell: whole numbers without decimals.
QString NumberText(double value);

// The sheet read by the format's own reader; why receives a reason for the developer.
bool ReadXlsx(const QString &fileName, TSheet &sheet, QString *why);
// The raw parts of an .xlsx a reader needs: the first sheet and the shared strings.
struct TXlsxParts {
    QByteArray sheet;
    QByteArray sharedStrings;
    QByteArray styles;
    bool date1904 = false;
};
bool ReadXlsxParts(const QString &fileName, TXlsxParts &parts, QString *why);
// The sheet's rows cut into about n pieces, each a well-formed document of whole rows, so that
// the pieces parse side by side (without namespace processing). One piece, the whole part,
// when it cannot be cut.
QList<QByteArray> RowPieces(const QByteArray &sheet, int n);
bool ReadXls(const QString &fileName, TSheet &sheet, QString *why);
bool ReadCsv(const QString &fileName, TSheet &sheet, QString *why);

// Shared by the readers: a cell grid (first row = headings) becomes the sheet.
class TSheetBuilder {
public:
    // Bounds that keep a hostile file from taking all memory.
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxRows = 1048576;
    static constexpr qint64 kMaxCells = 20'000'000;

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
