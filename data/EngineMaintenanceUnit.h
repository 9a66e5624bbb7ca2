#pragma once
// Maintenance of the database file: consistent copies, checks of other files and of single
// tables, putting a new file in place, and the rebuild that copies every readable row into a
// fresh file and swaps it in.
#include "data/ProgressUnit.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <thread>

struct sqlite3_file;

namespace Engine {

// A database file held at one moment, to be read as it is: a connection of its own keeps a read
// transaction open, so that no change reaches the file while this lives, and the bytes are read
// through the engine's own handle of the file (closing a second handle in this process would drop
// the engine's locks). The engine keeps a rollback journal: then the file alone is the database.
class TFrozenDatabase : public QIODevice {
public:
    explicit TFrozenDatabase(const QString &file);
    ~TFrozenDatabase() override;
    TFrozenDatabase(const TFrozenDatabase &) = delete;
    TFrozenDatabase &operator=(const TFrozenDatabase &) = delete;

    // Takes the hold and opens the device for reading; false with the engine's message.
    bool Freeze(QString *error = nullptr);
    // Starts the engine's integrity check of the file as it is held, on a thread of its own, so
    // that it runs while the bytes are read; Verified waits for its outcome (report receives what
    // is wrong).
    void StartVerify();
    bool Verified(QString *report = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void release();

    QString m_file;
    QString m_connection;
    sqlite3_file *m_handle = nullptr;
    qint64 m_size = 0;
    std::thread m_check;
    QString m_checkReport; // empty when the check found nothing wrong
};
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
