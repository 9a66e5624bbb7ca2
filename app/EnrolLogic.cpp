/*
 * Checks and stores the first-run enrolment. Run trims and validates the inputs, writes the
 * company row, and replaces the user and the rights table inside one transaction. It sets the
 * session globals only after the commit. fail records which input to focus and shows the message,
 * so each check can end with a single return.
 */
#include "app/EnrolLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/PasswordUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"

#include <QSqlQuery>

#include <tuple>

namespace {
// The program pairs the first administrator is granted every right on.
constexpr int kGrantedPrograms[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 1}, {2, 2}};
}

// Always returns false, so callers can write "return fail(...)".
bool TEnrolment::fail(Field field, const QString &message)
{
    m_failed = field;
    ShowInfo(message);
    return false;
}

QString TEnrolment::ConfirmationText(const TEnrolInput &input)
{
    // The password is left out; only the name and the number are repeated.
    return QStringLiteral("您的用户名称是：") + input.userName.trimmed() + QStringLiteral("\n\r")
           + QStringLiteral("用户编号是：") + input.userId.trimmed();
}

bool TEnrolment::Run(const TEnrolInput &in)
{
    // Reset first, so a successful retry does not report a field from an earlier failure.
    m_failed = Field::None;
    const QString company = in.companyName.trimmed();
    const QString id = in.userId.trimmed();
    const QString name = in.userName.trimmed();
    const QString password = in.password.trimmed();
    const QString confirmation = in.confirmation.trimmed();
    if (company.isEmpty())
        return fail(Field::Company, QStringLiteral("必须输入单位名称"));
    if (id.isEmpty())
        return fail(Field::UserId, QStringLiteral("必须输入用户编号"));
    if (name.isEmpty())
        return fail(Field::UserName, QStringLiteral("必须输入用户姓名"));
    if (password.isEmpty())
        return fail(Field::Password, QStringLiteral("必须输入用户口令"));
    if (confirmation.isEmpty())
        return fail(Field::Confirmation, QStringLiteral("必须确认用户口令"));
    // A mismatch points at the password input, not at the confirmation.
    if (password != confirmation)
        return fail(Field::Password, QStringLiteral("口令确认错误"));
    // What is stored as typed must come back as typed (the password is only hashed).
    for (const auto &[field, text, label] : {std::tuple{Field::Company, company, QStringLiteral("单位名称")},
                                             std::tuple{Field::UserId, id, QStringLiteral("用户编号")},
                                             std::tuple{Field::UserName, name, QStringLiteral("用户姓名")}}) {
        // The check runs on the trimmed text that will be stored. The password is not checked
        // because only its hash is stored.
        if (!IsStorableText(text))
            return fail(field, UnstorableMessage(label));
    }

    // If any company row exists, its name is updated, and the UPDATE has no WHERE, so it changes
    // every row. If none exists, a row with ID '000001' is inserted.
    const bool hasCompany = GetSQLNumber(kDatabaseName, QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")) > 0;
    const QString companySql =
        hasCompany ? QStringLiteral("UPDATE SYS_COMPANY_TABLE SET COMPANY_NAME = ") + Engine::QuotedStr(company)
                   : QStringLiteral("INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001',%1)")
                         .arg(Engine::QuotedStr(company));
    // This write happens before the transaction below opens. A later user failure leaves the new
    // company name stored.
    if (!ExecSQL(kDatabaseName, companySql))
        return fail(Field::None, QStringLiteral("单位名称注册错误"));

    // The password is bound, never written into SQL text, and only its hash is stored. The user
    // comes with the rights, or neither does: an administrator without rights could do nothing.
    const QString hash = HashPassword(password);
    Engine::TTransaction transaction;
    QSqlQuery q(Engine::Database());
    // Removing any user with the same ID first lets a repeated enrolment replace that user instead
    // of clashing with it.
    q.prepare(QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE USE_ID = ?"));
    q.addBindValue(id);
    // An empty hash counts as a failure before any SQL runs.
    bool ok = !hash.isEmpty() && q.exec();
    if (ok) {
        q.prepare(QStringLiteral("INSERT INTO SYS_USER_TABLE(USE_PASSWORD,USE_ID,USE_NAME,SYS_USER,STOP_RIGHT,"
                                 "CREATE_NAME,CREATE_DATE) VALUES(?,?,?,'是','有效',?,?)"));
        q.addBindValue(hash);
        q.addBindValue(id);
        q.addBindValue(name);
        // The name is bound twice: once as USE_NAME and once as CREATE_NAME.
        q.addBindValue(name);
        q.addBindValue(WorkDate);
        ok = q.exec();
    }
    // This removes the rights rows of every user, not only this one.
    ok = ok && q.exec(QStringLiteral("DELETE FROM SYS_RIGHT_TABLE"));
    if (ok)
        q.prepare(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,ADD_RIGHT,EDIT_RIGHT,"
                                 "DElETE_RIGHT,BROWSE_RIGHT,PRINT_RIGHT,VERIFY_RIGHT,CURRENCY_RIGHT)VALUES(?,?,?,"
                                 "'是','是','是','是','是','是','是')"));
    // One prepared INSERT is reused, with the three values bound anew before each exec. The nine
    // pairs give nine rights rows, and the loop stops at the first failure.
    for (const auto &pair : kGrantedPrograms) {
        if (!ok)
            break;
        q.addBindValue(id);
        q.addBindValue(pair[0]);
        q.addBindValue(pair[1]);
        ok = q.exec();
    }
    if (!ok || !transaction.commit())
        return fail(Field::None, QStringLiteral("用户注册错误"));

    // The session globals change only after a successful commit.
    CompanyName = company;
    IsSystemUser = true;
    UserName = name;
    UserID = id;
    ImeName = in.imeName;
    FirstRun = true;
    WriteSetting(SettingName::InputMethod, in.imeName);
    return true;
}
