#pragma once
// What the program needs of the database engine, on SQLite through Qt Sql.
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <stdexcept>

inline const QString kDatabaseName = QStringLiteral("KXArchiveBookDataBase");
inline const QString kAliasName = QStringLiteral("KXArchiveBookLink");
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
// into SQLite functions; string literals are left untouched.
QString TranslateSql(const QString &sql);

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
void Disconnect();
QSqlDatabase Database();

// Tables of the database, in name order.
QStringList ListTables();
// Exclusive use of the whole database for maintenance; false when another user holds it.
bool BeginExclusive();
bool Commit();
void Rollback();
// All or nothing: rolls back unless committed. Inside a transaction the caller already holds
// (SQLite has no nested ones) it joins that one and leaves the commit to its owner.
class TTransaction {
public:
    explicit TTransaction(QSqlDatabase db = Database()) : m_db(db), m_own(db.transaction()) {}
    ~TTransaction()
    {
        if (m_own && !m_done)
            m_db.rollback();
    }
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;
    bool commit()
    {
        m_done = true;
        return !m_own || m_db.commit();
    }

private:
    QSqlDatabase m_db;
    bool m_own;
    bool m_done = false;
};

// Integrity check; report receives the engine's lines when something is wrong.
bool Verify(QString *report = nullptr);
// Reclaims free space.
bool Pack();

} // namespace Engine
