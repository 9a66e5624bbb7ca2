#pragma once
// The own password changed: the old one is checked against its stored hash, the new one is stored
// as a hash. No password ever goes into SQL text.
#include <QString>

namespace PasswordChange {

enum class TInput { None, Old, New, Confirmation };

struct TResult {
    bool Ok = false;
    QString Message; // shown in either case
    TInput Focus = TInput::None;
};

// The inputs are taken without surrounding blanks, as logon takes them.
TResult Change(const QString &userId, const QString &oldPassword, const QString &newPassword,
               const QString &confirmation);

} // namespace PasswordChange
