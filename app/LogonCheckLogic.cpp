/*
 * Checks a logon by user ID or name and the password, and starts the session for the matching
 * user. Try counts the failures and refuses after repeated wrong attempts.
 */
#include "app/LogonCheckLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/PasswordUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"

bool TLogonCheck::Find(const QString &userText, const QString &password, TLogonUser *user)
{
    // The text is matched against both USE_ID and USE_NAME, and only users marked '有效' are found.
    const QString text = Engine::QuotedStr(userText.trimmed());
    const QString sql = QStringLiteral("SELECT  USE_ID,USE_NAME,SYS_USER,STOP_RIGHT,USE_PASSWORD from SYS_USER_TABLE "
                                       "where ((USE_ID = %1) OR (USE_NAME = %1))  and STOP_RIGHT ='有效'")
                            .arg(text);
    auto q = OpenSQL(kDatabaseName, sql);
    // Several rows can match. The first one whose stored hash verifies the trimmed password wins.
    while (q->next()) {
        if (!VerifyPassword(q->value(4).toString(), password.trimmed()))
            continue;
        user->id = q->value(0).toString();
        user->name = q->value(1).toString();
        user->isSystemUser = q->value(2).toString() == QStringLiteral("是");
        return true;
    }
    return false;
}

void TLogonCheck::StartSession(const TLogonUser &user)
{
    UserName = user.name;
    UserID = user.id;
    IsSystemUser = user.isSystemUser;
    ImeName = ReadSetting(SettingName::InputMethod);
}

TLogonCheck::Result TLogonCheck::Try(const QString &userText, const QString &password)
{
    if (Find(userText, password, &m_user)) {
        StartSession(m_user);
        return Result::Ok;
    }
    // m_failures counts up from 0, so the first three wrong attempts return Retry and the fourth
    // returns Refused. Refused does not count up, so every later call is refused too.
    if (m_failures < 3) {
        ++m_failures;
        ShowInfo(QStringLiteral("错误的用户编号或错误的口令"));
        return Result::Retry;
    }
    ShowInfo(QStringLiteral("您可能是非法的用户,不能登陆系统"));
    return Result::Refused;
}
