#pragma once
// The cells of a legacy .xls sheet as the reader program (kxarchive-xls) hands them over through
// its standard output. That program runs FreeXL, which damaged files can crash or lead astray,
// so nothing it writes is trusted: every frame is checked against this layout and its bounds
// before a cell reaches the sheet.
//
// The stream; integers little-endian:
//   "KXXLS01\n"                                  8 bytes
//   frames: tag (1 byte), payload length (u32), payload
//     'H' head, first and once:   u8 date1904 (0 or 1)
//     'R' row, any number:        u32 sheet row (1 … 65536, rising), u16 cell count (1 … 256),
//                                 then per cell: u16 column (rising, < 256), u8 kind, value
//           kind 1 text, 3 date, 4 time, 5 date and time: u16 length (≤ 32767), as many UTF-16
//                                 code units (well-formed, no NUL); dates and times as ISO text
//           kind 2 number:        f64, finite
//     'E' end, last:              u32 number of row frames
// Nothing may follow the end frame.
#include "data/ChildProcessUnit.h"
#include "excel/SheetLogic.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Workbook {

// Appends the frames of one sheet to a buffer (the reader program's side).
class TXlsFrameWriter {
public:
    explicit TXlsFrameWriter(QByteArray &out) : m_out(out) {}

    void Head(bool date1904);
    // Blank cells are left out, and a row with nothing else is not written.
    void Row(int sheetRow, const QList<TSheetCell> &cells);
    void End();

private:
    QByteArray &m_out;
    quint32 m_rows = 0;
};

// Reads the stream in pieces as they arrive (the program's side). Bounds: those of the .xls
// format (rows, columns, cell length) and of TSheetBuilder, and kMaxTextUnits of text in all.
class TXlsFrameReader {
public:
    static constexpr qint64 kMaxTextUnits = 128LL * 1024 * 1024;

    TXlsFrameReader();

    // False from the first byte that breaks the layout or a bound on.
    bool Feed(QByteArrayView bytes);
    // The sheet, when the stream ended with its end frame and nothing after it.
    bool Finish(TSheet &sheet);
    // Why the stream was refused, for the developer.
    const QString &Error() const { return m_frames.Error(); }

private:
    bool frame(char tag, QByteArrayView payload);
    bool row(QByteArrayView payload);
    bool fail(const QString &why);

    enum class TState { Head, Rows, Ended };
    TState m_state = TState::Head;
    ChildProcess::TFrameSplitter m_frames;
    TSheetBuilder m_builder;
    bool m_date1904 = false;
    quint32 m_rows = 0;
    quint32 m_lastRow = 0;
    qint64 m_textUnits = 0;
};

// A whole stream at once; why receives the reason when it is refused.
bool ParseXlsFrames(QByteArrayView bytes, TSheet &sheet, QString *why);

} // namespace Workbook
