// FreeXL gives text in UTF-8, dates and times as ISO text.
#include "excel/xlsreader/FreeXlSheetUnit.h"

#include <freexl.h>

namespace Workbook {

namespace {

// Dates and times come as ISO text.
TCellKind TextKind(unsigned char type)
{
    // Only FreeXL's three date and time types keep a kind of their own; every other type becomes
    // Text.
    switch (type) {
    case FREEXL_CELL_DATE:
        return TCellKind::Date;
    case FREEXL_CELL_DATETIME:
        return TCellKind::DateTime;
    case FREEXL_CELL_TIME:
        return TCellKind::Time;
    default:
        return TCellKind::Text;
    }
}

// Sink that hands each row to a TSheetBuilder and keeps the date mode from Begin, which finish
// needs once every row is in.
class BuildSheet final : public TXlsRowSink {
public:
    TSheetBuilder builder;
    bool date1904 = false;
    void Begin(bool d) override { date1904 = d; }
    bool Row(int sheetRow, QList<TSheetCell> cells) override { return builder.add(sheetRow, std::move(cells)); }
};

} // namespace

bool ReadFreeXlSheet(const QByteArray &path, TSheet &sheet, QString *why)
{
    BuildSheet sink;
    if (!ReadFreeXl(path, sink, why))
        return false;
    // Runs only after every row was accepted; on failure sheet is left as it was.
    sheet = sink.builder.finish(sink.date1904);
    return true;
}

bool ReadFreeXl(const QByteArray &path, TXlsRowSink &sink, QString *why)
{
    const void *handle = nullptr;
    const int opened = freexl_open(path.constData(), &handle);
    // The handle is closed even after a failed open.
    struct Closer {
        // A reference, so the destructor sees the handle freexl_open wrote, not the null it
        // started with.
        const void *&handle;
        ~Closer()
        {
            if (handle)
                freexl_close(handle);
        }
    } closer{handle};
    if (opened != FREEXL_OK) {
        *why = QStringLiteral("freexl_open %1").arg(opened);
        return false;
    }
    unsigned int date1904 = 0;
    // The result is not checked. If the query fails, date1904 stays 0 and Begin receives false.
    freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &date1904);
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Index 0 selects the first sheet; its dimensions give the rows and columns to walk.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        *why = QStringLiteral("no first sheet");
        return false;
    }
    sink.Begin(date1904 == FREEXL_BIFF_DATEMODE_1904);
    for (unsigned int r = 0; r < rows; ++r) {
        // Sized to every column, so blank cells and types not handled below keep a
        // default-constructed TSheetCell at their position.
        QList<TSheetCell> cells(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            // One unreadable cell ends the whole read; rows already given to the sink stay with
            // it.
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
                *why = QStringLiteral("unreadable cell");
                return false;
            }
            TSheetCell &cell = cells[c];
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.number = value.value.int_value;
                cell.kind = TCellKind::Number;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.number = value.value.double_value;
                cell.kind = TCellKind::Number;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.text = QString::fromUtf8(value.value.text_value);
                cell.kind = TextKind(value.type);
                break;
            default:
                break;
            }
        }
        // FreeXL counts rows from 0 and the sink from 1, so the heading arrives as row 1.
        if (!sink.Row(int(r) + 1, std::move(cells))) {
            *why = QStringLiteral("rows refused");
            return false;
        }
    }
    return true;
}

} // namespace Workbook
