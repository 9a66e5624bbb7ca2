#pragma once
// The template stream: how templates are stored as files and blobs, and how the runtime keeps
// the pages it produced. Integers are 32-bit little-endian, texts GBK without terminator.
#include "printing/ReportTemplateLogic.h"

namespace ReportStream {

inline constexpr quint16 kMagicPlain = 0xAA55;   // no display formats, no pictures
inline constexpr quint16 kMagicFormats = 0xAA56; // display formats, no pictures
inline constexpr quint16 kMagic = 0xAA57;        // what is written

// Which cells draw their text as a barcode is kept after the trailer's last integer, where a
// reader of the documented layout stops reading: there it sees the cells as text cells. The
// block is the tag, a count N and N triples (line index, cell index, kind), all 32-bit
// little-endian; written only when some cell is a barcode.
inline constexpr char kCellKindTag[4] = {'K', 'X', 'C', 'K'};

enum class TReadStatus { Ok, BadMagic, Damaged };

struct TReadResult {
    TReadStatus Status = TReadStatus::Damaged;
    TReportTemplate Template;
    bool ok() const { return Status == TReadStatus::Ok; }
};

// Every count, length and index is checked against the bytes that remain, sizes and positions
// against kMaxSize and kMaxStoredPosition; a damaged stream gives Damaged and no template. Bytes
// after the trailer that are not the cell-kind block are left unread, as any documented reader
// leaves them; a kind this program does not know leaves its cell a text cell.
TReadResult Read(const QByteArray &bytes);
QByteArray Write(const TReportTemplate &report);

// The messages of a refused stream.
inline const QString kBadMagicDesigner = QStringLiteral("格式不正确");
inline const QString kBadMagicRuntime = QStringLiteral("格式不正确...");
inline const QString kDamaged = QStringLiteral("打开报表错误");

} // namespace ReportStream
