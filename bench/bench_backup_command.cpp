// The backup and restore commands as they are run (kxarchive backup / restore, whole processes)
// on a data folder holding a database of 200 MB, beside the plain work they cannot do without.
// Backup: single-thread zlib at level 1 over the same files in the same chunk layout, flushed to
// the disk. Restore: the sum of its plain parts, each timed alone: inflating the chunks into
// files, the engine's integrity check of the restored database, and renaming it into place (also
// with the file flushed to the disk first, as a rename that must survive a power cut needs).
// Processor time counts every thread of the command's process.
#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "support/BackupBenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 kDatabaseBytes = 200LL * 1000 * 1000;
constexpr int kRounds = 3;

bool runProgram(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(KX_PROGRAM), arguments);
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "kxarchive %s: %s\n", qPrintable(arguments.join(u' ')),
                     (p.readAllStandardOutput() + p.readAllStandardError()).constData());
    return ok;
}

void line(const char *what, const TRunTime &t, double megabytes)
{
    std::printf("  %-44s %6.2f s %7.1f MB/s   processor %6.2f s\n", what, t.wall, megabytes / t.wall, t.cpu);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // An argument names a folder to keep the data in between runs.
    QTemporaryDir temporary;
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    qputenv("KX_SETTINGS_DIR", dir.filePath("settings").toUtf8());
    const QString data = dir.filePath("Data");
    if (!QFileInfo::exists(Engine::DatabaseFile(data))) {
        QDir().mkpath(data);
        std::printf("building a database of %lld MB in %s ...\n", kDatabaseBytes / 1000000, qPrintable(data));
        if (!MakeArchiveDatabase(data, kDatabaseBytes))
            return 1;
    }
    Engine::SetAliasPath(data);
    const QString backups = dir.filePath("backups");
    const QString scratch = dir.filePath("scratch");
    auto clearFolder = [](const QString &folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    };
    clearFolder(backups);
    const double megabytes = FolderBytes(data) / 1e6;

    // The first backup packs what the rows left behind; the rounds then meet a packed database.
    const QList<TRunTime> first = BestInTurns(1, {[&] { runProgram({"backup", backups}); }});
    std::printf("%.0f MB data folder; first backup (packs) %.2f s\n", megabytes, first[0].wall);

    const QList<TRunTime> backup = BestInTurns(kRounds, {[&] { runProgram({"backup", backups}); },
                                                         [&] { ZlibBackupReference(data, dir.filePath("reference")); }},
                                               // Each backup alone in its folder, kept until the next.
                                               [&, run = 0]() mutable {
                                                   if (run++ % 2 == 0)
                                                       clearFolder(backups);
                                               });
    std::printf("backup, whole command\n");
    line("kxarchive backup", backup[0], megabytes);
    line("single-thread zlib level 1 over the same files", backup[1], megabytes);
    std::printf("  ratio (reference time / ours)                %6.2f   (target at least 0.8)\n",
                backup[1].wall / backup[0].wall);

    const QStringList made = QDir(backups).entryList(QDir::Files);
    if (made.size() != 1) {
        std::fprintf(stderr, "expected one backup file, found %d\n", int(made.size()));
        return 1;
    }
    const QString file = QDir(backups).filePath(made.first());
    const QString unpacked = QDir(scratch).filePath(kDatabaseFileName.toLower());
    const QString renamed = QDir(scratch).filePath(QStringLiteral("renamed"));
    const QList<TRunTime> restore = BestInTurns(
        kRounds,
        {[&] { runProgram({"restore", file}); }, [&] { InflateReference(file, scratch); },
         [&] {
             QString report;
             if (!Engine::VerifyFile(unpacked, &report))
                 std::fprintf(stderr, "integrity check: %s\n", qPrintable(report));
         },
         [&] { QFile::rename(unpacked, renamed); },
         [&] {
             // A rename that must survive a power cut has the file on the disk first.
             QFile file(renamed);
             if (file.open(QIODevice::ReadWrite))
                 ::fsync(file.handle());
             QFile::rename(renamed, unpacked);
         }},
        // The check and the rename take the file the inflate before them unpacked.
        [&, run = 0]() mutable {
            if (run++ % 5 == 1)
                clearFolder(scratch);
        });
    const double parts = restore[1].wall + restore[2].wall + restore[3].wall;
    const double flushed = restore[1].wall + restore[2].wall + restore[4].wall;
    std::printf("restore of that backup, whole command\n");
    line("kxarchive restore", restore[0], megabytes);
    line("inflate of the chunks into files", restore[1], megabytes);
    line("integrity check of the restored database", restore[2], megabytes);
    line("rename into place", restore[3], megabytes);
    line("flush to the disk, then rename", restore[4], megabytes);
    std::printf("  ratio (ours / sum of the parts, %.2f s)       %6.2f   (target at most 1.2)\n", parts,
                restore[0].wall / parts);
    std::printf("  ratio (ours / the same with the flush, %.2f s) %5.2f\n", flushed, restore[0].wall / flushed);
    std::printf("%s\n", qPrintable(MachineLoad()));
    return 0;
}
