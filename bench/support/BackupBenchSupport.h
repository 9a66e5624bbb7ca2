#pragma once
// What the backup benchmarks share: a database of archive rows grown to a size, the references
// (one thread of zlib over the same files in the same chunk layout, and plain inflate back), and
// rounds in turn with wall and processor time.
#include <QList>
#include <QString>
#include <functional>

// A database in folder (created there, with every table and the full-text index) filled with
// archive rows until its file holds at least bytes; no connection is left open.
bool MakeArchiveDatabase(const QString &folder, qint64 bytes);

qint64 FolderBytes(const QString &folder);

// One thread, one zlib stream per 16384-byte chunk at level 1, stored when it does not shrink,
// every file of folder in the record layout of the backup file, flushed to the disk.
void ZlibBackupReference(const QString &folder, const QString &output);
// Walks the records of a backup file, inflates each chunk and writes the files into target.
// No checks.
void InflateReference(const QString &backup, const QString &target);

// Wall and processor seconds of a run: this process's threads, and the children it waited for.
struct TRunTime {
    double wall = 1e9;
    double cpu = 0;
};
// The contenders take turns for rounds, so that a busy machine weighs on all of them alike;
// each keeps its fastest round. between runs (untimed) before every run.
QList<TRunTime> BestInTurns(int rounds, const QList<std::function<void()>> &runs,
                            const std::function<void()> &between = {});
// The load average and the core count, to print beside ratios.
QString MachineLoad();
