#pragma once
// The engine interface: what differs between the embedded engine and the database server. One
// implementation each (SqliteEngineUnit.cpp, PgEngineUnit.cpp); EngineUnit picks the one a
// connection was opened with. Only data/ sees this header.
#include "data/EngineUnit.h"
#include "data/SchemaUnit.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

namespace Engine {

class TBackend {
public:
    virtual ~TBackend() = default;
    virtual TEdition edition() const = 0;
    // Qt's driver for the engine.
    virtual QString driverName() const = 0;
    // What every connection needs once it is open; false (with the reason) leaves it unusable.
    virtual bool setUp(QSqlDatabase &db, QString *error) const = 0;
    virtual QString translate(const QString &sql) const = 0;

    // ---- transactions ----
    virtual bool inTransaction(const QSqlDatabase &db) const = 0;
    // The statement that begins a writing transaction.
    virtual QString beginWriting() const = 0;
    // Serialises the writers of table within the running transaction, so that a value checked
    // as free is still free when the row is written.
    virtual bool lockForWriting(QSqlDatabase &db, const QString &table) const = 0;
    // The whole database for one program, inside a transaction begun here; false when others hold it.
    virtual bool beginExclusive(QSqlDatabase &db) const = 0;

    // ---- rows and tables ----
    // The column that names a stored row for the lists (see KXQueryModel).
    virtual QString rowIdColumn() const = 0;
    // Rows of a table listed without an order come by the table's key, then in the order they were
    // stored (the embedded engine reads them through the key's index, or as stored; the server
    // moves a row when it changes).
    virtual bool orderUnorderedRows() const = 0;
    // Table names in upper case, in name order.
    virtual QStringList tables(const QSqlDatabase &db) const = 0;
    // Column names of a table, upper case; empty when the table is missing.
    virtual QSet<QString> columns(const QSqlDatabase &db, const QString &table) const = 0;
    // Column type of the schema's kinds; width: text columns' maximum in bytes.
    virtual QString columnType(Schema::ColType type, int width) const = 0;
    // Columns every table has besides the schema's (the row's name where the engine has none).
    virtual QStringList extraColumns() const = 0;
    // The table constraint of its key columns.
    virtual QString keyConstraint(const QStringList &keys) const = 0;
    // Statements made after a table was created (indexes of the extra columns, version triggers).
    virtual QStringList afterCreate(const QString &table) const = 0;
    // Statements that make (anew) a trigger running statement after each row of table that event
    // ("INSERT", "UPDATE", "DELETE") touched and for which when (empty: always) holds; NEW and OLD
    // name the row. And the statements that remove it.
    virtual QStringList rowTrigger(const QString &name, const QString &event, const QString &table, const QString &when,
                                   const QString &statement) const = 0;
    virtual QStringList dropRowTrigger(const QString &name, const QString &table) const = 0;
    // A trigger's statement that refuses the change with message (plain text, no quotes).
    virtual QString refuseStatement(const QString &message) const = 0;
    // "CREATE INDEX …" for an index that may exist already.
    virtual QString createIndex(const QString &name, const QString &table, const QStringList &columns) const = 0;
    // A name as a quoted identifier, for the result column names the engine reported.
    virtual QString quotedName(const QString &name) const = 0;
    // Result column names as the program writes them (upper case where the engine folds to lower).
    virtual QString columnName(const QString &reported) const = 0;
    // Statement text that reads the rows of a list of count rows of table, ordered by the given
    // columns, in the index of those columns when the engine needs to be told; rowsSql otherwise.
    virtual QString preferIndex(const QSqlDatabase &db, const QString &rowsSql, const QString &table,
                                const QStringList &columns, qint64 count) const = 0;

    // ---- schema version ----
    virtual int schemaVersion(const QSqlDatabase &db, bool *ok) const = 0;
    virtual bool setSchemaVersion(QSqlDatabase &db, int version, QString *error) const = 0;

    // ---- errors, connections, other users ----
    virtual TErrorKind classify(const QSqlError &error) const = 0;
    // False when the link to the engine is known to be gone (the next use reconnects); cheap.
    virtual bool connectionAlive(const QSqlDatabase &db) const = 0;
    // After work failed: true when the link broke (asks the engine once more to be sure).
    virtual bool linkBroken(QSqlDatabase &db) const = 0;
    // Who else works on the database: "user (PC)" per other program or client.
    virtual QStringList otherUsers(const QSqlDatabase &db) const = 0;
    // The logged-on user's name for the others to see.
    virtual void announceUser(QSqlDatabase &db, const QString &user) const = 0;

    // ---- maintenance ----
    virtual bool verify(QSqlDatabase &db, QString *report) const = 0;
    virtual bool pack(QSqlDatabase &db, QString *error) const = 0;
};

// The server's connection options (libpq's), and a failed connection's message with its reason.
QString ServerConnectOptions(const TServerAddress &server);
QString ServerFailureMessage(const QString &reason);

const TBackend &SqliteBackend();
const TBackend &PgBackend();
// The engine a connection was opened with (the embedded one for an unknown driver).
const TBackend &BackendOf(const QSqlDatabase &db);

} // namespace Engine
