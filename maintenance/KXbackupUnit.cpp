#include "maintenance/KXbackupUnit.h"

#include "data/KXFun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kChunk = TKXBackupFile::kChunkSize;
// The format checks the volume against its size less this headroom before every chunk.
constexpr qint64 kVolumeHeadroom = 16484;
constexpr char kMarker[4] = {'E', 'C', '2', '\0'};
const QByteArray kNextDisk = QByteArrayLiteral("NEXT:DISK");
const QByteArray kFileList = QByteArrayLiteral("FILE:LIST");
// A stored name is a path; nothing this long is one.
constexpr qint32 kMaxNameLength = 4096;
// Chunks read and compressed together; the workers pack one batch while the caller writes the last.
constexpr int kBatchChunks = 128;
// How often a long run lets the window system paint and looks at "停止".
constexpr qint64 kStopCheckMs = 40;

int zlibLevel(TCompressionLevel level)
{
    switch (level) {
    case clFastest:
        return 1;
    case clNone:
        return 0;
    case clMax:
        return 9;
    case clDefault:
        break;
    }
    return Z_DEFAULT_COMPRESSION;
}

QString partialName(const QString &path) { return path + QStringLiteral(".partial"); }

bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Everything after the last separator of either kind.
QString plainFileName(const QString &storedName)
{
    const qsizetype cut = std::max(storedName.lastIndexOf(u'/'), storedName.lastIndexOf(u'\\'));
    return storedName.mid(cut + 1);
}

// Runs one batch of independent jobs on threads - 1 workers while the caller goes on with other
// work; the caller takes its share of what is left when it waits. When the workers get no time
// (a busy machine), the caller does the whole batch itself: never slower than one thread.
class TWorkPool {
public:
    TWorkPool(int threads, std::function<void(size_t index, int worker)> work)
        : m_work(std::move(work)), m_caller(threads - 1)
    {
        for (int i = 0; i < threads - 1; ++i)
            m_threads.emplace_back([this, i] { run(i); });
    }
    ~TWorkPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    TWorkPool(const TWorkPool &) = delete;
    TWorkPool &operator=(const TWorkPool &) = delete;

    void start(size_t count)
    {
        {
            std::lock_guard lock(m_mutex);
            m_count = count;
            m_next = 0;
            m_finished = 0;
            ++m_generation;
        }
        m_wake.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        takeJobs(lock, m_caller);
        m_done.wait(lock, [this] { return m_finished == m_count; });
    }

private:
    void run(int worker)
    {
        quint64 seen = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_quit || m_generation != seen; });
            if (m_quit)
                return;
            seen = m_generation;
            takeJobs(lock, worker);
        }
    }

    void takeJobs(std::unique_lock<std::mutex> &lock, int worker)
    {
        while (m_next < m_count) {
            const size_t index = m_next++;
            lock.unlock();
            m_work(index, worker);
            lock.lock();
            if (++m_finished == m_count)
                m_done.notify_all();
        }
    }

    std::function<void(size_t, int)> m_work;
    int m_caller; // the caller's worker number
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    size_t m_count = 0;
    size_t m_next = 0;
    size_t m_finished = 0;
    quint64 m_generation = 0;
    bool m_quit = false;
};

// One deflate state per worker, reset for every chunk: the same bytes as a fresh stream.
class TDeflater {
public:
    explicit TDeflater(int level)
    {
        m_ok = deflateInit2(&m_stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~TDeflater()
    {
        if (m_ok)
            deflateEnd(&m_stream);
    }
    TDeflater(const TDeflater &) = delete;
    TDeflater &operator=(const TDeflater &) = delete;

    // The chunk's length field and bytes: positive when the stream fits the 16384-byte buffer,
    // negative with the bytes as they are otherwise. Length 0 means zlib failed.
    qint32 pack(const QByteArray &raw, QByteArray &out)
    {
        if (!m_ok || deflateReset(&m_stream) != Z_OK)
            return 0;
        out.resize(kChunk);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        m_stream.avail_in = uInt(raw.size());
        m_stream.next_out = reinterpret_cast<Bytef *>(out.data());
        m_stream.avail_out = uInt(kChunk);
        const int result = deflate(&m_stream, Z_FINISH);
        if (result == Z_STREAM_END) {
            out.resize(kChunk - qsizetype(m_stream.avail_out));
            return qint32(out.size());
        }
        if (result != Z_OK && result != Z_BUF_ERROR)
            return 0;
        out = raw;
        return -qint32(raw.size());
    }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

struct TSource {
    QString name;     // as stored: lower-case full path, or FILE:LIST
    QString readFrom; // the file read; empty for inline data
    QByteArray data;  // inline data (the identity list)
    quint32 date = 0;
    qint64 size = 0;
};

// What the writer meets, in file order: a file starts, its chunks, its end, or a failure.
struct TItem {
    enum Kind { Start, Chunk, End, Fail } kind;
    int file = -1;
    QByteArray raw;
    QByteArray packed;
    qint32 length = 0; // the chunk's length field once packed
    int error = TKXBackupFile::NoError;
};

// Reads the sources in order into batches of items; the pool packs the chunks of a batch.
class TChunkProducer {
public:
    TChunkProducer(const QList<TSource> &sources) : m_sources(sources) {}

    bool finished() const { return m_finished; }

    std::vector<TItem> readBatch()
    {
        std::vector<TItem> batch;
        int chunks = 0;
        while (!m_finished && chunks < kBatchChunks) {
            if (m_current < 0 && !openNext(batch))
                continue;
            QByteArray raw;
            if (!readChunk(raw)) {
                batch.push_back({TItem::Fail, m_current, {}, {}, 0, TKXBackupFile::ReadFileError});
                m_finished = true;
                break;
            }
            if (raw.isEmpty()) {
                batch.push_back({TItem::End, m_current, {}, {}, 0});
                m_file.close();
                m_current = -1;
                continue;
            }
            batch.push_back({TItem::Chunk, m_current, std::move(raw), {}, 0});
            ++chunks;
        }
        return batch;
    }

private:
    // False when there was nothing to open (the list ended, or the file has vanished).
    bool openNext(std::vector<TItem> &batch)
    {
        if (m_next >= m_sources.size()) {
            m_finished = true;
            return false;
        }
        const int index = int(m_next++);
        const TSource &source = m_sources[index];
        m_inlineAt = 0;
        if (!source.readFrom.isEmpty()) {
            // A file that vanished since the list was made is left out.
            if (!QFileInfo::exists(source.readFrom))
                return false;
            m_file.setFileName(source.readFrom);
            if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                batch.push_back({TItem::Fail, index, {}, {}, 0, TKXBackupFile::ReadFileError});
                m_finished = true;
                return false;
            }
        }
        m_current = index;
        batch.push_back({TItem::Start, index, {}, {}, 0});
        return true;
    }

    bool readChunk(QByteArray &raw)
    {
        const TSource &source = m_sources[m_current];
        if (source.readFrom.isEmpty()) {
            raw = source.data.mid(m_inlineAt, kChunk);
            m_inlineAt += raw.size();
            return true;
        }
        raw.resize(kChunk);
        qint64 got = 0;
        while (got < kChunk) {
            const qint64 n = m_file.read(raw.data() + got, kChunk - got);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += n;
        }
        raw.resize(got);
        return true;
    }

    const QList<TSource> &m_sources;
    qsizetype m_next = 0;
    int m_current = -1;
    QFile m_file;
    qsizetype m_inlineAt = 0;
    bool m_finished = false;
};

// Lets the window system paint and asks whether "停止" was pressed, not more often than needed.
class TStopCheck {
public:
    explicit TStopCheck(TProgress &progress) : m_progress(progress) {}
    bool stopped()
    {
        if (m_timer.isValid() && m_timer.elapsed() < kStopCheckMs)
            return false;
        m_timer.start();
        return m_progress.StopPressed();
    }

private:
    TProgress &m_progress;
    QElapsedTimer m_timer;
};

QByteArray int32Bytes(qint32 value)
{
    const quint32 v = quint32(value);
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    return QByteArray(bytes, 4);
}

qint32 int32At(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
}

} // namespace

// ---------------------------------------------------------------------------------------------

class TBackupWriter {
public:
    TBackupWriter(TKXBackupFile &owner, const QString &destination, TProgress &progress)
        : m_owner(owner), m_destination(destination), m_progress(progress), m_stop(progress)
    {
    }
    ~TBackupWriter()
    {
        // Whatever did not complete leaves nothing that looks like a backup.
        if (!m_done) {
            m_out.close();
            for (const QString &name : m_volumes)
                QFile::remove(partialName(name));
        }
    }

    bool run(const QList<TSource> &sources, qint64 total, int fileCount)
    {
        m_total = total;
        m_progress.SetMaximum(total);
        if (!openVolume(m_destination))
            return false;
        const QByteArray title = encodeName(m_owner.BackupTitle);
        if (!put(int32Bytes(qint32(title.size())) + title
                 + int32Bytes(qint32(std::min<qint64>(total, std::numeric_limits<qint32>::max())))
                 + int32Bytes(fileCount)))
            return false;

        const int level = zlibLevel(m_owner.CompressionLevel);
        const int threads = std::max(1, m_owner.Threads);
        std::vector<std::unique_ptr<TDeflater>> deflaters;
        for (int i = 0; i < threads; ++i)
            deflaters.push_back(std::make_unique<TDeflater>(level));
        // The workers hold the batch's buffer, which moving the vector leaves where it is.
        TItem *packing = nullptr;
        TWorkPool pool(threads, [&packing, &deflaters](size_t index, int worker) {
            TItem &item = packing[index];
            if (item.kind == TItem::Chunk)
                item.length = deflaters[worker]->pack(item.raw, item.packed);
        });

        TChunkProducer producer(sources);
        std::vector<TItem> current = producer.readBatch();
        std::vector<TItem> next;
        packing = current.data();
        pool.start(current.size());
        bool ok = true;
        for (;;) {
            next = producer.readBatch(); // read while the workers pack the current batch
            pool.wait();
            if (!next.empty()) {
                packing = next.data();
                pool.start(next.size());
            }
            ok = writeBatch(current, sources); // written while the workers pack the next one
            if (!ok || next.empty())
                break;
            current = std::move(next);
        }
        pool.wait();
        if (!ok)
            return false;
        if (!put(int32Bytes(0)) || !closeVolume())
            return false;
        // Later volumes first: a complete first volume means every other one is in place.
        for (qsizetype i = m_volumes.size() - 1; i >= 0; --i) {
            if (!replaceFile(partialName(m_volumes[i]), m_volumes[i]))
                return m_owner.fail(TKXBackupFile::WriteBackupError);
        }
        m_done = true;
        m_progress.SetPosition(m_total);
        return true;
    }

    static QByteArray encodeName(const QString &name)
    {
        QStringEncoder gbk("GBK");
        QByteArray bytes = gbk(name);
        return gbk.hasError() ? QByteArray() : bytes;
    }

private:
    bool writeBatch(const std::vector<TItem> &batch, const QList<TSource> &sources)
    {
        for (const TItem &item : batch) {
            switch (item.kind) {
            case TItem::Start: {
                const QByteArray name = encodeName(sources[item.file].name);
                if (name.isEmpty())
                    return m_owner.fail(TKXBackupFile::ReadFileError);
                if (!put(int32Bytes(qint32(name.size())) + name + int32Bytes(qint32(sources[item.file].date))
                         + QByteArray(kMarker, 4)))
                    return false;
                break;
            }
            case TItem::Chunk:
                if (item.length == 0)
                    return m_owner.fail(TKXBackupFile::CompressError);
                if (m_owner.MaxSize != 0 && m_volumeBytes >= m_owner.MaxSize - kVolumeHeadroom && !nextVolume())
                    return false;
                if (!put(int32Bytes(item.length)) || !put(item.packed))
                    return false;
                m_processed += item.raw.size();
                m_progress.SetPosition(std::min(m_processed, m_total));
                if (m_stop.stopped())
                    return false;
                break;
            case TItem::End:
                if (!put(int32Bytes(0)))
                    return false;
                break;
            case TItem::Fail:
                return m_owner.fail(item.error);
            }
        }
        return true;
    }

    bool nextVolume()
    {
        if (++m_volume > 999)
            return m_owner.fail(TKXBackupFile::WriteBackupError);
        const QByteArray entry = kNextDisk + QByteArray::number(m_volume).rightJustified(3, '0');
        if (!put(int32Bytes(0) + int32Bytes(qint32(entry.size())) + entry) || !closeVolume())
            return false;
        return openVolume(VolumeFileName(m_destination, m_volume)) && put(QByteArray(kMarker, 4));
    }

    bool openVolume(const QString &name)
    {
        m_volumes << name;
        m_out.setFileName(partialName(name));
        m_volumeBytes = 0;
        if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return m_owner.fail(TKXBackupFile::WriteBackupError);
        return true;
    }

    bool closeVolume()
    {
        // On disk before it takes the backup's name.
        const bool ok = m_out.flush() && ::fsync(m_out.handle()) == 0;
        m_out.close();
        return ok || m_owner.fail(TKXBackupFile::WriteBackupError);
    }

    bool put(const QByteArray &bytes)
    {
        if (m_out.write(bytes) != bytes.size())
            return m_owner.fail(TKXBackupFile::WriteBackupError);
        m_volumeBytes += bytes.size();
        return true;
    }

    TKXBackupFile &m_owner;
    QString m_destination;
    TProgress &m_progress;
    TStopCheck m_stop;
    QFile m_out;
    QStringList m_volumes;
    int m_volume = 0;
    qint64 m_volumeBytes = 0;
    qint64 m_total = 0;
    qint64 m_processed = 0;
    bool m_done = false;
};

// ---------------------------------------------------------------------------------------------

class TBackupReader {
public:
    TBackupReader(TKXBackupFile &owner, const QString &fileName, TProgress &progress)
        : m_owner(owner), m_fileName(fileName), m_progress(progress), m_stop(progress)
    {
        m_inflateOk = inflateInit2(&m_inflate, 15) == Z_OK;
    }
    ~TBackupReader()
    {
        discardPending();
        if (m_inflateOk)
            inflateEnd(&m_inflate);
    }

    bool run(const QString &targetDirectory)
    {
        m_target = targetDirectory;
        m_in.setFileName(m_fileName);
        if (!m_in.open(QIODevice::ReadOnly))
            return m_owner.fail(TKXBackupFile::ReadBackupError);
        qint32 titleLength = 0, total = 0, count = 0;
        if (!readInt(titleLength))
            return m_owner.fail(TKXBackupFile::ReadBackupError);
        if (titleLength < 0 || titleLength > left())
            return invalid();
        if (m_in.skip(titleLength) != titleLength || !readInt(total) || !readInt(count))
            return m_owner.fail(TKXBackupFile::ReadBackupError);
        if (count < 0)
            return invalid();
        m_total = std::max<qint64>(total, 0);
        m_progress.SetMaximum(m_total);

        for (;;) {
            qint32 nameLength = 0;
            if (!readInt(nameLength))
                return invalid();
            if (nameLength == 0)
                break;
            if (nameLength < 0 || nameLength > kMaxNameLength || nameLength > left())
                return invalid();
            const QByteArray name = m_in.read(nameLength);
            if (name.size() != nameLength)
                return invalid();
            if (name.startsWith(kNextDisk)) {
                if (!m_havePending || !nextVolume(name) || !readData())
                    return false;
                continue;
            }
            if (!finishPending())
                return false;
            qint32 date = 0;
            if (!readInt(date) || !beginFile(name, quint32(date)) || !readData())
                return false;
        }
        if (!finishPending())
            return false;
        m_progress.SetPosition(m_total);
        return true;
    }

private:
    qint64 left() const { return m_in.size() - m_in.pos(); }

    bool invalid() { return m_owner.fail(TKXBackupFile::InvalidBackup); }

    bool readInt(qint32 &value)
    {
        char bytes[4];
        if (m_in.read(bytes, 4) != 4)
            return false;
        value = int32At(bytes);
        return true;
    }

    bool nextVolume(const QByteArray &entry)
    {
        const QByteArray digits = entry.mid(kNextDisk.size());
        bool ok = false;
        const int disk = digits.toInt(&ok);
        if (digits.size() != 3 || !ok || disk < 1)
            return invalid();
        m_in.close();
        const QString name = VolumeFileName(m_fileName, disk);
        while (!QFileInfo::exists(name)) {
            const bool goOn = m_owner.OnNeedDisk
                                  ? m_owner.OnNeedDisk(disk)
                                  : AskOkCancel(QStringLiteral("请插入一个空白的磁盘") + QString::number(disk)
                                                + QStringLiteral("并且按《确定》按钮继续。"));
            if (!goOn)
                return false;
        }
        m_in.setFileName(name);
        if (!m_in.open(QIODevice::ReadOnly))
            return m_owner.fail(TKXBackupFile::ReadBackupError);
        return true;
    }

    // Decides where (and whether) the entry is written and opens its temporary file.
    bool beginFile(const QByteArray &storedName, quint32 date)
    {
        m_havePending = true;
        m_writing = false;
        if (storedName.compare(kFileList, Qt::CaseInsensitive) == 0)
            return true;
        const QString plain = plainFileName(QStringDecoder("GBK", QStringDecoder::Flag::Stateless)(storedName));
        if (plain.isEmpty() || plain == u"." || plain == u".." || plain.contains(QChar(0)))
            return invalid();
        QString target = QDir(m_target).filePath(plain);
        const QDateTime stored = FromDosDateTime(date);
        bool write = true;
        if (m_owner.OnRestoreFile)
            write = m_owner.OnRestoreFile(target, stored);
        if (!write || !modeAllows(target, date))
            return true;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
            return true;
        m_out.setFileName(partialName(target));
        if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return m_owner.fail(TKXBackupFile::ReadFileError);
        m_pendingTarget = target;
        m_pendingDate = stored;
        m_writing = true;
        return true;
    }

    bool modeAllows(const QString &target, quint32 stored) const
    {
        const QFileInfo existing(target);
        const bool exists = existing.exists();
        // Compared unsigned: dates from 2044 on set the top bit.
        const bool older = exists && DosDateTime(existing.lastModified()) < stored;
        switch (m_owner.RestoreMode) {
        case rmAll:
            return true;
        case rmNoOverwrite:
            return !exists;
        case rmNewer:
            return !exists || older;
        case rmExisting:
            return exists;
        case rmExistingNewer:
            return older;
        }
        return false;
    }

    // The marker, then chunks up to the end-of-data 0.
    bool readData()
    {
        char marker[4];
        if (m_in.read(marker, 4) != 4 || memcmp(marker, kMarker, 3) != 0)
            return invalid();
        for (;;) {
            qint32 length = 0;
            if (!readInt(length))
                return invalid();
            if (length == 0)
                return true;
            // -INT_MIN does not exist; every other length must fit a chunk and what is left.
            if (length == std::numeric_limits<qint32>::min())
                return invalid();
            const qint32 size = length < 0 ? -length : length;
            if (size > kChunk || size > left())
                return invalid();
            if (!m_writing) {
                if (m_in.skip(size) != size)
                    return invalid();
            } else {
                if (m_in.read(reinterpret_cast<char *>(m_packed), size) != size)
                    return invalid();
                if (length > 0 ? !inflateChunk(size) : !writeOut(reinterpret_cast<const char *>(m_packed), size))
                    return false;
            }
            if (m_stop.stopped())
                return false;
        }
    }

    bool inflateChunk(qint32 size)
    {
        if (!m_inflateOk || inflateReset(&m_inflate) != Z_OK)
            return m_owner.fail(TKXBackupFile::CompressError);
        m_inflate.next_in = m_packed;
        m_inflate.avail_in = uInt(size);
        m_inflate.next_out = m_buffer;
        m_inflate.avail_out = kChunk;
        const int result = inflate(&m_inflate, Z_NO_FLUSH);
        if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR || result == Z_NEED_DICT)
            return m_owner.fail(TKXBackupFile::CompressError);
        // The stream must end exactly where the chunk ends.
        if (result != Z_STREAM_END || m_inflate.avail_in != 0)
            return invalid();
        return writeOut(reinterpret_cast<const char *>(m_buffer), kChunk - qint64(m_inflate.avail_out));
    }

    bool writeOut(const char *data, qint64 size)
    {
        if (m_out.write(data, size) != size)
            return m_owner.fail(TKXBackupFile::ReadFileError);
        m_processed += size;
        m_progress.SetPosition(std::min(m_processed, m_total));
        return true;
    }

    // A written file takes its name and stored date once all its data is in.
    bool finishPending()
    {
        if (!m_havePending || !m_writing) {
            m_havePending = false;
            return true;
        }
        m_havePending = m_writing = false;
        bool ok = m_out.flush();
        if (ok && m_pendingDate.isValid())
            m_out.setFileTime(m_pendingDate, QFileDevice::FileModificationTime);
        m_out.close();
        ok = ok && replaceFile(m_out.fileName(), m_pendingTarget);
        if (!ok) {
            QFile::remove(m_out.fileName());
            return m_owner.fail(TKXBackupFile::ReadFileError);
        }
        return true;
    }

    // A file cut short by an error or a stop is not left behind under any name.
    void discardPending()
    {
        if (m_havePending && m_writing) {
            m_out.close();
            QFile::remove(m_out.fileName());
        }
        m_havePending = m_writing = false;
    }

    TKXBackupFile &m_owner;
    QString m_fileName;
    QString m_target;
    TProgress &m_progress;
    TStopCheck m_stop;
    QFile m_in;
    QFile m_out;
    bool m_havePending = false;
    bool m_writing = false;
    QString m_pendingTarget;
    QDateTime m_pendingDate;
    z_stream m_inflate{};
    bool m_inflateOk = false;
    Bytef m_packed[kChunk];
    Bytef m_buffer[kChunk];
    qint64 m_total = 0;
    qint64 m_processed = 0;
};

// ---------------------------------------------------------------------------------------------

TKXBackupFile::TKXBackupFile() : Threads(std::max(1, QThread::idealThreadCount())) {}

QString TKXBackupFile::ErrorText(int code)
{
    switch (code) {
    case ReadFileError:
        return QStringLiteral("不能读文件");
    case OverwriteError:
        return QStringLiteral("覆盖文件失败");
    case ReadBackupError:
        return QStringLiteral("不能读备份的文件");
    case WriteBackupError:
        return QStringLiteral("不能写备份的文件");
    case InvalidBackup:
        return QStringLiteral("无效的备份文件");
    case CompressError:
        return QStringLiteral("压缩错误");
    case FileIdError:
        return QStringLiteral("不能建立临时文件去保存文件标示");
    default:
        return {};
    }
}

bool TKXBackupFile::fail(int code, const QString &text)
{
    if (m_error != NoError)
        return false;
    m_error = code;
    const QString message = text.isEmpty() ? ErrorText(code) : text;
    if (OnError)
        OnError(code, message);
    else
        ShowError(message);
    return false;
}

bool TKXBackupFile::Backup(const QString &source, const QString &destination, bool wholeDirectory,
                           TProgress &progress)
{
    m_error = NoError;
    if (MaxSize != 0 && MaxSize < kMinVolumeSize)
        return fail(WriteBackupError);
    const QString target = QFileInfo(destination).absoluteFilePath();
    const QSet<QString> own{target.toLower(), partialName(target).toLower()};

    QFileInfoList found;
    if (wholeDirectory) {
        found = QDir(source).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    } else {
        const QFileInfo pattern(source);
        found = QDir(pattern.absolutePath())
                    .entryInfoList({pattern.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QList<TSource> sources;
    QSet<QString> seen;
    qint64 total = 0;
    for (const QFileInfo &file : std::as_const(found)) {
        const QString name = file.absoluteFilePath().toLower();
        if (seen.contains(name) || own.contains(name) || LeaveOut.contains(name))
            continue;
        seen.insert(name);
        const QString readFrom = ReadFrom.value(name, file.absoluteFilePath());
        const QFileInfo data(readFrom);
        if (!data.exists())
            continue;
        sources.append({name, readFrom, {}, DosDateTime(file.lastModified()), data.size()});
        total += data.size();
    }
    const int fileCount = int(sources.size());
    if (SaveFileID) {
        QByteArray list;
        for (const TSource &s : std::as_const(sources))
            list += TBackupWriter::encodeName(s.name) + '\t' + QByteArray::number(qint32(s.date)) + '='
                    + QByteArray::number(s.size) + "\r\n";
        total += list.size();
        sources.prepend({QString::fromLatin1(kFileList), {}, list, DosDateTime(QDateTime::currentDateTime()),
                         list.size()});
    }
    TBackupWriter writer(*this, target, progress);
    return writer.run(sources, total, fileCount);
}

bool TKXBackupFile::Restore(const QString &fileName, const QString &targetDirectory, TProgress &progress)
{
    m_error = NoError;
    if (!QFileInfo(fileName).isFile())
        return false;
    // Stored paths are never followed: every file lands in the target folder.
    if (targetDirectory.isEmpty())
        return fail(ReadFileError);
    TBackupReader reader(*this, fileName, progress);
    return reader.run(targetDirectory);
}

// ---------------------------------------------------------------------------------------------

quint32 DosDateTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    QDate date = local.date();
    QTime clock = local.time();
    if (!local.isValid() || date.year() < 1980) {
        date = QDate(1980, 1, 1);
        clock = QTime(0, 0);
    } else if (date.year() > 2107) {
        date = QDate(2107, 12, 31);
        clock = QTime(23, 59, 58);
    }
    const quint32 day = quint32(date.year() - 1980) << 9 | quint32(date.month()) << 5 | quint32(date.day());
    const quint32 second = quint32(clock.hour()) << 11 | quint32(clock.minute()) << 5 | quint32(clock.second() / 2);
    return day << 16 | second;
}

QDateTime FromDosDateTime(quint32 packed)
{
    const quint32 day = packed >> 16;
    const quint32 second = packed & 0xFFFF;
    const QDate date(int(1980 + (day >> 9)), int((day >> 5) & 15), int(day & 31));
    const QTime clock(int(second >> 11), int((second >> 5) & 63), int((second & 31) * 2));
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock);
}

QString VolumeFileName(const QString &backupFile, int volume)
{
    const qsizetype folderEnd = std::max(backupFile.lastIndexOf(u'/'), backupFile.lastIndexOf(u'\\'));
    const qsizetype dot = backupFile.lastIndexOf(u'.');
    const QString stem = dot > folderEnd ? backupFile.left(dot) : backupFile;
    return stem + u'.' + QString::number(volume).rightJustified(3, u'0');
}
