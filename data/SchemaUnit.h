#pragma once
// Every table of the archive database, described once as data, with the rows it ships with.
#include "data/ProgressUnit.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Schema {

enum class ColType { Text, Number, Integer, Date, Blob };

struct Column {
    QString name;
    ColType type;
    int width = 0; // text columns: the maximum in bytes; 0 where no width is fixed
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList keys; // the columns rows are found by (primary key when unique)
};

// Raised whenever the description changes; stored in the database (the engine knows where).
int Version();
const QList<Table> &Tables();
// Case-insensitive; null when unknown.
const Table *FindTable(const QString &name);
const Column *FindColumn(const QString &table, const QString &column);
// True when some table has a column of this name.
bool IsKnownColumn(const QString &column);
// True when some table has a column of this name and every table that has one holds text in it.
bool IsTextColumn(const QString &column);

// Creates every table and the shipped rows in an empty database, in one transaction.
bool Create(QSqlDatabase db, QString *error = nullptr);
// Brings an older database up to Version(), all or nothing; false when it is newer than this
// program, or (on the server) while other programs are connected, naming them. Building the full-text index of a large archive is long work: it reports to progress.
bool Upgrade(QSqlDatabase db, TProgress &progress, QString *error = nullptr);

} // namespace Schema
