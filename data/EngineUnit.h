#pragma once
// What the program needs of the database engine, through Qt Sql: the embedded file of one PC, or
// the database server several PCs share. The rest of the program does not know which is in use;
// what differs is answered behind these functions.
#include "data/SettingNamesUnit.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <stdexcept>

inline const QString kDatabaseName = QStringLiteral("KXArchiveBookDataBase");
inline const QString &kAliasName = SettingName::DataAlias;
inline const QString kDatabaseFileName = QStringLiteral("KXArchive.sqlite");

namespace Engine {
// What an engine error means for the user.
enum class TErrorKind { Other, Duplicate, Reference, CannotOpen, TooBig, Busy, ConnectionLost };
} // namespace Engine

// An engine error that no caller turned into its own message reaches the application handler.
class EDBEngineError : public std::runtime_error {
public:
    explicit EDBEngineError(const QSqlError &error, const QString &sql = {},
                            const QSqlDatabase &db = QSqlDatabase::database(kDatabaseName, false));
    QSqlError error;
    QString sql;
    Engine::TErrorKind kind = Engine::TErrorKind::Other;
    // The engine's own code of the error, as it reports it.
    QString nativeCode() const { return error.nativeErrorCode(); }
};

namespace Engine {

// Which database the program works on.
enum class TEdition { Embedded, Server };

// A database on a server. The password lives in memory only: the settings store never holds it
// (libpq's password file may, when the user asks for it).
struct TServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;

    bool IsComplete() const { return !host.trimmed().isEmpty() && !database.trimmed().isEmpty() && !user.trimmed().isEmpty(); }
    // postgresql://USER@HOST:PORT/DB (never the password).
    QString Url() const;
    // Reads postgresql://USER[:PASSWORD]@HOST[:PORT]/DB; false with the reason otherwise.
    static bool FromUrl(const QString &url, TServerAddress *out, QString *error);
};

// ---- what the settings store names ----
TEdition ConfiguredEdition();
TServerAddress ConfiguredServer();
void ConfigureEmbedded();
void ConfigureServer(const TServerAddress &server);
// The password typed at start-up, for this run (and the reconnections it needs).
void SetSessionPassword(const QString &password);
// Keeps the password in libpq's password file of this user (readable by the user alone).
bool RememberPassword(const TServerAddress &server, QString *error);

// The standard form rewritten for the engine of db (by default the main connection, or the
// configured engine when it is not open).
QString TranslateSql(const QString &sql);
QString TranslateSql(const QString &sql, TEdition edition);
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
// A value read from the database as the program keeps it: dates as "YYYY-MM-DD" text.
QVariant ReadValue(const QVariant &value);

// The alias: the data directory kept in the settings store.
bool AliasExists(const QString &alias = kAliasName);
QString GetAliasPath(const QString &alias = kAliasName);
void SetAliasPath(const QString &path, const QString &alias = kAliasName);

// The embedded database file in a data directory.
QString DatabaseFile(const QString &dataPath);
// Connects kDatabaseName as the settings store says: the server, or the file in dataPath.
bool Connect(const QString &dataPath, QString *error = nullptr);
// Opens (or reopens) a named connection on an embedded database file with the set-up every
// connection of the program gets.
bool OpenConnection(const QString &connectionName, const QString &file, QString *error = nullptr);
// Opens (or reopens) a named connection on a server database; error gets a Chinese message and
// the server's reason.
bool OpenServerConnection(const QString &connectionName, const TServerAddress &server, QString *error = nullptr);
// True when a failed server connection's message says the server wants a (another) password.
bool PasswordWanted(const QString &message);
// Another connection to the database db is on, under connectionName.
bool OpenLike(const QString &connectionName, const QSqlDatabase &db, QString *error = nullptr);
// Closes and forgets a named connection.
void RemoveConnection(const QString &connectionName);
void Disconnect();
// The main connection; one whose link to the server broke is opened again first.
QSqlDatabase Database();
// The same for any named connection.
QSqlDatabase Connection(const QString &connectionName);
TEdition EditionOf(const QSqlDatabase &db);
// The edition of the main connection, or the configured one while it is not open.
TEdition CurrentEdition();
// A server database that holds no tables yet (a new one the program may set up).
bool IsEmptyDatabase(const QSqlDatabase &db = Database());

// Tables of the database, upper case, in name order.
QStringList ListTables(const QSqlDatabase &db = Database());
// Column names of a table, upper case; empty when it is missing.
QStringList ListColumns(const QString &table, const QSqlDatabase &db = Database());
// The columns the engine keeps in every table for itself (row version, row name): not data.
bool IsEngineColumn(const QString &name);
inline const QString kRowVersionColumn = QStringLiteral("KX_ROW_VERSION");
// A result column name as the program writes it.
QString ColumnName(const QString &reported, const QSqlDatabase &db = Database());

// Exclusive use of the whole database for maintenance; false when another program holds it or
// works on it (OtherUsers names them).
bool BeginExclusive();
bool Commit();
void Rollback();
// Who else works on the database: "user (PC)" per other program; empty on the embedded engine,
// where exclusive use is the engine's lock.
QStringList OtherUsers(const QSqlDatabase &db = Database());
// The message for work that needs the database alone while others are connected.
QString OthersConnectedMessage(const QStringList &others);
// Tells the others who works in this program (after logon); reconnections keep telling them.
void AnnounceUser(const QString &user, QSqlDatabase db = Database());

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
// The database for this program alone, all or nothing: begun at once, refused (active() false)
// while another program works on it, and no program can connect until it ends. Transactions
// guarded inside it are parts of it.
class TExclusiveUse {
public:
    TExclusiveUse();
    ~TExclusiveUse();
    TExclusiveUse(const TExclusiveUse &) = delete;
    TExclusiveUse &operator=(const TExclusiveUse &) = delete;
    bool active() const { return m_begun; }
    bool commit();

private:
    QSqlDatabase m_db;
    bool m_begun = false;
    bool m_done = false;
};
// True while the connection is inside a transaction.
bool InTransaction(const QSqlDatabase &db = Database());
// Inside the running transaction: other programs saving into table wait until it ends, so that
// a number or key checked as free stays free until the row is written.
bool LockForWriting(const QString &table, QSqlDatabase db = Database());

// Runs sql, or the prepared statement; false with "数据库操作错误", the engine's message and the
// statement in error.
bool Exec(QSqlQuery &query, const QString &sql, QString *error);
bool ExecPrepared(QSqlQuery &query, QString *error);
// Runs sql; a failure inside a transaction undoes only this statement, as on every engine.
bool ExecTolerant(QSqlQuery &query, const QString &sql);

// What went wrong, for the user.
TErrorKind ErrorKind(const QSqlError &error, const QSqlDatabase &db = QSqlDatabase::database(kDatabaseName, false));
// True when the link to the server broke (a message tells the user; the next use reconnects).
bool ConnectionLost(const QSqlDatabase &db = QSqlDatabase::database(kDatabaseName, false));
// The message after work failed because the server went away.
QString ConnectionLostMessage();

// Backup, restore, repair and pack work on the embedded database file; on the server they are
// the server administrator's for now, as ServerMaintenanceMessage tells the user.
bool HasFileMaintenance();
QString ServerMaintenanceMessage();

// Integrity check; report receives the engine's lines when something is wrong.
bool Verify(QString *report = nullptr);
// Reclaims free space (nothing to do when the file has none); error receives the engine's text.
bool Pack(QString *error = nullptr);

} // namespace Engine
