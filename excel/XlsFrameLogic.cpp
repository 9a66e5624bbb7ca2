/*
 * Writes and reads the byte stream by which the .xls reader process hands over a sheet: a magic
 * line, an 'H' frame with the date base, an 'R' frame for each row holding anything, and an 'E'
 * frame with the row count. TXlsFrameWriter appends them to m_out in that order, Head, Row for
 * each row, then End. TXlsFrameReader takes bytes in any pieces through Feed, gets frames from
 * m_frames, checks each against the .xls bounds and the order head, rows, end, and hands rows to a
 * TSheetBuilder; Finish then gives the sheet.
 */
#include "excel/XlsFrameLogic.h"

#include <QtEndian>
#include <bit>
#include <cmath>

namespace Workbook {

namespace {

constexpr QByteArrayView kMagic("KXXLS01\n");
// The bounds of the .xls format itself.
constexpr quint32 kMaxSheetRows = 65536;
constexpr int kMaxSheetColumns = 256;
constexpr int kMaxCellUnits = 32767;
// A frame's tag byte and its 32-bit length.
constexpr qsizetype kFrameHeader = 5;
// The largest row: 6 bytes of row number and count, then 256 cells of column, kind, length and
// 32767 units, 6 + 256 × 65541 = 16778502 bytes; a number cell, 11 bytes, is smaller.
constexpr qsizetype kMaxRowPayload = 6 + qsizetype(kMaxSheetColumns) * (5 + 2 * kMaxCellUnits);

enum : quint8 { kText = 1, kNumber = 2, kDate = 3, kTime = 4, kDateTime = 5 };

// A kind without a code of its own, Bool included, is sent as text with its text.
quint8 KindCode(TCellKind kind)
{
    switch (kind) {
    case TCellKind::Number:
        return kNumber;
    case TCellKind::Date:
        return kDate;
    case TCellKind::Time:
        return kTime;
    case TCellKind::DateTime:
        return kDateTime;
    default:
        return kText;
    }
}

// The number code and unknown codes give Empty, which row() refuses; numbers are handled before
// this is asked.
TCellKind TextKind(quint8 code)
{
    switch (code) {
    case kText:
        return TCellKind::Text;
    case kDate:
        return TCellKind::Date;
    case kTime:
        return TCellKind::Time;
    case kDateTime:
        return TCellKind::DateTime;
    default:
        return TCellKind::Empty;
    }
}

template <typename T> void Put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> T Get(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<T>(bytes.data() + at); }

// Surrogates in pairs, and no NUL (the reader hands over C strings).
bool WellFormed(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull() || c.isLowSurrogate())
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        }
    }
    return true;
}

} // namespace

void TXlsFrameWriter::Head(bool date1904)
{
    m_out.append(kMagic.data(), kMagic.size());
    const char head = date1904 ? 1 : 0;
    ChildProcess::AppendFrame(m_out, 'H', QByteArrayView(&head, 1));
}

void TXlsFrameWriter::Row(int sheetRow, const QList<TSheetCell> &cells)
{
    // The length and cell count are placeholders, patched once the cells are written.
    const qsizetype start = m_out.size();
    m_out.append('R');
    Put<quint32>(m_out, 0); // the length, once known
    Put<quint32>(m_out, quint32(sheetRow));
    Put<quint16>(m_out, 0); // the cell count, once known
    quint16 count = 0;
    // Columns past 255 are dropped and blank cells skipped, so the count covers only cells sent.
    for (qsizetype c = 0; c < cells.size() && c < kMaxSheetColumns; ++c) {
        const TSheetCell &cell = cells.at(c);
        if (cell.isBlank())
            continue;
        ++count;
        const quint8 kind = KindCode(cell.kind);
        Put<quint16>(m_out, quint16(c));
        Put<quint8>(m_out, kind);
        if (kind == kNumber) {
            Put<quint64>(m_out, std::bit_cast<quint64>(cell.number));
            continue;
        }
        // A spreadsheet program's cells hold no more.
        const QString text = cell.text.left(kMaxCellUnits);
        Put<quint16>(m_out, quint16(text.size()));
        for (const QChar unit : text)
            Put<quint16>(m_out, unit.unicode());
    }
    // A row with no cell to send leaves no frame and is not counted.
    if (count == 0) {
        m_out.truncate(start);
        return;
    }
    // The length covers what follows the 5-byte header; the count sits after that and the 4-byte
    // row number.
    qToLittleEndian<quint32>(quint32(m_out.size() - start - kFrameHeader), m_out.data() + start + 1);
    qToLittleEndian<quint16>(count, m_out.data() + start + kFrameHeader + 4);
    ++m_rows;
}

void TXlsFrameWriter::End()
{
    char rows[4];
    qToLittleEndian<quint32>(m_rows, rows);
    ChildProcess::AppendFrame(m_out, 'E', QByteArrayView(rows, 4));
}

TXlsFrameReader::TXlsFrameReader()
    : m_frames(kMagic, [](char tag) -> qint64 { return tag == 'H' ? 1 : tag == 'E' ? 4 : tag == 'R' ? kMaxRowPayload : -1; })
{
}

bool TXlsFrameReader::fail(const QString &why) { return m_frames.Fail(why); }

bool TXlsFrameReader::Feed(QByteArrayView bytes)
{
    return m_frames.Feed(bytes, [this](char tag, QByteArrayView payload) { return frame(tag, payload); });
}

bool TXlsFrameReader::frame(char tag, QByteArrayView payload)
{
    if (m_state == TState::Ended)
        return fail(QStringLiteral("bytes after the end frame"));
    // 'H' and 'E' payloads must be exactly 1 and 4 bytes; row() checks an 'R' payload.
    if (tag != 'R' && payload.size() != (tag == 'H' ? 1 : 4))
        return fail(QStringLiteral("frame length out of bounds"));
    switch (tag) {
    case 'H':
        if (m_state != TState::Head || quint8(payload.at(0)) > 1)
            return fail(QStringLiteral("misplaced or bad head frame"));
        m_date1904 = payload.at(0) == 1;
        m_state = TState::Rows;
        return true;
    case 'R':
        if (m_state != TState::Rows)
            return fail(QStringLiteral("row before the head"));
        return row(payload);
    default: // 'E'
        // The count in 'E' must equal the rows taken, so a stream that lost or gained a row fails.
        if (m_state != TState::Rows || Get<quint32>(payload, 0) != m_rows)
            return fail(QStringLiteral("misplaced end frame or wrong row count"));
        m_state = TState::Ended;
        return true;
    }
}

bool TXlsFrameReader::row(QByteArrayView p)
{
    if (p.size() < 6)
        return fail(QStringLiteral("short row frame"));
    // A row payload: a 32-bit row number, a 16-bit count, then per cell a 16-bit column, a kind
    // byte, and an 8-byte double or a 16-bit length and that many UTF-16 units.
    const quint32 sheetRow = Get<quint32>(p, 0);
    const int count = Get<quint16>(p, 4);
    // Rows must rise strictly within 1 to 65536.
    if (sheetRow < 1 || sheetRow > kMaxSheetRows || sheetRow <= m_lastRow)
        return fail(QStringLiteral("row number out of order or bounds"));
    if (count < 1 || count > kMaxSheetColumns)
        return fail(QStringLiteral("cell count out of bounds"));
    m_lastRow = sheetRow;
    QList<TSheetCell> cells;
    qsizetype at = 6;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        if (p.size() - at < 3)
            return fail(QStringLiteral("short cell"));
        const int column = Get<quint16>(p, at);
        const quint8 kind = quint8(p.at(at + 2));
        at += 3;
        // Columns must rise strictly within a row and stay below 256.
        if (column <= last || column >= kMaxSheetColumns)
            return fail(QStringLiteral("column out of order or bounds"));
        last = column;
        // Columns between sent cells are filled as Empty cells.
        cells.resize(column + 1);
        TSheetCell &cell = cells[column];
        if (kind == kNumber) {
            if (p.size() - at < 8)
                return fail(QStringLiteral("short number"));
            const double value = std::bit_cast<double>(Get<quint64>(p, at));
            at += 8;
            if (!std::isfinite(value))
                return fail(QStringLiteral("number not finite"));
            cell.number = value;
            cell.kind = TCellKind::Number;
            continue;
        }
        cell.kind = TextKind(kind);
        if (cell.kind == TCellKind::Empty)
            return fail(QStringLiteral("unknown cell kind"));
        if (p.size() - at < 2)
            return fail(QStringLiteral("short text"));
        const int length = Get<quint16>(p, at);
        at += 2;
        if (length > kMaxCellUnits || p.size() - at < 2 * qsizetype(length))
            return fail(QStringLiteral("text length out of bounds"));
        // m_textUnits adds up over all rows, bounding the whole stream's text and not only one
        // cell's.
        m_textUnits += length;
        if (m_textUnits > kMaxTextUnits)
            return fail(QStringLiteral("too much text"));
        cell.text.resize(length);
        qFromLittleEndian<quint16>(p.data() + at, length, cell.text.data());
        at += 2 * qsizetype(length);
        if (!WellFormed(cell.text))
            return fail(QStringLiteral("text not well-formed UTF-16"));
    }
    // Every byte of the payload must belong to a cell.
    if (at != p.size())
        return fail(QStringLiteral("row frame longer than its cells"));
    ++m_rows;
    // A row the builder refuses for its bounds fails the stream.
    if (!m_builder.add(int(sheetRow), std::move(cells)))
        return fail(QStringLiteral("sheet too large"));
    return true;
}

bool TXlsFrameReader::Finish(TSheet &sheet)
{
    // A broken stream keeps the error it already has.
    if (m_frames.Broken())
        return false;
    // The 'E' frame must have come, with no part of a frame left over.
    if (m_state != TState::Ended || !m_frames.AtFrameBoundary())
        return fail(QStringLiteral("stream cut short"));
    sheet = m_builder.finish(m_date1904);
    return true;
}

bool ParseXlsFrames(QByteArrayView bytes, TSheet &sheet, QString *why)
{
    TXlsFrameReader reader;
    if (reader.Feed(bytes) && reader.Finish(sheet))
        return true;
    *why = reader.Error();
    // why is written on failure, so it must point to a string.
    return false;
}

} // namespace Workbook
