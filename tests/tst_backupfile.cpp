// The backup file, checked against its byte layout: files assembled here byte by byte (zlib
// called directly) are read by the component, and what the component writes is taken apart by
// the small parser below, which knows nothing of the component.
#include "maintenance/KXbackupUnit.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <zlib.h>

namespace {

// Builds backup files byte by byte, has the component under test restore them, and has it write
// backups that an independent parser then takes apart. The helpers at the top make little-endian
// 32-bit fields, GBK names, zlib streams, packed DOS dates and reproducible test data. parseData
// and parseVolume read one volume back into Volume and Entry values, checkFailure recomputes the
// BLAKE2b-256 check at the end of a backup, and partsOf finds byte offsets for the corruption
// tests. Each test slot gets a fresh TestEnv and temporary folder from init, and cleanup deletes
// both afterwards.
QByteArray le32(qint32 value)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(value) >> (8 * i)) & 0xFF);
    return b;
}

// Reads a little-endian 32-bit value at at and moves at past it, so successive calls walk a layout
// field by field. A field cut off by the end of bytes throws instead of reading past the buffer.
// The unsigned assembly is cast to qint32 at the end, so FF FF FF FF reads back as -1, which is
// how stored chunk lengths come out negative.
qint32 readLe32(const QByteArray &bytes, qint64 &at)
{
    if (at + 4 > bytes.size())
        throw std::runtime_error("short read");
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(bytes[at + i])) << (8 * i);
    at += 4;
    return qint32(v);
}

// Names in the layout are GBK bytes, so every expected name is encoded here before it is compared
// with or written into a file.
QByteArray gbk(const QString &text) { return QStringEncoder("GBK")(text); }

// One zlib stream (deflate method, 15 window bits, memory level 8) at the given level.
QByteArray zlibStream(const QByteArray &raw, int level)
{
    // compressBound gives the largest size a stream can reach, and compress2 then lowers size to
    // the bytes it actually wrote, which the resize keeps. The result of compress2 is not checked,
    // so a failed call returns a buffer of the bound's length.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), level);
    out.resize(qsizetype(size));
    return out;
}

// Packs a date into 16 high bits (years since 1980, month, day) and a time into 16 low bits (hour,
// minute, seconds halved). For 2019-12-31 23:59:58 the date half is 39<<9 | 12<<5 | 31 = 20383 and
// the time half is 23<<11 | 59<<5 | 29 = 49021. An odd second loses its last bit, which dosDates
// relies on.
quint32 dos(int y, int mo, int d, int h, int mi, int s)
{
    return quint32((y - 1980) << 9 | mo << 5 | d) << 16 | quint32(h << 11 | mi << 5 | s / 2);
}

// A fixed seed gives the same bytes every time, so a test can rebuild its expected contents
// instead of keeping a copy. Random bytes do not compress, which is how the tests get chunks
// written as stored.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(rng.bounded(256));
    return b;
}

// Repeats one UTF-8 line, followed by the running length, until size is reached, then cuts to
// exactly size bytes. The text compresses well, so its chunks come out packed.
QByteArray textBytes(int size)
{
    QByteArray line = QString("档案编号 A-0001 文书档案 永久保管 ").toUtf8();
    QByteArray b;
    while (b.size() < size)
        b += line + QByteArray::number(b.size()) + '\n';
    return b.left(size);
}

// ---- an independent reading of the layout ----

struct Entry {
    // Raw bytes as read, GBK for names written by the component, or empty for the continuation
    // that opens a later volume.
    QByteArray name;
    // The packed date exactly as read, with no conversion.
    quint32 date = 0;
    QList<qint32> lengths; // chunk length fields, in order
    QByteArray data;       // the file's bytes, unpacked
};

// One volume file as parseVolume reads it. The header fields are filled only for a first volume.
struct Volume {
    QByteArray title;
    // total and count stay -1 on a later volume, which has no header.
    qint32 total = -1;
    qint32 count = -1;
    QList<Entry> entries;
    QByteArray nextDisk; // the volume-change name that ends this volume, if any
};

// Reads one entry's data: the marker, then chunks up to the 0.
void parseData(const QByteArray &b, qint64 &at, Entry &entry)
{
    // Every entry's data starts with this four-byte marker, including the trailing zero byte. Any
    // other value ends the parse.
    if (b.mid(at, 4) != QByteArray("EC2\0", 4))
        throw std::runtime_error("marker");
    at += 4;
    for (;;) {
        // The sign of each length gives the kind: positive is a zlib stream of that many bytes,
        // negative is that many bytes stored as they are, and zero ends the entry.
        const qint32 length = readLe32(b, at);
        if (length == 0)
            return;
        entry.lengths << length;
        if (length > 0) {
            // One chunk never unpacks to more than 16384 bytes. A stream that would need more
            // makes uncompress fail, and the parse fails with it.
            QByteArray out(16384, '\0');
            uLongf size = 16384;
            if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                           reinterpret_cast<const Bytef *>(b.constData() + at), uLong(length))
                != Z_OK)
                throw std::runtime_error("inflate");
            entry.data += out.left(qsizetype(size));
            at += length;
        } else {
            // A negative length such as -16384 copies the next 16384 bytes unchanged.
            entry.data += b.mid(at, -length);
            at += -length;
        }
    }
}

// A first volume has the header; a later one starts with the rest of an unfinished file.
Volume parseVolume(const QByteArray &b, bool first)
{
    Volume v;
    qint64 at = 0;
    if (first) {
        // The header is a length-prefixed title, then the total and the count, each a 32-bit
        // field. A title length of 0 gives an empty title.
        const qint32 t = readLe32(b, at);
        v.title = b.mid(at, t);
        at += t;
        v.total = readLe32(b, at);
        v.count = readLe32(b, at);
    } else {
        // The data that opens a later volume belongs to the file left unfinished in the volume
        // before. It is kept as an entry with an empty name and no date.
        v.entries << Entry{};
        parseData(b, at, v.entries.last());
    }
    for (;;) {
        const qint32 n = readLe32(b, at);
        if (n == 0) {
            // A list end must also be the end of the file, so stray bytes after it fail the parse
            // instead of being ignored.
            if (at != b.size())
                throw std::runtime_error("bytes after the end of the list");
            return v;
        }
        const QByteArray name = b.mid(at, n);
        at += n;
        // A name beginning with NEXT:DISK is not a file. It ends this volume, and the data of the
        // last entry continues in the next one.
        if (name.startsWith("NEXT:DISK")) {
            v.nextDisk = name;
            if (at != b.size())
                throw std::runtime_error("bytes after the volume change");
            return v;
        }
        Entry e;
        e.name = name;
        e.date = quint32(readLe32(b, at));
        parseData(b, at, e);
        v.entries << e;
    }
}

// The check a backup ends in, read from the documented layout: the last entry of the last volume
// is "FILE:LIST" with one stored chunk "KXBLAKE2B=<hex>\r\n", and the hex is the BLAKE2b-256 of every
// byte of every volume before that chunk's length field. Returns why not, or empty.
QString checkFailure(const QList<QByteArray> &volumes)
{
    // The check spans all the volumes, so they are joined in order before anything is read.
    // Volumes given in the wrong order fail the hash.
    QByteArray all;
    for (const QByteArray &v : volumes)
        all += v;
    // The check data is the 10 bytes of "KXBLAKE2B=", 64 hex digits and CR LF, which makes 76
    // bytes.
    constexpr int kData = 10 + 64 + 2;
    // The fixed tail is the stored length field (-76), the 76 data bytes, the zero that ends the
    // check entry's chunks, and the zero that ends the list: 4 + 76 + 4 + 4 = 88 bytes.
    const qsizetype tail = 4 + kData + 4 + 4;
    if (all.size() < tail)
        return "too short";
    const QByteArray end = all.right(tail);
    qint64 at = 0;
    // A check written as a packed chunk, or as more than one chunk, has a different length field
    // and is refused here.
    if (readLe32(end, at) != -kData)
        return "the check is not one stored chunk";
    const QByteArray data = end.mid(4, kData);
    if (!data.startsWith("KXBLAKE2B=") || !data.endsWith("\r\n"))
        return "no check data";
    at = 4 + kData;
    // Both zeros are required, so an entry or extra bytes after the check make the tail fail.
    if (readLe32(end, at) != 0 || readLe32(end, at) != 0)
        return "the list does not end after the check";
    // The hash covers every byte before the check's length field, including the check entry's own
    // name, date and marker, but not the check data. This is how withCheck builds the same value.
    const QByteArray expected =
        QCryptographicHash::hash(all.left(all.size() - tail), QCryptographicHash::Blake2b_256).toHex();
    return data.mid(10, 64) == expected ? QString() : QString("the hash does not match");
}

// With calls = n, StopPressed answers false n times and true from then on. StopAfter(0) stops at
// the first poll.
class StopAfter : public TProgress {
public:
    explicit StopAfter(int calls) : m_left(calls) {}
    void SetCaption(const QString &) override {}
    void SetMaximum(qint64) override {}
    void SetPosition(qint64) override {}
    bool StopPressed() override { return --m_left < 0; }

private:
    int m_left;
};

// Open, with a size, but every read fails.
class UnreadableDevice : public QIODevice {
public:
    // Opens itself at construction, so the component receives a device that is already open and
    // reports a size.
    UnreadableDevice() { open(QIODevice::ReadOnly); }
    // A non-zero size, so the failure comes from reading, not from an empty file.
    qint64 size() const override { return 1000; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

// Each slot runs between init and cleanup, so no files or UI state carry over from one test to the
// next.
class TestBackupFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsFileAssembledFromTheLayout();
    void writesTheLayout();
    void roundTripKeepsNamesContentsAndDates();
    void threadsWriteTheSameBytes();
    void corruptFilesAreRefused_data();
    void corruptFilesAreRefused();
    void volumesSplitAtTheBoundary();
    void missingVolumeAsksAndStops();
    void restoreModes_data();
    void restoreModes();
    void stoppedOrFailedBackupLeavesNothing();
    void dosDates();
    void everyStoredByteIsChecked_data();
    void everyStoredByteIsChecked();
    void checkedBackupsAssembledByHand_data();
    void checkedBackupsAssembledByHand();
    void twoSplitBackupsOfOneHourKeepTheirVolumes();
    void olderVolumeNamesStillRestore();
    void volumesNeverLeadBack();

private:
    // Both are owned by the fixture and rebuilt for each slot. m_env->ui records the messages and
    // answers of the dialogs the component shows.
    TestEnv *m_env = nullptr;
    QTemporaryDir *m_dir = nullptr;
    // Paths are built inside the temporary folder, which is removed with m_dir in cleanup.
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    QString makeFolder(const QString &name);
    // The hand-built single-file backup the corrupt cases start from.
    static QByteArray handBuilt(const QByteArray &data, const QByteArray &name = "c:\\kx\\data\\a.txt");
};

void TestBackupFile::init()
{
    // TestEnv receives false. The tests then read m_env->ui.messages and queue answers on it.
    m_env = new TestEnv(false);
    m_dir = new QTemporaryDir;
}

void TestBackupFile::cleanup()
{
    // The folder is deleted before the environment, in the reverse order of init.
    delete m_dir;
    delete m_env;
}

QString TestBackupFile::makeFolder(const QString &name)
{
    QDir(m_dir->path()).mkpath(name);
    return path(name);
}

// An untitled header whose total is data.size() and whose count is 1, one entry dated 2021-03-04
// 05:06:08, data as given after the marker, then a zero that ends the chunks and a zero that ends
// the list. data holds the chunks themselves, length fields included.
QByteArray TestBackupFile::handBuilt(const QByteArray &data, const QByteArray &name)
{
    return le32(0) + le32(qint32(data.size())) + le32(1) + le32(qint32(name.size())) + name
           + le32(qint32(dos(2021, 3, 4, 5, 6, 8))) + QByteArray("EC2\0", 4) + data + le32(0) + le32(0);
}

void TestBackupFile::readsFileAssembledFromTheLayout()
{
    // 20000 bytes makes one full chunk of 16384 and a remainder of 3616.
    const QByteArray report = textBytes(20000);
    // The first chunk is packed and the remainder is stored, so the restore has to handle both
    // kinds inside one entry.
    const QByteArray first = zlibStream(report.left(16384), 6);
    const QByteArray second = report.mid(16384);
    QVERIFY(first.size() < 16384);
    const QByteArray list = "c:\\kx\\data\\报表一.txt\t12=20000\r\n";
    // The title "测试" takes 4 bytes in GBK. The total counts the report and the list, and the count
    // of 2 covers the two ordinary files only.
    QByteArray file = le32(4) + gbk("测试") + le32(qint32(report.size() + list.size())) + le32(2);
    // The identity list comes first and is never written out.
    file += le32(9) + "FILE:LIST" + le32(qint32(dos(2020, 1, 1, 0, 0, 0))) + QByteArray("EC2\0", 4)
            + le32(-qint32(list.size())) + list + le32(0);
    const QByteArray name = gbk("c:\\kx\\data\\报表一.txt");
    file += le32(qint32(name.size())) + name + le32(qint32(dos(2019, 12, 31, 23, 59, 58))) + QByteArray("EC2\0", 4)
            + le32(qint32(first.size())) + first + le32(-qint32(second.size())) + second + le32(0);
    // An entry whose data is the marker followed at once by a zero restores as an empty file.
    const QByteArray empty = gbk("/home/kx/data/空.dat");
    file += le32(qint32(empty.size())) + empty + le32(qint32(dos(2022, 7, 8, 9, 10, 12))) + QByteArray("EC2\0", 4)
            + le32(0);
    // The zero name length ends the list without any check entry.
    file += le32(0);
    WriteTestFile(path("hand"), file);

    TKXBackupFile backup;
    const QString target = makeFolder("target");
    QVERIFY(backup.Restore(path("hand"), target, NoProgress()));
    // Only the last part of each stored path comes back, in the target folder. The FILE:LIST entry
    // is not written out.
    QCOMPARE(QDir(target).entryList(QDir::Files), QStringList({"报表一.txt", "空.dat"}));
    QCOMPARE(ReadTestFile(QDir(target).filePath("报表一.txt")), report);
    QCOMPARE(ReadTestFile(QDir(target).filePath("空.dat")), QByteArray());
    // The time must read back exactly, 23:59:58, which shows the DOS time is applied as the
    // modification time.
    QCOMPARE(QFileInfo(QDir(target).filePath("报表一.txt")).lastModified(), QDateTime(QDate(2019, 12, 31), QTime(23, 59, 58)));
    QCOMPARE(QFileInfo(QDir(target).filePath("空.dat")).lastModified(), QDateTime(QDate(2022, 7, 8), QTime(9, 10, 12)));
    QVERIFY(m_env->ui.messages.isEmpty());
    // Written by another program, it carries no check: what zlib does not check is named.
    QVERIFY(!backup.Checked());
    // Only the stored chunk of the report is counted. The packed chunk is excluded and the empty
    // file has no chunks at all.
    QCOMPARE(backup.UncheckedChunks(), (QMap<QString, int>{{"报表一.txt", 1}}));
}

void TestBackupFile::writesTheLayout()
{
    const QString source = makeFolder("Data");
    const QDateTime stamp(QDate(2023, 5, 6), QTime(7, 8, 10));
    // 40000 bytes of text make chunks of 16384, 16384 and 7232, all of them packed.
    WriteTestFile(QDir(source).filePath("Text.TXT"), textBytes(40000), stamp);
    // Random bytes don't shrink, so both of noise's chunks are stored, each with length -16384.
    WriteTestFile(QDir(source).filePath("noise"), randomBytes(16384 * 2, 1), stamp);
    // Exactly one chunk of data: this shows that no empty chunk follows a full one.
    WriteTestFile(QDir(source).filePath("exact"), textBytes(16384), stamp);
    WriteTestFile(QDir(source).filePath("空文件"), {}, stamp);
    TKXBackupFile backup;
    const QString out = path("backup");
    QVERIFY(backup.Backup(source, out, true, NoProgress()));

    const Volume v = parseVolume(ReadTestFile(out), true);
    // The title says that the backup ends in its check, an entry the restore never writes out.
    QCOMPARE(v.title, QByteArray("KXBLAKE2B"));
    // Four files. The check entry is not counted.
    QCOMPARE(v.count, 4);
    // 40000 + 32768 + 16384 = 89152. The empty file adds nothing.
    QCOMPARE(v.total, 40000 + 16384 * 2 + 16384);
    QCOMPARE(v.entries.size(), 5);
    QCOMPARE(v.entries.last().name, QByteArray("FILE:LIST"));
    QCOMPARE(checkFailure({ReadTestFile(out)}), QString());
    // Stored names are the absolute path in lower case, with '/' separators, encoded in GBK. The
    // lookups below build them the same way.
    const QString folder = QFileInfo(source).absoluteFilePath().toLower() + '/';
    QHash<QByteArray, Entry> byName;
    // The first four entries are the files and the fifth is the check, which is left out here.
    for (const Entry &e : v.entries.mid(0, 4)) {
        QCOMPARE(e.date, dos(2023, 5, 6, 7, 8, 10));
        byName.insert(e.name, e);
    }
    const Entry text = byName.value(gbk(folder + "text.txt"));
    QCOMPARE(text.data, textBytes(40000));
    QCOMPARE(text.lengths.size(), 3);
    for (qint32 l : text.lengths)
        QVERIFY(l > 0);
    const Entry noise = byName.value(gbk(folder + "noise"));
    // A stored chunk of 16384 has length -16384.
    QCOMPARE(noise.lengths, QList<qint32>({-16384, -16384}));
    QCOMPARE(noise.data, randomBytes(16384 * 2, 1));
    QCOMPARE(byName.value(gbk(folder + "exact")).lengths.size(), 1);
    QVERIFY(byName.contains(gbk(folder + "空文件")));
    // An empty file has the marker followed only by the ending zero, so no length fields are
    // recorded.
    QVERIFY(byName.value(gbk(folder + "空文件")).lengths.isEmpty());

    // With the identity list: it comes first, is counted in the total but not in the count.
    backup.SaveFileID = true;
    QVERIFY(backup.Backup(source, out, true, NoProgress()));
    const Volume withList = parseVolume(ReadTestFile(out), true);
    QCOMPARE(withList.count, 4);
    QCOMPARE(withList.entries.size(), 6);
    QCOMPARE(withList.entries[0].name, QByteArray("FILE:LIST"));
    QCOMPARE(checkFailure({ReadTestFile(out)}), QString());
    const QByteArray list = withList.entries[0].data;
    // The list's own bytes are added to the total, so the total covers every unpacked byte written
    // to the backup.
    QCOMPARE(withList.total, v.total + list.size());
    // One line per file: the GBK name, a tab, the packed date as a signed decimal, '=', the size,
    // then CR LF.
    QVERIFY(list.contains(gbk(folder + "text.txt") + '\t' + QByteArray::number(qint32(dos(2023, 5, 6, 7, 8, 10)))
                          + "=40000\r\n"));

    // A backup written into its own source folder never takes itself in, nor an earlier self.
    const QString own = QDir(source).filePath("Own备份");
    // The second run finds the backup from the first run in the source folder. A count of 4 shows
    // that neither the old copy nor the file being written was included.
    QVERIFY(backup.Backup(source, own, true, NoProgress()));
    QVERIFY(backup.Backup(source, own, true, NoProgress()));
    QCOMPARE(parseVolume(ReadTestFile(own), true).count, 4);
}

void TestBackupFile::roundTripKeepsNamesContentsAndDates()
{
    const QString source = makeFolder("源数据");
    // Chinese and mixed-case names, an empty file, an incompressible file, and a text file of
    // exactly one chunk.
    const QMap<QString, QByteArray> files{{"档案目录.txt", textBytes(70000)},
                                          {"空文件", {}},
                                          {"KXArchive.sqlite", randomBytes(50000, 7)},
                                          {"200700000007", textBytes(16384)}};
    // Each file gets its own minute, 13:01 onward in map order, so a date applied to the wrong
    // file would show up.
    int minute = 0;
    for (auto it = files.begin(); it != files.end(); ++it)
        WriteTestFile(QDir(source).filePath(it.key()), it.value(), QDateTime(QDate(2024, 2, 29), QTime(13, ++minute, 30)));
    TKXBackupFile backup;
    QVERIFY(backup.Backup(source, path("备份"), true, NoProgress()));
    const QString target = makeFolder("恢复");
    QVERIFY(backup.Restore(path("备份"), target, NoProgress()));
    // Names come back in lower case; the command puts them under the names the program uses.
    minute = 0;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString restored = QDir(target).filePath(it.key().toLower());
        QCOMPARE(ReadTestFile(restored), it.value());
        QCOMPARE(QFileInfo(restored).lastModified(), QDateTime(QDate(2024, 2, 29), QTime(13, ++minute, 30)));
    }
    // No extra file, such as a leftover temporary one, is allowed in the target.
    QCOMPARE(QDir(target).entryList(QDir::Files).size(), files.size());
}

void TestBackupFile::threadsWriteTheSameBytes()
{
    const QString source = makeFolder("Data");
    // 6000000 bytes make 367 chunks, enough that the threads cannot hold the whole file ahead of
    // the writer.
    WriteTestFile(QDir(source).filePath("a"), textBytes(6000000)); // more chunks than are read ahead
    WriteTestFile(QDir(source).filePath("b"), randomBytes(100000, 3) + textBytes(100000));
    WriteTestFile(QDir(source).filePath("c"), {});
    // Each level is run with one thread and with three, and the two outputs are compared byte for
    // byte, so the thread count must not change the order or packing of chunks.
    for (TCompressionLevel level : {clFastest, clNone, clDefault, clMax}) {
        TKXBackupFile one;
        one.CompressionLevel = level;
        one.Threads = 1;
        TKXBackupFile many;
        many.CompressionLevel = level;
        many.Threads = 3;
        many.VerifyChunks = true; // unpacked again as written: the same bytes come out
        QVERIFY(one.Backup(source, path("one"), true, NoProgress()));
        QVERIFY(many.Backup(source, path("many"), true, NoProgress()));
        // Both backups write to the same paths, so each level overwrites the files from the one
        // before.
        QCOMPARE(ReadTestFile(path("one")), ReadTestFile(path("many")));
        // Unpacked by one thread or several, the files come back the same.
        for (int threads : {1, 3}) {
            TKXBackupFile restore;
            restore.Threads = threads;
            // Every thread count and level gets its own folder, so files from an earlier pass
            // cannot satisfy a comparison.
            const QString target = makeFolder("restored" + QString::number(threads) + QString::number(level));
            QVERIFY(restore.Restore(path("many"), target, NoProgress()));
            for (const char *name : {"a", "b", "c"})
                QCOMPARE(ReadTestFile(QDir(target).filePath(name)), ReadTestFile(QDir(source).filePath(name)));
        }
        // And the chunks are what zlib makes of them at that level.
        const Volume v = parseVolume(ReadTestFile(path("one")), true);
        // clDefault maps to -1, zlib's default-level value. clNone is checked separately below, so
        // its 0 is never passed to zlibStream.
        const int zlevel = level == clFastest ? 1 : level == clNone ? 0 : level == clMax ? 9 : -1;
        const QByteArray firstChunk = textBytes(6000000).left(16384);
        // The source folder holds only a, b and c, and a is expected as the first entry.
        const Entry a = v.entries[0];
        // With no compression the first chunk is stored at its full 16384 bytes.
        if (level == clNone)
            QCOMPARE(a.lengths[0], -16384);
        else
            QCOMPARE(a.lengths[0], qint32(zlibStream(firstChunk, zlevel).size()));
    }
}

void TestBackupFile::corruptFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("code");
    // "hello backup" is 12 bytes long, which matches the total of 12 in header.
    const QByteArray good = zlibStream("hello backup", 6);
    // No title, a total of 12 and a count of 1. Rows built from it add one malformed part.
    const QByteArray header = le32(0) + le32(12) + le32(1);
    // Entry "a" with date 0 and the marker. Each row supplies the chunks.
    const QByteArray entryHead = le32(1) + "a" + le32(0) + QByteArray("EC2\0", 4);
    // The only row that must restore. It shows that handBuilt itself is well formed, so every
    // other row fails only through its one change.
    QTest::newRow("sound") << handBuilt(le32(qint32(good.size())) + good) << 0;
    // Eight bytes, which stop partway into the header.
    QTest::newRow("short header") << QByteArray(le32(0) + le32(5)) << 3;
    QTest::newRow("negative title") << QByteArray(le32(-1) + le32(0) + le32(0) + le32(0)) << 5;
    QTest::newRow("title past the end") << QByteArray(le32(100) + le32(0) + le32(0) + le32(0)) << 5;
    QTest::newRow("negative count") << QByteArray(le32(0) + le32(0) + le32(-1) + le32(0)) << 5;
    QTest::newRow("negative name") << QByteArray(header + le32(-5) + "abcde") << 5;
    QTest::newRow("name past the end") << QByteArray(header + le32(1000000) + "abc") << 5;
    QTest::newRow("name '..'") << handBuilt(le32(0), "c:\\data\\..") << 5;
    QTest::newRow("name ends in a folder") << handBuilt(le32(0), "/data/") << 5;
    // The marker differs from "EC2" in its last letter.
    QTest::newRow("bad marker") << QByteArray(header + le32(1) + "a" + le32(0) + "EC3" + '\0' + le32(0) + le32(0)) << 5;
    // One byte more than a chunk may hold, in each of the two kinds.
    QTest::newRow("stored chunk over 16384") << handBuilt(le32(-16385) + QByteArray(16385, 'x')) << 5;
    QTest::newRow("packed chunk over 16384") << handBuilt(le32(16385) + QByteArray(16385, 'x')) << 5;
    QTest::newRow("chunk past the end") << QByteArray(header + entryHead + le32(1000) + "0123456789") << 5;
    // The most negative 32-bit value cannot be negated within qint32. It has to be refused like
    // any other length that is too large.
    QTest::newRow("smallest integer") << QByteArray(header + entryHead + le32(std::numeric_limits<qint32>::min()) + le32(0))
                                      << 5;
    QTest::newRow("stream ends before the chunk")
        << handBuilt(le32(qint32(good.size() + 2)) + good + "zz") << 5;
    // The length stops three bytes short of the stream's end, so the stream is cut off.
    QTest::newRow("stream longer than the chunk") << handBuilt(le32(qint32(good.size() - 3)) + good.left(good.size() - 3))
                                                  << 5;
    // 20000 bytes compress into a short chunk, but unpacking it would exceed the 16384-byte limit.
    QTest::newRow("inflates past 16384") << handBuilt([] {
        const QByteArray big = zlibStream(QByteArray(20000, 'a'), 9);
        return le32(qint32(big.size())) + big;
    }()) << 5;
    // Six bytes that are not zlib data produce code 6 instead of 5.
    QTest::newRow("not a stream") << handBuilt(le32(6) + "garbag") << 6;
    // The fault met first in the file is the one reported, though chunks are unpacked ahead.
    QTest::newRow("not a stream, then cut short") << QByteArray(header + entryHead + le32(6) + "garbag" + le32(1000) + "0123")
                                                  << 6;
    // A stored chunk of 3 bytes, followed by neither the zero that ends the chunks nor the end of
    // the list.
    QTest::newRow("list not ended") << QByteArray(header + entryHead + le32(-3) + "abc") << 5;
}

void TestBackupFile::corruptFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, code);
    WriteTestFile(path("bad"), file);
    const QString target = makeFolder("target");
    TKXBackupFile backup;
    int reported = 0;
    QString text;
    // OnError records the last code and text. A sound file leaves code 0, which the comparison
    // relies on.
    backup.OnError = [&](int c, const QString &t) {
        reported = c;
        text = t;
    };
    const bool ok = backup.Restore(path("bad"), target, NoProgress());
    QCOMPARE(reported, code);
    QCOMPARE(ok, code == 0);
    if (code == 5)
        QCOMPARE(text, QString("无效的备份文件"));
    if (code != 0)
        QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestBackupFile::volumesSplitAtTheBoundary()
{
    const QString source = makeFolder("Data");
    // Four stored chunks fill the smallest volume exactly as "a" ends.
    WriteTestFile(QDir(source).filePath("a"), randomBytes(4 * 16384, 11));
    // "b" needs four volumes of chunks, the last one only 100 bytes, so it must carry on in the
    // next volume.
    WriteTestFile(QDir(source).filePath("b"), randomBytes(3 * 16384 + 100, 12));
    const QString out = path("单位zuze单机版2024-01-02 10.30备份文件");
    TKXBackupFile backup;
    // The smallest volume size the component offers, so only a little data forces a split.
    backup.MaxSize = TKXBackupFile::kMinVolumeSize;
    QVERIFY(backup.Backup(source, out, true, NoProgress()));
    // Volumes are named after the whole backup file, which no other backup shares.
    const QString second = path("单位zuze单机版2024-01-02 10.30备份文件.001");
    QVERIFY(QFileInfo::exists(second));
    // Exactly two files, the first volume and .001, and no third volume.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);

    const Volume v1 = parseVolume(ReadTestFile(out), true);
    QCOMPARE(v1.count, 2);
    QCOMPARE(v1.entries.size(), 2);
    QCOMPARE(v1.entries[0].lengths.size(), 4); // "a" complete, no volume change after it
    // b's name and marker still fit in the first volume, but none of its chunks do.
    QVERIFY(v1.entries[1].lengths.isEmpty());  // "b" begins, its data moves on at once
    QCOMPARE(v1.nextDisk, QByteArray("NEXT:DISK001"));
    // The volume change must not push the file over the limit.
    QVERIFY(ReadTestFile(out).size() <= TKXBackupFile::kMinVolumeSize);
    // Parsed as a later volume: it opens with b's data and no header.
    const Volume v2 = parseVolume(ReadTestFile(second), false);
    QCOMPARE(v2.entries.size(), 2);
    // Entry 0 is the continuation with no name. Its data is all of b.
    QCOMPARE(v2.entries[0].data, randomBytes(3 * 16384 + 100, 12));
    QCOMPARE(v2.entries[1].name, QByteArray("FILE:LIST"));
    // The check covers both volumes as one stream of bytes.
    QCOMPARE(checkFailure({ReadTestFile(out), ReadTestFile(second)}), QString());

    const QString target = makeFolder("target");
    QVERIFY(backup.Restore(out, target, NoProgress()));
    QCOMPARE(ReadTestFile(QDir(target).filePath("a")), randomBytes(4 * 16384, 11));
    QCOMPARE(ReadTestFile(QDir(target).filePath("b")), randomBytes(3 * 16384 + 100, 12));
}

void TestBackupFile::missingVolumeAsksAndStops()
{
    const QString source = makeFolder("Data");
    WriteTestFile(QDir(source).filePath("a"), randomBytes(6 * 16384, 5));
    const QString out = path("backup.bak");
    TKXBackupFile backup;
    backup.MaxSize = TKXBackupFile::kMinVolumeSize;
    QVERIFY(backup.Backup(source, out, true, NoProgress()));
    // Moving .001 away makes the second volume missing at the point where the restore needs it.
    QVERIFY(QFile::rename(path("backup.bak.001"), path("elsewhere")));
    const QString target = makeFolder("target");

    // The question comes back while the volume is missing; Cancel stops without a file.
    m_env->ui.answers.enqueue(false);
    QVERIFY(!backup.Restore(out, target, NoProgress()));
    QCOMPARE(m_env->ui.texts(), QStringList{"请插入一个空白的磁盘1并且按《确定》按钮继续。"});
    QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());

    QList<int> asked;
    // With OnNeedDisk set, the prompt does not appear. The restore calls the callback with the
    // number of the missing volume and goes on only if it returns true, which here means the
    // rename worked.
    backup.OnNeedDisk = [&](int disk) {
        asked << disk;
        return QFile::rename(path("elsewhere"), path("backup.bak.001"));
    };
    QVERIFY(backup.Restore(out, target, NoProgress()));
    // The restore asks once, for disk 1, and then finds the volume.
    QCOMPARE(asked, QList<int>{1});
    QCOMPARE(ReadTestFile(QDir(target).filePath("a")), randomBytes(6 * 16384, 5));
}

void TestBackupFile::restoreModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("written");
    // Each row lists the files whose contents end up as "backup". The list is sorted, as entryList
    // returns it.
    QTest::newRow("all") << int(rmAll) << QStringList{"absent", "future", "newer", "older"};
    QTest::newRow("no overwrite") << int(rmNoOverwrite) << QStringList{"absent"};
    // "future" is not written in the newer modes. This shows that a 2050 target counts as later
    // than 2020 even though its packed value has the top bit set and is negative as a signed
    // number.
    QTest::newRow("newer") << int(rmNewer) << QStringList{"absent", "older"};
    QTest::newRow("existing") << int(rmExisting) << QStringList{"future", "newer", "older"};
    QTest::newRow("existing and newer") << int(rmExistingNewer) << QStringList{"older"};
}

void TestBackupFile::restoreModes()
{
    QFETCH(int, mode);
    QFETCH(QStringList, written);
    // Every stored file is dated 2020-06-01; the targets are older, newer, far in the future
    // (a packed date past 2043 has its top bit set) or absent.
    const QString source = makeFolder("Data");
    for (const char *name : {"absent", "future", "newer", "older"})
        WriteTestFile(QDir(source).filePath(name), "backup", QDateTime(QDate(2020, 6, 1), QTime(12, 0)));
    TKXBackupFile backup;
    QVERIFY(backup.Backup(source, path("bk"), true, NoProgress()));
    const QString target = makeFolder("target");
    // The restored files are dated 2020-06-01. The targets have dates in 2001, 2030 and 2050, and
    // "absent" does not exist.
    WriteTestFile(QDir(target).filePath("older"), "live", QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    WriteTestFile(QDir(target).filePath("newer"), "live", QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    WriteTestFile(QDir(target).filePath("future"), "live", QDateTime(QDate(2050, 1, 1), QTime(0, 0)));

    backup.RestoreMode = TRestoreMode(mode);
    QVERIFY(backup.Restore(path("bk"), target, NoProgress()));
    QStringList fromBackup;
    // A file counts as restored when its contents are "backup". Untouched targets still read
    // "live".
    for (const QString &name : QDir(target).entryList(QDir::Files))
        if (ReadTestFile(QDir(target).filePath(name)) == "backup")
            fromBackup << name;
    QCOMPARE(fromBackup, written);
}

void TestBackupFile::stoppedOrFailedBackupLeavesNothing()
{
    const QString source = makeFolder("Data");
    WriteTestFile(QDir(source).filePath("a"), randomBytes(10 * 16384, 9));
    WriteTestFile(QDir(source).filePath("b"), textBytes(1000));
    const QString out = makeFolder("out");
    WriteTestFile(QDir(out).filePath("bk"), "an older backup of the same name");

    TKXBackupFile backup;
    backup.MaxSize = TKXBackupFile::kMinVolumeSize;
    // It stops at the first poll, so no volume can be finished.
    StopAfter stop(0);
    QVERIFY(!backup.Backup(source, QDir(out).filePath("bk"), true, stop));
    // A stopped run leaves neither a partial file nor a volume behind, and the earlier backup of
    // the same name remains as it was.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"bk"});
    QCOMPARE(ReadTestFile(QDir(out).filePath("bk")), QByteArray("an older backup of the same name"));
    // Stopping is not an error and shows no message.
    QVERIFY(m_env->ui.messages.isEmpty());

    // A file that cannot be read ends the run with "不能读文件".
    UnreadableDevice unreadable;
    // ReadFrom is keyed by the lower-case absolute path. For that file the component reads from
    // the given device instead of opening it.
    backup.ReadFrom.insert(QFileInfo(QDir(source).filePath("b")).absoluteFilePath().toLower(), &unreadable);
    QVERIFY(!backup.Backup(source, QDir(out).filePath("bk"), true, NoProgress()));
    // The run reports error 1 with the text below, and the earlier "bk" still remains untouched.
    QCOMPARE(backup.LastError(), 1);
    QCOMPARE(m_env->ui.texts(), QStringList{"不能读文件"});
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"bk"});
}

void TestBackupFile::dosDates()
{
    // 59 seconds becomes 58, because the packed time holds seconds in steps of two.
    QCOMPARE(DosDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))), dos(2024, 2, 29, 23, 59, 58));
    // Dates before 1980 become the earliest date that can be packed.
    QCOMPARE(DosDateTime(QDateTime(QDate(1975, 1, 1), QTime(1, 0))), dos(1980, 1, 1, 0, 0, 0));
    // 2050 packs with the top bit set and still unpacks to 2050.
    QCOMPARE(FromDosDateTime(dos(2050, 1, 1, 0, 0, 0)), QDateTime(QDate(2050, 1, 1), QTime(0, 0)));
    // A packed value of 0 has month 0, so it is not a valid date.
    QVERIFY(!FromDosDateTime(0).isValid()); // month 0
    // In a name without a path dot, everything from the last '.' on is replaced by the volume
    // number, so "x 10.30备份文件" becomes "x 10.002".
    QCOMPARE(VolumeFileName("/b/x 10.30备份文件", 2), QString("/b/x 10.002"));
    // A dot inside a folder name does not count. Here the number is added to the whole name.
    QCOMPARE(VolumeFileName("/b.d/backup", 12), QString("/b.d/backup.012"));
}

namespace {

// Where the parts of a backup of one file of stored chunks and one of packed chunks begin: the
// first byte of the title, the total, the count, the first name, its date, the data of the first
// stored and the first packed chunk, and the check entry's name and data.
QMap<QString, qint64> partsOf(const QByteArray &b)
{
    // Maps each part name to the offset of its first byte. Parts found more than once keep their
    // first offset.
    QMap<QString, qint64> at;
    qint64 p = 0;
    const qint32 t = readLe32(b, p);
    at["title"] = p;
    // The title's bytes are skipped by their length. With an empty title, "title" and "total"
    // share an offset.
    p += t;
    at["total"] = p;
    p += 4;
    at["count"] = p;
    p += 4;
    for (;;) {
        const qint32 n = readLe32(b, p);
        if (n == 0)
            return at;
        const QByteArray name = b.mid(p, n);
        if (!at.contains("name"))
            at["name"] = p;
        if (name == "FILE:LIST")
            at["check name"] = p;
        p += n;
        if (!at.contains("date"))
            at["date"] = p;
        // Skips the 4-byte date and the 4-byte marker without reading them.
        p += 8; // date, marker
        for (qint32 length = readLe32(b, p); length != 0; length = readLe32(b, p)) {
            // Chunks of the check entry are recorded as "check", whatever their sign.
            const QString kind = name == "FILE:LIST" ? "check" : length < 0 ? "stored" : "packed";
            if (!at.contains(kind))
                at[kind] = p;
            // Stored and packed chunks both take abs(length) bytes in the file.
            p += std::abs(length);
        }
    }
}

// body: a backup up to its check; the check entry and the end of the list are added.
QByteArray withCheck(const QByteArray &body, const QByteArray &hashOf = {})
{
    // The check entry's name, date and marker come before the check data, and the hash covers them
    // together with body.
    const QByteArray head = body + le32(9) + "FILE:LIST" + le32(qint32(dos(2024, 1, 2, 3, 4, 6))) + QByteArray("EC2\0", 4);
    // With hashOf given, the check is the hash of other bytes, while the layout around it stays
    // correct.
    const QByteArray data = "KXBLAKE2B=" + QCryptographicHash::hash(hashOf.isNull() ? head : hashOf,
                                                                    QCryptographicHash::Blake2b_256).toHex() + "\r\n";
    // The check is one stored chunk, followed by the zero that ends its chunks and the zero that
    // ends the list. This is the 88-byte tail checkFailure expects.
    return head + le32(-qint32(data.size())) + data + le32(0) + le32(0);
}

} // namespace

void TestBackupFile::everyStoredByteIsChecked_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("offset");
    // Offset 3 is inside every one of these parts, including the title "KXBLAKE2B" and the 9-byte
    // name "FILE:LIST".
    for (const char *part : {"title", "total", "count", "name", "date", "check name", "check"})
        QTest::newRow(part) << QString(part) << 3;
    // As the fault was found: bytes spread over chunks stored as they are.
    for (int i = 0; i < 40; ++i)
        QTest::addRow("stored chunk, byte %d", i * 409) << "stored" << i * 409;
    for (int offset : {0, 50, 200})
        QTest::addRow("packed chunk, byte %d", offset) << "packed" << offset;
}

void TestBackupFile::everyStoredByteIsChecked()
{
    QFETCH(QString, part);
    QFETCH(int, offset);
    const QString source = makeFolder("Data");
    // "a" is random, so its chunks are stored, and "b" is text, so its chunks are packed. Together
    // they provide both kinds of chunk for partsOf.
    WriteTestFile(QDir(source).filePath("a"), randomBytes(3 * 16384, 21));
    WriteTestFile(QDir(source).filePath("b"), textBytes(40000));
    TKXBackupFile backup;
    QVERIFY(backup.Backup(source, path("bk"), true, NoProgress()));
    QByteArray bytes = ReadTestFile(path("bk"));
    const QMap<QString, qint64> parts = partsOf(bytes);
    QVERIFY2(parts.contains(part), qPrintable(part));
    // Flipping the lowest bit changes one byte while keeping every length field the same, except
    // where the flipped byte is itself a length.
    bytes[parts[part] + offset] = char(bytes[parts[part] + offset] ^ 0x01);
    WriteTestFile(path("bk"), bytes);

    int code = 0;
    QString text;
    backup.OnError = [&](int c, const QString &t) {
        code = c;
        text = t;
    };
    const QString target = makeFolder("target");
    QVERIFY(!backup.Restore(path("bk"), target, NoProgress()));
    // Checked stays false after any failure.
    QVERIFY(!backup.Checked());
    // A packed chunk may fail zlib's own check first; everything else only the backup's check finds.
    if (part == "packed") {
        QVERIFY2(code == 5 || code == 6 || code == 8, qPrintable(QString::number(code)));
    } else {
        QCOMPARE(code, 8);
        QCOMPARE(text, QString("备份文件的校验值不符,备份文件已损坏,或者它的分卷不属于这个备份"));
    }
    // Nothing at all may be left in the target, folders included, so files must not be written
    // before the check passes.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestBackupFile::checkedBackupsAssembledByHand_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("code");
    const QByteArray data = randomBytes(300, 4);
    // Titled for the check: total 300, count 1.
    const QByteArray header = le32(9) + "KXBLAKE2B" + le32(300) + le32(1);
    // One stored chunk of 300 random bytes, then the zero that ends the chunks.
    const QByteArray entry = le32(1) + "a" + le32(qint32(dos(2021, 3, 4, 5, 6, 8))) + QByteArray("EC2\0", 4)
                             + le32(-300) + data + le32(0);
    // A second entry with date 0 and no data, used for the row with an entry after the check.
    const QByteArray other = le32(1) + "b" + le32(0) + QByteArray("EC2\0", 4) + le32(0);
    QTest::newRow("sound") << withCheck(header + entry) << 0;
    QTest::newRow("check of other bytes") << withCheck(header + entry, "other bytes") << 8;
    QTest::newRow("title says checked, no check") << QByteArray(header + entry + le32(0)) << 8;
    QTest::newRow("an entry after the check") << [&] {
        // chop(4) removes the final zero of the list, so "b" follows the check inside the same
        // list.
        QByteArray file = withCheck(header + entry);
        file.chop(4);
        return file + other + le32(0);
    }() << 8;
    // One byte after the end of the list.
    QTest::newRow("bytes after the end") << QByteArray(withCheck(header + entry) + "x") << 8;
    // A check without the title is checked all the same.
    QTest::newRow("no title, sound check") << withCheck(le32(0) + le32(300) + le32(1) + entry) << 0;
    QTest::newRow("no title, check of other bytes") << withCheck(le32(0) + le32(300) + le32(1) + entry, "x") << 8;
}

void TestBackupFile::checkedBackupsAssembledByHand()
{
    QFETCH(QByteArray, file);
    QFETCH(int, code);
    WriteTestFile(path("hand"), file);
    TKXBackupFile backup;
    int reported = 0;
    backup.OnError = [&](int c, const QString &) { reported = c; };
    const QString target = makeFolder("target");
    QCOMPARE(backup.Restore(path("hand"), target, NoProgress()), code == 0);
    QCOMPARE(reported, code);
    // Checked is true only when a check is present and matches.
    QCOMPARE(backup.Checked(), code == 0);
    if (code == 0) {
        QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{"a"});
        QCOMPARE(ReadTestFile(QDir(target).filePath("a")), randomBytes(300, 4));
        // When the check passes, no chunk is reported as unchecked.
        QVERIFY(backup.UncheckedChunks().isEmpty());
    } else {
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

void TestBackupFile::twoSplitBackupsOfOneHourKeepTheirVolumes()
{
    const QString source = makeFolder("Data");
    const QString out = makeFolder("out");
    // The two names differ only in minutes. Under the older naming rule both would have volume
    // "…10.001", so the four files here show that each backup keeps its own volume.
    const QString first = QDir(out).filePath("单位zuze单机版2024-01-02 10.15备份文件");
    const QString second = QDir(out).filePath("单位zuze单机版2024-01-02 10.45备份文件");
    TKXBackupFile backup;
    backup.MaxSize = TKXBackupFile::kMinVolumeSize;
    WriteTestFile(QDir(source).filePath("a"), randomBytes(6 * 16384, 31));
    QVERIFY(backup.Backup(source, first, true, NoProgress()));
    // Different contents give the two backups different bytes and different hashes.
    WriteTestFile(QDir(source).filePath("a"), randomBytes(6 * 16384, 32));
    QVERIFY(backup.Backup(source, second, true, NoProgress()));
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 4);

    for (const auto &[file, seed] : {std::pair{first, 31}, std::pair{second, 32}}) {
        const QString target = makeFolder("target" + QString::number(seed));
        QVERIFY(backup.Restore(file, target, NoProgress()));
        // Checked is read after each restore, so it has to reflect the run just finished.
        QVERIFY(backup.Checked());
        QCOMPARE(ReadTestFile(QDir(target).filePath("a")), randomBytes(6 * 16384, seed));
    }

    // A volume of the other backup in its place is refused, and nothing is written.
    QVERIFY(QFile::remove(first + ".001"));
    // A volume of the other backup has the same layout, so only the hash can tell that it does not
    // belong.
    QVERIFY(QFile::copy(second + ".001", first + ".001"));
    int code = 0;
    backup.OnError = [&](int c, const QString &) { code = c; };
    const QString target = makeFolder("mixed");
    QVERIFY(!backup.Restore(first, target, NoProgress()));
    QCOMPARE(code, 8);
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestBackupFile::olderVolumeNamesStillRestore()
{
    // Split as the documented layout names volumes: the stem before the last "." and the number.
    const QByteArray a = randomBytes(100, 41);
    const QByteArray b = randomBytes(50, 42);
    const QByteArray next = "NEXT:DISK001";
    // Header total 150, count 1. Entry "a" has one stored chunk of 100 bytes and its ending zero,
    // then the volume change.
    WriteTestFile(path("x 10.30备份文件"), le32(0) + le32(150) + le32(1) + le32(1) + "a" + le32(0) + QByteArray("EC2\0", 4)
                                               + le32(-100) + a + le32(0) + le32(qint32(next.size())) + next);
    // The volume name follows the older rule: "x 10.30备份文件" becomes "x 10.001". Its 50 bytes carry
    // on "a", and then the list ends.
    WriteTestFile(path("x 10.001"), QByteArray("EC2\0", 4) + le32(-50) + b + le32(0) + le32(0));
    TKXBackupFile backup;
    const QString target = makeFolder("target");
    QVERIFY(backup.Restore(path("x 10.30备份文件"), target, NoProgress()));
    QCOMPARE(ReadTestFile(QDir(target).filePath("a")), a + b);
    QVERIFY(!backup.Checked());
    // Both stored chunks of "a", one in each volume, are counted against its restored name.
    QCOMPARE(backup.UncheckedChunks(), (QMap<QString, int>{{"a", 2}}));
}

void TestBackupFile::volumesNeverLeadBack()
{
    // The first volume names itself as the next one: refused, never read round and round.
    const QByteArray next = "NEXT:DISK001";
    const QByteArray a = randomBytes(100, 43);
    WriteTestFile(path("x.bak"), le32(0) + le32(150) + le32(1) + le32(1) + "a" + le32(0) + QByteArray("EC2\0", 4)
                                     + le32(-100) + a + le32(0) + le32(qint32(next.size())) + next);
    // The .001 volume ends by naming .001 again, so following the volume changes would never end.
    WriteTestFile(path("x.bak.001"), QByteArray("EC2\0", 4) + le32(-100) + a + le32(0) + le32(qint32(next.size())) + next);
    // A restore that still runs after two seconds is stopped, as "停止" would.
    struct : TProgress {
        QElapsedTimer clock;
        void SetCaption(const QString &) override {}
        void SetMaximum(qint64) override {}
        void SetPosition(qint64) override {}
        bool StopPressed() override { return clock.elapsed() > 2000; }
    } progress;
    progress.clock.start();
    TKXBackupFile backup;
    int reported = 0;
    backup.OnError = [&](int code, const QString &) { reported = code; };
    const QString target = makeFolder("target");
    // The restore must fail by itself, reporting InvalidBackup, before the timeout is needed.
    QVERIFY(!backup.Restore(path("x.bak"), target, progress));
    QCOMPARE(reported, int(TKXBackupFile::InvalidBackup));
    QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Creates the application that QTest needs and runs every private slot of TestBackupFile.
QTEST_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
