#pragma once
// What the writer and the reader of the backup file share: the fixed bytes of the layout, its
// integers, the check entry and the names of unfinished files.
//
// The check: a backup written here carries a BLAKE2b-256 hash over every byte it stores. Its
// title is "KXBLAKE2B", and its last entry, just before the end of the list, is an entry named
// "FILE:LIST" (which a restore never writes out) whose data is one chunk stored as it is:
// "KXBLAKE2B=" + the hash in 64 lower-case hex digits + "\r\n". The hash runs over every volume
// in order, from the first byte of the first volume up to the length field of that chunk.
#include "data/ProgressUnit.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <sodium.h>

namespace BackupLayout {

constexpr int kChunk = 16384;
// The format checks the volume against its size less this headroom before every chunk.
constexpr qint64 kVolumeHeadroom = 16484;
inline constexpr char kMarker[4] = {'E', 'C', '2', '\0'};
inline const QByteArray kNextDisk = QByteArrayLiteral("NEXT:DISK");
inline const QByteArray kFileList = QByteArrayLiteral("FILE:LIST");
inline const QByteArray kCheckTitle = QByteArrayLiteral("KXBLAKE2B");

QByteArray Int32Bytes(qint32 value);
qint32 Int32At(const char *p);

// The data of the check entry for a hash.
QByteArray CheckData(const QByteArray &hash);
// The hash a check entry's data holds; empty when data is no check entry (an identity list).
QByteArray CheckedHash(const QByteArray &data);

// Where a file is written until it is complete.
QString PartialName(const QString &path);
bool ReplaceFile(const QString &from, const QString &to);

// The check's hash of everything added so far; adding may go on after a result.
class THash {
public:
    THash();
    void add(const char *data, qsizetype size);
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    QByteArray result() const;

private:
    crypto_generichash_state m_state;
};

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
