/*
 * Prepares and times the backup benchmarks. MakeArchiveDatabase grows a database with repeatable
 * rows until its file reaches a given size. ZlibBackupReference writes every file of a folder as
 * records of independent per-chunk zlib streams, and InflateReference reads such records back into
 * files. BestInTurns runs the contenders round-robin and keeps, for each one, its fastest wall
 * time together with the processor time of that same run, taken from getrusage.
 */
#include "support/BackupBenchSupport.h"

#include "data/EngineUnit.h"
#include "data/SchemaUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The writer and the reader use the same chunk size; a compressed chunk must inflate to at most
// this many bytes, because that is the size of the reader's output buffer.
constexpr int kChunk = 16384;

double processorSeconds()
{
    // Sums the user and system seconds of this process and of the children it has waited for; only
    // the difference around a run is used.
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Writes four bytes in native byte order with no error check. getInt reads the same layout and
// gives 0 when nothing is left to read, which ends the reader's loops.
void putInt(QFile &out, qint32 v) { out.write(reinterpret_cast<const char *>(&v), 4); }

qint32 getInt(QFile &in)
{
    qint32 v = 0;
    in.read(reinterpret_cast<char *>(&v), 4);
    return v;
}

} // namespace

bool MakeArchiveDatabase(const QString &folder, qint64 bytes)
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
    // The fixed seed makes the names and notes the same on every run. For example, row 12 gets
    // A00000000012, type 001006 (12 % 7 + 1 = 6) and WS-00000012.
    QRandomGenerator rng(7);
    // The size of the database file is checked before every row; the loop stops once it reaches
    // bytes.
    for (int i = 0; QFileInfo(Engine::DatabaseFile(folder)).size() < bytes; ++i) {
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
        // Commits every 5000 rows and opens the next transaction straight away, so each batch is
        // one transaction.
        if (i % 5000 == 4999) {
            db.commit();
            db.transaction();
        }
    }
    db.commit();
    Engine::Disconnect();
    return true;
}

qint64 FolderBytes(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

void ZlibBackupReference(const QString &folder, const QString &output)
{
    QFile out(output);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray raw(kChunk, '\0');
    QByteArray packed(kChunk, '\0');
    z_stream z{};
    // Level 1. One z_stream is reset before each chunk, so every chunk is a complete stream that
    // can be inflated on its own.
    deflateInit(&z, 1);
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        // Each file record holds the length and UTF-8 bytes of the lower-cased absolute path, a
        // zero int and a four-byte marker, then the chunk records; a zero length ends the file.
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
            // Z_STREAM_END comes only when the whole chunk fits compressed in kChunk bytes. Data
            // that does not shrink fills the output first, and the chunk is then stored raw with
            // its length negated, so 16384 random bytes are written as -16384.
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
    // A zero in place of the next name length ends the file list.
    putInt(out, 0);
    deflateEnd(&z);
    out.flush();
    ::fsync(out.handle());
}

void InflateReference(const QString &backup, const QString &target)
{
    QFile in(backup);
    in.open(QIODevice::ReadOnly);
    // Skips a leading record (a length, that many bytes, then two more ints) before the file
    // records begin.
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
        // Only the part of the stored path after its last slash names the output file, so every
        // file is written directly into target.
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
            // One call is enough, because the chunk is a complete stream whose output fits in
            // kChunk; the bytes produced are kChunk minus avail_out.
            inflate(&z, Z_NO_FLUSH);
            out.write(raw.constData(), kChunk - z.avail_out);
        }
    }
    inflateEnd(&z);
}

QList<TRunTime> BestInTurns(int rounds, const QList<std::function<void()>> &runs, const std::function<void()> &between)
{
    // Each slot starts at a wall time of 1e9 seconds, so the first round always fills it.
    QList<TRunTime> best(runs.size());
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype i = 0; i < runs.size(); ++i) {
            if (between)
                between();
            const double cpu = processorSeconds();
            QElapsedTimer t;
            t.start();
            runs[i]();
            const double wall = t.nsecsElapsed() / 1e9;
            // cpu comes from the same run as the best wall time, not from the smallest cpu seen.
            if (wall < best[i].wall)
                best[i] = {wall, processorSeconds() - cpu};
        }
    }
    return best;
}

QString MachineLoad()
{
    QFile load("/proc/loadavg");
    // The first 14 characters of /proc/loadavg hold the three averages, for example 0.52 0.61
    // 0.70; the result is ? when the file cannot be opened.
    const QString average = load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readLine().left(14).trimmed())
                                                           : QStringLiteral("?");
    return QStringLiteral("load average ") + average + QStringLiteral(" on ")
           + QString::number(QThread::idealThreadCount()) + QStringLiteral(" cores");
}
