// Backup and restore throughput on a 200 MB data folder (a database and pictures).
// Backup is measured next to single-thread zlib at the same level over the same bytes, read and
// written the same way (16384-byte chunks, one stream each, stored when it does not shrink, the
// output flushed to disk); restore next to raw inflate of the same chunks into the same files.
#include "data/EngineUnit.h"
#include "data/ProgressUnit.h"
#include "data/SchemaUnit.h"
#include "maintenance/KXbackupUnit.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr qint64 kFolderBytes = 200LL * 1000 * 1000;
constexpr int kChunk = 16384;
constexpr int kRuns = 4;

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

// About a third database of archive rows, the rest scanned pictures.
bool makeDataFolder(const QString &folder)
{
    QString error;
    if (!Engine::Connect(folder, &error) || !Schema::Create(Engine::Database(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    QSqlDatabase db = Engine::Database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
              "TEXT_FIELD1, TEXT_FIELD2, TEXT_NOTE, CREATE_NAME, CREATE_DATE) VALUES (?,?,?,?,?,?,?,?,?)");
    const QStringList words{"关于", "年度", "工作", "计划", "通知", "基建", "项目", "审批", "会议", "纪要",
                            "财务", "报告", "人事", "任免", "合同", "协议", "档案", "移交", "清册", "规定"};
    QRandomGenerator rng(7);
    for (int i = 0; QFileInfo(Engine::DatabaseFile(folder)).size() < kFolderBytes / 3; ++i) {
        QString name, note;
        for (int w = 0; w < 12; ++w)
            name += words[rng.bounded(words.size())];
        for (int w = 0; w < 60; ++w)
            note += words[rng.bounded(words.size())];
        q.addBindValue(QString("A%1").arg(i, 11, 10, QChar('0')));
        q.addBindValue(QString("001%1").arg(i % 7 + 1, 3, 10, QChar('0')));
        q.addBindValue(QString("WS-%1").arg(i, 8, 10, QChar('0')));
        q.addBindValue(name);
        q.addBindValue(QString("库房%1柜").arg(i % 50));
        q.addBindValue("长期");
        q.addBindValue(note);
        q.addBindValue("管理员");
        q.addBindValue("2024-01-01");
        q.exec();
        if (i % 5000 == 4999) {
            db.commit();
            db.transaction();
        }
    }
    db.commit();
    Engine::Disconnect();

    // A few distinct scans, written again and again under their own names.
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
    for (int n = 0; folderBytes(folder) < kFolderBytes; ++n) {
        QFile f(QDir(folder).filePath(QString("P%1.jpg").arg(n, 6, 10, QChar('0'))));
        f.open(QIODevice::WriteOnly);
        f.write(scans[n % scans.size()]);
    }
    return true;
}

// Wall and processor seconds of a run (the processor time of every thread of this process).
struct TTiming {
    double wall = 1e9;
    double cpu = 0;
};

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The contenders take turns, kRuns rounds, so that a busy machine weighs on all of them alike;
// each keeps its fastest round.
QList<TTiming> bestOf(const QList<std::function<void()>> &runs, const std::function<void()> &between = {})
{
    QList<TTiming> best(runs.size());
    for (int round = 0; round < kRuns; ++round) {
        for (qsizetype i = 0; i < runs.size(); ++i) {
            if (between)
                between();
            const double cpu = processorSeconds();
            QElapsedTimer t;
            t.start();
            runs[i]();
            const double wall = t.nsecsElapsed() / 1e9;
            if (wall < best[i].wall)
                best[i] = {wall, processorSeconds() - cpu};
        }
    }
    return best;
}

void putInt(QFile &out, qint32 v) { out.write(reinterpret_cast<const char *>(&v), 4); }

// The reference: one thread, one zlib stream per chunk at level 1, the same file and record layout.
void referenceBackup(const QString &folder, const QString &output)
{
    QFile out(output);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray raw(kChunk, '\0');
    QByteArray packed(kChunk, '\0');
    z_stream z{};
    deflateInit(&z, 1);
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        const QByteArray name = info.absoluteFilePath().toLower().toUtf8();
        putInt(out, qint32(name.size()));
        out.write(name);
        putInt(out, 0);
        out.write("EC2\0", 4);
        QFile in(info.absoluteFilePath());
        in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        for (;;) {
            const qint64 n = in.read(raw.data(), kChunk);
            if (n <= 0)
                break;
            deflateReset(&z);
            z.next_in = reinterpret_cast<Bytef *>(raw.data());
            z.avail_in = uInt(n);
            z.next_out = reinterpret_cast<Bytef *>(packed.data());
            z.avail_out = kChunk;
            if (deflate(&z, Z_FINISH) == Z_STREAM_END) {
                putInt(out, qint32(kChunk - z.avail_out));
                out.write(packed.constData(), kChunk - z.avail_out);
            } else {
                putInt(out, -qint32(n));
                out.write(raw.constData(), n);
            }
        }
        putInt(out, 0);
    }
    putInt(out, 0);
    deflateEnd(&z);
    out.flush();
    ::fsync(out.handle());
}

qint32 getInt(QFile &in)
{
    qint32 v = 0;
    in.read(reinterpret_cast<char *>(&v), 4);
    return v;
}

// The reference restore: walk the records, inflate each chunk, write the files. No checks.
void referenceRestore(const QString &backup, const QString &target)
{
    QFile in(backup);
    in.open(QIODevice::ReadOnly);
    in.skip(getInt(in));
    getInt(in);
    getInt(in);
    QByteArray packed(kChunk, '\0');
    QByteArray raw(kChunk, '\0');
    z_stream z{};
    inflateInit(&z);
    for (qint32 n = getInt(in); n != 0; n = getInt(in)) {
        const QByteArray name = in.read(n);
        getInt(in);
        in.skip(4);
        QFile out(QDir(target).filePath(QString::fromUtf8(name.mid(name.lastIndexOf('/') + 1))));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (qint32 l = getInt(in); l != 0; l = getInt(in)) {
            if (l < 0) {
                in.read(raw.data(), -l);
                out.write(raw.constData(), -l);
                continue;
            }
            in.read(packed.data(), l);
            inflateReset(&z);
            z.next_in = reinterpret_cast<Bytef *>(packed.data());
            z.avail_in = uInt(l);
            z.next_out = reinterpret_cast<Bytef *>(raw.data());
            z.avail_out = kChunk;
            inflate(&z, Z_NO_FLUSH);
            out.write(raw.constData(), kChunk - z.avail_out);
        }
    }
    inflateEnd(&z);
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
    const double megabytes = folderBytes(data) / 1e6;
    const QString ours = dir.filePath("ours备份文件");
    const QString reference = dir.filePath("reference");
    const int threads = std::max(1, QThread::idealThreadCount());

    auto backup = [&](int count) {
        TKXBackupFile b;
        b.Threads = count;
        if (!b.Backup(data, ours, true, NoProgress()))
            std::fprintf(stderr, "backup failed\n");
    };
    const QList<TTiming> backups = bestOf({[&] { backup(threads); }, [&] { backup(1); },
                                           [&] { referenceBackup(data, reference); }});
    std::printf("backup of %.0f MB at level 1            wall        processor time\n", megabytes);
    const char *names[] = {"ours (all threads)", "ours (1 thread)", "single-thread zlib"};
    for (int i = 0; i < 3; ++i)
        std::printf("  %-28s %8.1f MB/s  %6.2f s\n", names[i], megabytes / backups[i].wall, backups[i].cpu);
    std::printf("  ratio (%d threads)              %8.2f   (target at least 1.6 on two cores)\n", threads,
                backups[2].wall / backups[0].wall);

    const QString target = dir.filePath("restored");
    auto clear = [&] {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    };
    const QList<TTiming> restores = bestOf({[&] {
                                                TKXBackupFile b;
                                                if (!b.Restore(ours, target, NoProgress()))
                                                    std::fprintf(stderr, "restore failed\n");
                                            },
                                            [&] { referenceRestore(ours, target); }},
                                           clear);
    std::printf("restore of the same backup\n");
    std::printf("  %-28s %8.1f MB/s  %6.2f s\n", "ours", megabytes / restores[0].wall, restores[0].cpu);
    std::printf("  %-28s %8.1f MB/s  %6.2f s\n", "raw inflate of the chunks", megabytes / restores[1].wall,
                restores[1].cpu);
    std::printf("  ratio                           %8.2f   (target at least 0.8)\n", restores[1].wall / restores[0].wall);
    // The ratios mean something only when the other cores were free.
    QFile load("/proc/loadavg");
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average %s on %d cores\n", load.readLine().left(14).trimmed().constData(), threads);
    return 0;
}
