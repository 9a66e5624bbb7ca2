#pragma once
// The first sheet of a legacy .xls workbook read with FreeXL, row by row. Only the reader program
// (kxarchive-xls) runs this: FreeXL can crash on a damaged file, and the program must not go
// down with it (see XlsFrameLogic).
#include "excel/SheetLogic.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Workbook {

// Where the rows go.
class TXlsRowSink {
public:
    virtual ~TXlsRowSink() = default;
    // Before the first row.
    virtual void Begin(bool date1904) = 0;
    // Every row of the sheet in order (the heading first), every column, blank cells included;
    // false stops the reading.
    virtual bool Row(int sheetRow, QList<TSheetCell> cells) = 0;
};

// False, with a reason in why, when FreeXL refuses the file or the sink stops.
bool ReadFreeXl(const QByteArray &path, TXlsRowSink &sink, QString *why);
// The whole sheet read with FreeXL in the calling process, as the program read .xls files before
// it had the reader program: what tests and benchmarks hold the reader program's sheet against.
bool ReadFreeXlSheet(const QByteArray &path, TSheet &sheet, QString *why);

} // namespace Workbook
