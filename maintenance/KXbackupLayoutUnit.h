#pragma once
// What the writer and the reader of the backup file share: the fixed bytes of the layout, its
// integers, the check entry and the names of unfinished files.
//
// The check: a backup written here carries a SHA-256 over every byte it stores. Its title is
// "KXSHA256", and its last entry, just before the end of the list, is an entry named "FILE:LIST"
// (which a restore never writes out) whose data is one chunk stored as it is:
// "KXSHA256=" + the hash in 64 lower-case hex digits + "\r\n". The hash runs over every volume in
// order, from the first byte of the first volume up to the length field of that chunk.
#include "data/ProgressUnit.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

namespace BackupLayout {

constexpr int kChunk = 16384;
// The format checks the volume against its size less this headroom before every chunk.
constexpr qint64 kVolumeHeadroom = 16484;
inline constexpr char kMarker[4] = {'E', 'C', '2', '\0'};
inline const QByteArray kNextDisk = QByteArrayLiteral("NEXT:DISK");
inline const QByteArray kFileList = QByteArrayLiteral("FILE:LIST");
inline const QByteArray kCheckTitle = QByteArrayLiteral("KXSHA256");

QByteArray Int32Bytes(qint32 value);
qint32 Int32At(const char *p);

// The data of the check entry for a SHA-256 result.
QByteArray CheckData(const QByteArray &sha256);
// The SHA-256 a check entry's data holds; empty when data is no check entry (an identity list).
QByteArray CheckedHash(const QByteArray &data);

// Where a file is written until it is complete.
QString PartialName(const QString &path);
bool ReplaceFile(const QString &from, const QString &to);

} // namespace BackupLayout

// Lets the window system paint and asks whether "停止" was pressed, not more often than needed.
class TStopCheck {
public:
    explicit TStopCheck(TProgress &progress) : m_progress(progress) {}
    bool stopped();

private:
    TProgress &m_progress;
    QElapsedTimer m_timer;
};
