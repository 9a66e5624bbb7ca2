// Backup and restore throughput of the backup component on a 200 MB data folder (a database and
// pictures). Backup is measured next to single-thread zlib at the same level over the same bytes,
// read and written the same way (16384-byte chunks, one stream each, stored when it does not
// shrink, the output flushed to disk), also with every packed chunk unpacked again and compared,
// as the backup command does; restore next to raw inflate of the same chunks into the same files.
#include "data/ProgressUnit.h"
#include "maintenance/KXbackupUnit.h"
#include "support/BackupBenchSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>


namespace {

constexpr qint64 kFolderBytes = 200LL * 1000 * 1000;
constexpr int kRuns = 4;

// About a third database of archive rows, the rest scanned pictures.
bool makeDataFolder(const QString &folder)
{
    if (!MakeArchiveDatabase(folder, kFolderBytes / 3))
        return false;
    // A few distinct scans, written again and again under their own names.
    QRandomGenerator rng(7);
    QList<QByteArray> scans;
    for (int s = 0; s < 6; ++s) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(240, 235, 220));
        for (int line = 0; line < 60; ++line)
            painter.fillRect(100 + rng.bounded(80), 80 + line * 18, 900 + rng.bounded(500), 9, QColor(40, 40, 40));
        painter.end();
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = rng.bounded(24) - 12;
                const QColor c(row[x]);
                row[x] = qRgb(qBound(0, c.red() + n, 255), qBound(0, c.green() + n, 255), qBound(0, c.blue() + n, 255));
            }
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 92);
        scans << jpeg;
    }
    for (int n = 0; FolderBytes(folder) < kFolderBytes; ++n) {
        QFile f(QDir(folder).filePath(QString("P%1.jpg").arg(n, 6, 10, QChar('0'))));
        f.open(QIODevice::WriteOnly);
        f.write(scans[n % scans.size()]);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // An argument names a folder to keep the data in between runs.
    QTemporaryDir temporary;
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    const QString data = dir.filePath("Data");
    if (!QFileInfo::exists(data)) {
        QDir().mkpath(data);
        std::printf("building a data folder of %lld MB in %s ...\n", kFolderBytes / 1000000, qPrintable(data));
        if (!makeDataFolder(data))
            return 1;
    }
    const double megabytes = FolderBytes(data) / 1e6;
    const QString ours = dir.filePath("ours备份文件");
    const QString reference = dir.filePath("reference");
    const int threads = std::max(1, QThread::idealThreadCount());

    auto backup = [&](int count, bool verify) {
        TKXBackupFile b;
        b.Threads = count;
        b.VerifyChunks = verify;
        if (!b.Backup(data, ours, true, NoProgress()))
            std::fprintf(stderr, "backup failed\n");
    };
    const QList<TRunTime> backups =
        BestInTurns(kRuns, {[&] { backup(threads, false); }, [&] { backup(1, false); }, [&] { backup(threads, true); },
                            [&] { ZlibBackupReference(data, reference); }});
    std::printf("backup of %.0f MB at level 1            wall        processor time\n", megabytes);
    const char *names[] = {"ours (all threads)", "ours (1 thread)", "ours, chunks checked", "single-thread zlib"};
    for (int i = 0; i < 4; ++i)
        std::printf("  %-28s %8.1f MB/s  %6.2f s\n", names[i], megabytes / backups[i].wall, backups[i].cpu);
    std::printf("  ratio (%d threads)              %8.2f   (target at least 1.6 on two cores)\n", threads,
                backups[3].wall / backups[0].wall);
    std::printf("  ratio (%d threads, checked)     %8.2f\n", threads, backups[3].wall / backups[2].wall);

    const QString target = dir.filePath("restored");
    auto clear = [&] {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    };
    const QList<TRunTime> restores = BestInTurns(kRuns, {[&] {
                                                TKXBackupFile b;
                                                if (!b.Restore(ours, target, NoProgress()))
                                                    std::fprintf(stderr, "restore failed\n");
                                            },
                                            [&] { InflateReference(ours, target); }},
                                           clear);
    std::printf("restore of the same backup\n");
    std::printf("  %-28s %8.1f MB/s  %6.2f s\n", "ours", megabytes / restores[0].wall, restores[0].cpu);
    std::printf("  %-28s %8.1f MB/s  %6.2f s\n", "raw inflate of the chunks", megabytes / restores[1].wall,
                restores[1].cpu);
    std::printf("  ratio                           %8.2f   (target at least 0.8)\n", restores[1].wall / restores[0].wall);
    // The ratios mean something only when the other cores were free.
    std::printf("%s\n", qPrintable(MachineLoad()));
    return 0;
}
