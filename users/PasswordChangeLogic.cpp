/*
 * Checks and stores one user's password change in a fixed order. The old password must be given
 * and match its stored hash, the new password and its confirmation must be given and equal, and
 * then the new hash is written. The first step that fails gives the message and the input to
 * focus. The passwords reach the database only as bound values.
 */
#include "users/PasswordChangeLogic.h"

#include "data/EngineUnit.h"
#include "data/PasswordUnit.h"

#include <QSqlQuery>

namespace PasswordChange {

namespace {
TResult Refused(const QString &message, TInput focus) { return {false, message, focus}; }

// Returns false when the query fails or no row has this userId, so an unknown user reads as a
// wrong old password.
bool OldPasswordMatches(const QString &userId, const QString &password)
{
    QSqlQuery q(Engine::Database());
    q.prepare(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"));
    q.addBindValue(userId);
    return q.exec() && q.next() && VerifyPassword(q.value(0).toString(), password);
}

bool StoreHash(const QString &userId, const QString &password)
{
    // An empty hash counts as a failure, and nothing is written.
    const QString hash = HashPassword(password);
    if (hash.isEmpty())
        return false;
    QSqlQuery q(Engine::Database());
    q.prepare(QStringLiteral("UPDATE SYS_USER_TABLE SET USE_PASSWORD = ? WHERE USE_ID = ?"));
    q.addBindValue(hash);
    q.addBindValue(userId);
    // Success needs exactly one updated row; zero or several updated rows count as a failure.
    return q.exec() && q.numRowsAffected() == 1;
}
} // namespace

TResult Change(const QString &userId, const QString &oldPassword, const QString &newPassword,
               const QString &confirmation)
{
    const QString old = oldPassword.trimmed();
    const QString fresh = newPassword.trimmed();
    const QString again = confirmation.trimmed();
    if (old.isEmpty())
        return Refused(QStringLiteral("必须输入老口令"), TInput::Old);
    // The old password is checked before the new inputs, so a wrong old password is reported even
    // when the new ones are empty.
    if (!OldPasswordMatches(userId, old))
        return Refused(QStringLiteral("错误的老口令"), TInput::Old);
    if (fresh.isEmpty())
        return Refused(QStringLiteral("必须输入新口令"), TInput::New);
    if (again.isEmpty())
        return Refused(QStringLiteral("必须输入新口令"), TInput::Confirmation);
    // On a mismatch the focus goes back to the new password, not to the confirmation.
    if (fresh != again)
        return Refused(QStringLiteral("新口令与确认的新口令不一致"), TInput::New);
    if (!StoreHash(userId, fresh))
        return Refused(QStringLiteral("口令改变过程发生错误"), TInput::New);
    return {true, QStringLiteral("口令改变成功"), TInput::None};
}

} // namespace PasswordChange
