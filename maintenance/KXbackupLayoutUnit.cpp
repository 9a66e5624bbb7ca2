/*
 * Shared helpers for the backup writer and reader. They hold little-endian 32-bit integers, build
 * and parse the check entry, and hash with libsodium's generichash at a 32-byte output. They also
 * name partial files, rename them into place, and throttle stop checks.
 */
#include "maintenance/KXbackupLayoutUnit.h"

#include <QFile>

#include <cstdio>

namespace BackupLayout {

namespace {
// How often a long run lets the window system paint and looks at "停止".
constexpr qint64 kStopCheckMs = 40;
constexpr qsizetype kHexDigits = 64;
} // namespace

QByteArray Int32Bytes(qint32 value)
{
    const quint32 v = quint32(value);
    // Least significant byte first: 0x01020304 becomes the bytes 04 03 02 01.
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    return QByteArray(bytes, 4);
}

qint32 Int32At(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    // The inverse of Int32Bytes; the unsigned casts keep the high byte from sign-extending.
    return qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
}

QByteArray CheckData(const QByteArray &hash) { return kCheckTitle + '=' + hash.toHex() + "\r\n"; }

QByteArray CheckedHash(const QByteArray &data)
{
    const QByteArray head = kCheckTitle + '=';
    // With the 9-byte title, valid data is exactly 10 + 64 + 2 = 76 bytes.
    if (data.size() != head.size() + kHexDigits + 2 || !data.startsWith(head) || !data.endsWith("\r\n"))
        return {};
    const QByteArray hex = data.mid(head.size(), kHexDigits);
    // Only lower-case digits pass, as toHex writes them; an upper-case hash is rejected.
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    return QByteArray::fromHex(hex);
}

THash::THash()
{
    // Picks the fastest implementation for this processor; the hash is the same without it.
    static const bool fast = sodium_init() >= 0;
    Q_UNUSED(fast);
    // No key, and kHexDigits / 2 = 32 bytes of output.
    crypto_generichash_init(&m_state, nullptr, 0, kHexDigits / 2);
}

void THash::add(const char *data, qsizetype size)
{
    crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char *>(data), quint64(size));
}

QByteArray THash::result() const
{
    // Finalises a copy so that m_state stays open and add may continue after a result.
    crypto_generichash_state copy = m_state;
    QByteArray out(kHexDigits / 2, '\0');
    crypto_generichash_final(&copy, reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()));
    return out;
}

QString PartialName(const QString &path) { return path + QStringLiteral(".partial"); }

bool ReplaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace BackupLayout

bool TStopCheck::stopped()
{
    // The first call always asks; later calls ask at most once every 40 ms.
    if (m_timer.isValid() && m_timer.elapsed() < BackupLayout::kStopCheckMs)
        return false;
    m_timer.start();
    return m_progress.StopPressed();
}
