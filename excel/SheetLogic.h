#pragma once
// A sheet as a table: the cells of the first row name the columns, every further row is a data
// row. The readers of WorkbookReaderUnit build it; the import reads it. Bounds on its size keep a
// hostile file from taking all memory.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <vector>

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

namespace Workbook {
class TSheetBuilder;
}

// The sheet keeps its cells packed (a kind, a number or the place of a text, sixteen bytes) and
// their texts in one string, so that a large sheet takes little more memory than its file does.
class TSheet {
public:
    QStringList columns;   // the first row; an empty heading is named "F" + its column number
    bool date1904 = false; // serial numbers count from 1904-01-01

    // Data rows, trailing empty rows left out.
    int rowCount() const { return int(m_rowSheet.size()); }
    // The row number the spreadsheet shows (the heading is row 1).
    int sheetRow(int row) const { return m_rowSheet.at(size_t(row)); }
    // Cells up to the last that holds something; 0 for a row with nothing in it.
    int cellCount(int row) const;
    // Empty when the row has no such cell.
    TSheetCell cell(int row, int column) const;
    // A cell as the spreadsheet shows it.
    QString text(int row, int column) const;

private:
    friend class Workbook::TSheetBuilder;
    struct TStoredCell {
        double number;
        qint32 text; // -1: none
        TCellKind kind;
    };
    QString storedText(qint32 text) const;

    std::vector<qint32> m_rowSheet;
    std::vector<qint32> m_rowEnd; // the end of each row's cells
    std::deque<TStoredCell> m_cells; // grows without moving what it holds
    QString m_texts;              // every text, one after the other
    std::vector<qint32> m_textEnd; // the end of each text in m_texts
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
    static constexpr qint64 kMaxTextUnits = 512LL * 1024 * 1024;

    // A text the workbook's cells share, numbered from 0 in the order added; all come before the
    // first row. False when a bound is passed.
    bool addShared(QStringView text);
    // Rows must come in rising order; cells[i] is column i (blank cells are left out). The text
    // cells of the columns shared hold the number of a shared text in place of their text. False
    // when a bound is passed, a row comes out of order or a cell names a shared text not added.
    bool add(int sheetRow, QList<TSheetCell> cells, const QList<int> &shared = {});
    // Headings named, trailing empty rows dropped.
    TSheet finish(bool date1904);

private:
    qint32 addText(QStringView text);
    QStringView storedText(qint32 text) const;

    TSheet m_sheet;
    QList<TSheetCell> m_heading;
    int m_headingRow = 0;
    qint32 m_shared = 0;
    qint64 m_cellCount = 0;
    bool m_overflow = false;
};

} // namespace Workbook
