#pragma once
// Maintenance of the database file: consistent copies, checks of other files and of single
// tables, putting a new file in place, and the rebuild that copies every readable row into a
// fresh file and swaps it in.
#include "data/ProgressUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Engine {

// A consistent copy of the open database (the engine's online backup), also while it is in use.
bool Snapshot(const QString &file, QString *error = nullptr);
// Integrity check of a database file other than the open one; report receives what is wrong.
bool VerifyFile(const QString &file, QString *report = nullptr);
// Integrity check of one table of the open database with its indexes.
bool VerifyTable(const QString &table, QString *report = nullptr);
// The schema version stored in a database file other than the open one; -1 when it cannot be read.
int FileSchemaVersion(const QString &file);

// The files the engine keeps beside a database file: its journals and a rebuild in progress.
QStringList CompanionFiles(const QString &databaseFile);
// The files of a rebuild in progress, which one that was killed leaves behind.
QStringList RebuildScratchFiles(const QString &databaseFile);
// Puts file in the place of the database file target, which no connection of this program may
// have open. A journal left by a crash is applied to the old file first, then every companion
// file is removed (a stale journal would be played into the new file), then one atomic rename:
// whenever it stops, target is the old database or the new one.
bool ReplaceDatabaseFile(const QString &file, const QString &target, QString *error = nullptr);

struct TRebuiltTable {
    enum Outcome { Copied, RowsLost, StructureError };
    QString name;
    Outcome outcome = Copied;
    qint64 rowsSaved = 0; // rows in the rebuilt table
};

struct TRebuildResult {
    QList<TRebuiltTable> tables; // every table, in the database's order
    bool swapped = false;        // the rebuilt file is the database now
    QString error;               // why no rebuilt file was put in place, when none was
};

// Recreates every table, virtual table, index, view and trigger the database holds in a fresh
// file, copies every row that can be read (row by row around damage), builds the full-text index
// anew from the rows saved and, when every structure could be recreated and the new file passes
// the integrity check, swaps it in and reconnects.
TRebuildResult Rebuild(TProgress &progress);

} // namespace Engine
