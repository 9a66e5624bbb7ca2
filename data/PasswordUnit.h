#pragma once
// Passwords are kept only as salted hashes.
#include <QString>

QString HashPassword(const QString &password);
bool VerifyPassword(const QString &hash, const QString &password);
