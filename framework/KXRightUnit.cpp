/*
 * Reads and writes per-user rights rows in SYS_RIGHT_TABLE, keyed by user id, group id
 * (COMPOSE_ID) and program id, with one text column per right. ReadRights first turns the group
 * and program names into ids through the catalogue tables, then fills a TRightSet from the
 * matching row. ReadRight and WriteRight take the ids as text and address one column by index
 * through RightColumnName. Database errors are caught here, reported with one message, and turned
 * into a false or kNo result.
 */
#include "framework/KXRightUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"

#include <QSqlRecord>
#include <cmath>

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// Catalogue ids come from the program's own tables but pass through text; only whole numbers
// are written into SQL.
bool IdText(const QString &text, QString &out)
{
    // Example: "12" gives "12"; "12.5" fails the floor test; a value above 1e15 in size is
    // refused, which keeps the qint64 cast in range.
    if (!Engine::IsNumber(text))
        return false;
    const double value = MoneyToNumber(text);
    if (value != std::floor(value) || std::fabs(value) > 1e15)
        return false;
    out = QString::number(qint64(value));
    return true;
}

// Rounds to the nearest whole number, so an id read back as a double, such as 7.0, is written as
// "7".
QString IdText(double value) { return QString::number(qint64(std::llround(value))); }

QString RightKeyCondition(const QString &userId, const QString &groupId, const QString &programId)
{
    // Only the user id is quoted; group and program are expected as whole-number text checked by
    // IdText.
    return QStringLiteral(" WHERE USE_ID = %1 AND COMPOSE_ID = %2 AND PROGRAM_ID = %3")
        .arg(Engine::QuotedStr(userId), groupId, programId);
}

} // namespace

QString RightColumnName(int index)
{
    static const char *const names[riCount] = {"ADD_RIGHT",   "EDIT_RIGHT",   "DELETE_RIGHT",  "BROWSE_RIGHT",
                                               "PRINT_RIGHT", "VERIFY_RIGHT", "CURRENCY_RIGHT"};
    // An index outside 0 to riCount-1 gives an empty name, which ReadRight and WriteRight treat as
    // failure.
    return index >= 0 && index < riCount ? QString::fromLatin1(names[index]) : QString();
}

bool ReadRights(const QString &databaseName, const QString &groupName, const QString &programName,
                const QString &userId, TRightSet &rights)
{
    // Reset first, so no early return leaves values from an earlier call.
    rights = TRightSet();
    try {
        const double groupId =
            GetSQLNumber(databaseName, QStringLiteral("SELECT COMPOSE_ID FROM  SYS_COMPOSE_TABLE WHERE COMPOSE_NAME =")
                                           + Engine::QuotedStr(groupName));
        // An id of 0 is taken to mean that no catalogue row matched.
        if (groupId == 0) {
            ShowInfo(groupName + QStringLiteral("程序组找不到"));
            return false;
        }
        const double programId =
            GetSQLNumber(databaseName, QStringLiteral("SELECT PROGRAM_ID FROM  SYS_PROGRAM_TABLE WHERE PROGRAM_NAME =")
                                           + Engine::QuotedStr(programName) + QStringLiteral(" and COMPOSE_ID =")
                                           + IdText(groupId));
        if (programId == 0) {
            // The catalogue names the group the program was looked for in.
            ShowInfo(groupName + QStringLiteral("程序找不到"));
            return false;
        }
        auto q = OpenSQL(databaseName, QStringLiteral("SELECT * FROM  SYS_RIGHT_TABLE WHERE COMPOSE_ID =")
                                           + IdText(groupId) + QStringLiteral(" and PROGRAM_ID =") + IdText(programId)
                                           + QStringLiteral(" and USE_ID =") + Engine::QuotedStr(userId));
        if (!q->next())
            return true;
        const QSqlRecord row = q->record();
        // A right is granted only when its text equals kYes exactly; null or any other text counts
        // as not granted.
        auto flag = [&](int index) { return row.value(RightColumnName(index)).toString() == kYes; };
        rights.Add = flag(riAdd);
        rights.Edit = flag(riEdit);
        rights.Delete = flag(riDelete);
        rights.Browse = flag(riBrowse);
        rights.Print = flag(riPrint);
        rights.Verify = flag(riVerify);
        rights.Currency = flag(riCurrency);
        rights.Found = true;
        return true;
    } catch (const EDBEngineError &) {
        ShowInfo(QStringLiteral("数据库操作过程发生错误"));
        // Reset again so that rights filled before the error are not kept.
        rights = TRightSet();
        return false;
    }
}

QString ReadRight(const QString &databaseName, const QString &userId, const QString &groupId,
                  const QString &programId, int index)
{
    QString group, program;
    const QString column = RightColumnName(index);
    // A bad index or a non-whole id answers kNo without touching the database.
    if (column.isEmpty() || !IdText(groupId, group) || !IdText(programId, program))
        return kNo;
    try {
        const QVariant value =
            GetSQLRow(databaseName, QStringLiteral("SELECT %1 FROM SYS_RIGHT_TABLE").arg(column)
                                        + RightKeyCondition(userId, group, program));
        const QString text = value.toString();
        // A null or empty value reads as kNo; any other text is returned as stored.
        return value.isNull() || text.isEmpty() ? kNo : text;
    } catch (const EDBEngineError &) {
        ShowInfo(QStringLiteral("数据库操作过程发生错误"));
        return kNo;
    }
}

bool WriteRight(const QString &databaseName, const QString &userId, const QString &groupId,
                const QString &programId, int index, const QString &value)
{
    if (databaseName.isEmpty()) {
        ShowInfo(QStringLiteral("DataBaseName必须有一个值"));
        return false;
    }
    QString group, program;
    const QString column = RightColumnName(index);
    if (column.isEmpty() || !IdText(groupId, group) || !IdText(programId, program))
        return false;
    const QString where = RightKeyCondition(userId, group, program);
    try {
        // The row count chooses between updating the existing row and inserting a new row that
        // carries only the key and this one column.
        const bool exists =
            GetSQLNumber(databaseName, QStringLiteral("SELECT COUNT(USE_ID) FROM SYS_RIGHT_TABLE") + where) > 0;
        const QString sql =
            exists ? QStringLiteral("UPDATE SYS_RIGHT_TABLE SET %1 = %2").arg(column, Engine::QuotedStr(value)) + where
                   : QStringLiteral(" INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID, %1) VALUES(%2, %3,%4,%5)")
                         .arg(column, Engine::QuotedStr(userId), group, program, Engine::QuotedStr(value));
        // The result is whatever ExecSQL reports for the update or insert.
        return ExecSQL(databaseName, sql);
    } catch (const EDBEngineError &) {
        ShowInfo(QStringLiteral("数据库操作过程发生错误"));
        return false;
    }
}
