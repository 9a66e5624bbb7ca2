#pragma once
// Who may log on: looks a user up by number or name and checks the password against its hash.
#include <QString>

struct TLogonUser {
    QString id;
    QString name;
    bool isSystemUser = false;
};

class TLogonCheck {
public:
    enum class Result { Ok, Retry, Refused };

    // Counts failures like the logon window: three are reported, the fourth ends the program.
    Result Try(const QString &userText, const QString &password);
    const TLogonUser &user() const { return m_user; }
    int failures() const { return m_failures; }

    // The active user whose number or name is userText and whose password matches.
    static bool Find(const QString &userText, const QString &password, TLogonUser *user);
    // Stores the session values of a logged-on user.
    static void StartSession(const TLogonUser &user);

private:
    TLogonUser m_user;
    int m_failures = 0;
};
