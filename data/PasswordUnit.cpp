/*
 * Hashes and checks passwords in libsodium's crypto_pwhash string format. Both functions first
 * make sure the library has been initialised.
 */
#include "data/PasswordUnit.h"

#include <sodium.h>

namespace {
bool sodiumReady()
{
    // sodium_init runs only on the first call, and the static keeps its result. If it fails,
    // HashPassword returns an empty string and VerifyPassword returns false.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString HashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    const QByteArray plain = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a logon should not take seconds on an office PC.
    if (crypto_pwhash_str(out, plain.constData(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    // The encoded hash is NUL-terminated ASCII that carries the algorithm, its limits and the
    // salt, so Latin-1 keeps it whole.
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString &hash, const QString &password)
{
    // An empty hash, which is what HashPassword returns on failure, never verifies.
    if (!sodiumReady() || hash.isEmpty())
        return false;
    const QByteArray stored = hash.toLatin1();
    const QByteArray plain = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), plain.constData(), plain.size()) == 0;
}
