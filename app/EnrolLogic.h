#pragma once
// First-run setup: records the organisation and the first administrator and grants its rights.
#include <QString>

struct TEnrolInput {
    QString companyName;
    QString userId;
    QString userName;
    QString password;
    QString confirmation;
    QString imeName;
};

class TEnrolment {
public:
    // Which input a failed check points at.
    enum class Field { None, Company, UserId, UserName, Password, Confirmation };

    // Runs the checks and writes organisation, user, session and rights. On failure the
    // message has been shown and failedField() names the input to focus.
    bool Run(const TEnrolInput &input);
    Field failedField() const { return m_failed; }

    // The confirmation shown once setup is done; the password is not repeated.
    static QString ConfirmationText(const TEnrolInput &input);

private:
    bool fail(Field field, const QString &message);
    Field m_failed = Field::None;
};
