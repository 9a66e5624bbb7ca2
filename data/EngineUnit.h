#pragma once
// What the program needs of the database engine, on SQLite through Qt Sql.
#include "data/SettingNamesUnit.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <stdexcept>

struct sqlite3;

inline const QString kDatabaseName = QStringLiteral("KXArchiveBookDataBase");
inline const QString &kAliasName = SettingName::DataAlias;
inline const QString kDatabaseFileName = QStringLiteral("KXArchive.sqlite");

// An engine error that no caller turned into its own message reaches the application handler.
class EDBEngineError : public std::runtime_error {
public:
    explicit EDBEngineError(const QSqlError &error, const QString &sql = {});
    QSqlError error;
    QString sql;
    // SQLite's extended result code (0 when unknown).
    int nativeCode() const;
};

namespace Engine {

// Rewrites the standard forms SQLite lacks (SUBSTRING … FROM … FOR …, EXTRACT(part FROM x))
// into SQLite functions; string literals are left untouched. A prefix test on a text column,
// "SUBSTRING(c FROM 1 FOR n) = 'n characters'", becomes PrefixRange(c, …).
QString TranslateSql(const QString &sql);
// "column starts with prefix" as a range an index can use: "(c >= 'p' AND c < 'q')", where q is p
// with its last character raised; "(c >= '')" (every text) for an empty prefix.
QString PrefixRange(const QString &column, const QString &prefix);

// The one way a typed value becomes SQL text: single quotes doubled, whole value quoted.
QString QuotedStr(const QString &value);
// Date literal 'YYYY-MM-DD'; an invalid date gives NULL.
QString SqlDate(const QDate &date);
// Accepts "YYYY-MM-DD" (or any text ParseDate reads); NULL when it is not a date.
QString SqlDate(const QString &text);
// Reads the date forms a user types: YYYY-MM-DD, YYYY-M-D, YYYY/MM/DD, YYYYMMDD.
QDate ParseDate(const QString &text);
// True when text is a plain number (after trimming and removing thousands separators).
bool IsNumber(const QString &text);

// The alias: the data directory kept in the settings store.
bool AliasExists(const QString &alias = kAliasName);
QString GetAliasPath(const QString &alias = kAliasName);
void SetAliasPath(const QString &path, const QString &alias = kAliasName);

// The connection named kDatabaseName on DataPath's database file.
QString DatabaseFile(const QString &dataPath);
bool Connect(const QString &dataPath, QString *error = nullptr);
// Opens (or reopens) a named connection on a database file with the set-up every connection of
// the program gets.
bool OpenConnection(const QString &connectionName, const QString &file, QString *error = nullptr);
void Disconnect();
QSqlDatabase Database();
// The engine's own handle of an open connection (null otherwise), for what Qt Sql cannot do
// fast enough.
sqlite3 *NativeHandle(const QSqlDatabase &db = Database());

// Tables of the database, in name order.
QStringList ListTables();
// Exclusive use of the whole database for maintenance; false when another user holds it.
bool BeginExclusive();
bool Commit();
void Rollback();
// All or nothing: rolls back unless committed. The outermost guard on a connection begins a
// transaction that takes the write lock at once; a guard inside another transaction (a guard's or
// the maintenance lock's) is a savepoint of it, so its failure undoes only its own part and the
// owner of the outer transaction decides. Nesting is read from the engine, never guessed.
class TTransaction {
public:
    explicit TTransaction(QSqlDatabase db = Database());
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;
    // False when the transaction could not begin (database locked or gone): write nothing.
    bool active() const { return m_begun; }
    // True only when the work is kept: begun, and committed (or its savepoint released).
    bool commit();

private:
    void rollback();
    QSqlDatabase m_db;
    QString m_savepoint; // empty for the outermost guard
    bool m_begun = false;
    bool m_done = false;
};
// True while the connection is inside a transaction.
bool InTransaction(const QSqlDatabase &db = Database());

// Runs sql, or the prepared statement; false with "数据库操作错误", the engine's message and the
// statement in error.
bool Exec(QSqlQuery &query, const QString &sql, QString *error);
bool ExecPrepared(QSqlQuery &query, QString *error);

// Integrity check; report receives the engine's lines when something is wrong.
bool Verify(QString *report = nullptr);
// Reclaims free space (nothing to do when the file has none); error receives the engine's text.
bool Pack(QString *error = nullptr);

} // namespace Engine
