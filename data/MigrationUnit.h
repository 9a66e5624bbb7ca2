#pragma once
// Moving an archive between the embedded engine and a server database: every table of the schema
// (counters, settings, templates, users, rights and lendings among them) copied into an empty
// target, then checked table by table by row count and a content hash that both engines compute
// alike.
#include "data/SchemaUnit.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace Migration {

// What a table holds, independent of the engine and of the order of its rows.
struct TDigest {
    qint64 rows = 0;
    QByteArray hash; // SHA-256, hexadecimal
    bool operator==(const TDigest &other) const { return rows == other.rows && hash == other.hash; }
};

// Row count and content hash of a table over the schema's columns; false with the reason when
// the table cannot be read. Empty texts in number and date columns count as empty values.
bool Digest(const QSqlDatabase &db, const Schema::Table &table, TDigest *digest, QString *error);

struct TTableResult {
    QString table;
    TDigest source;
    TDigest target;
    bool equal() const { return source == target; }
};

struct TResult {
    bool ok = false;        // copied, and every table equal
    QString error;          // why not, when it failed before the check
    QList<TTableResult> tables;
};

// Copies source into target, which must hold no table yet (else refused, nothing written).
// Progress lines ("复制 表名: n 行") go to report. The target gets the schema first; the copy is
// one transaction, so a failure leaves the target's tables empty.
TResult Copy(QSqlDatabase source, QSqlDatabase target, const std::function<void(const QString &)> &report);

} // namespace Migration
