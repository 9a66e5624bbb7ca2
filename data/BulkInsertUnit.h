#pragma once
// Many rows into one table at the engine's own speed: one prepared insert whose values go
// straight to the embedded engine (on the server, one prepared statement through Qt), for imports of tens of thousands of rows. Used inside a transaction the
// caller holds; table and column names come from the program's own lists.
#include "data/EngineUnit.h"

#include <QSqlQuery>
#include <QString>
#include <memory>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

class TBulkInsert {
public:
    TBulkInsert(const QString &table, const QStringList &columns, const QSqlDatabase &db = Engine::Database());
    ~TBulkInsert();
    TBulkInsert(const TBulkInsert &) = delete;
    TBulkInsert &operator=(const TBulkInsert &) = delete;

    bool isValid() const { return m_statement != nullptr || m_prepared != nullptr; }
    // One row, a value per column in their order: null, text, or a number.
    bool insert(const QVariantList &values);

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    // The server: a prepared statement through Qt.
    std::unique_ptr<QSqlQuery> m_prepared;
    int m_columns = 0;
};
