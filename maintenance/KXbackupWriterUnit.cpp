#include "maintenance/KXbackupWriterUnit.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace BackupLayout;

// What the writer meets, in file order: a file starts, its chunks, its end, or a failure.
struct TBackupItem {
    enum Kind { Start, Chunk, End, Fail } kind;
    int file = -1;
    QByteArray raw;
    QByteArray packed;
    qint32 length = 0; // the chunk's length field once packed
    int error = TKXBackupFile::NoError;
};

namespace {

// Chunks read and compressed together; the workers pack one batch while the caller writes the last.
constexpr int kBatchChunks = 128;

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

// Reads the sources in order into batches of items; the pool packs the chunks of a batch.
class TChunkProducer {
public:
    TChunkProducer(const QList<TBackupSource> &sources) : m_sources(sources) {}

    bool finished() const { return m_finished; }

    std::vector<TBackupItem> readBatch()
    {
        std::vector<TBackupItem> batch;
        int chunks = 0;
        while (!m_finished && chunks < kBatchChunks) {
            if (m_current < 0 && !openNext(batch))
                continue;
            QByteArray raw;
            if (!readChunk(raw)) {
                batch.push_back({TBackupItem::Fail, m_current, {}, {}, 0, TKXBackupFile::ReadFileError});
                m_finished = true;
                break;
            }
            if (raw.isEmpty()) {
                batch.push_back({TBackupItem::End, m_current, {}, {}, 0});
                m_file.close();
                m_current = -1;
                continue;
            }
            batch.push_back({TBackupItem::Chunk, m_current, std::move(raw), {}, 0});
            ++chunks;
        }
        return batch;
    }

private:
    // False when there was nothing to open (the list ended, or the file has vanished).
    bool openNext(std::vector<TBackupItem> &batch)
    {
        if (m_next >= m_sources.size()) {
            m_finished = true;
            return false;
        }
        const int index = int(m_next++);
        const TBackupSource &source = m_sources[index];
        m_inlineAt = 0;
        if (!source.readFrom.isEmpty()) {
            // A file that vanished since the list was made is left out.
            if (!QFileInfo::exists(source.readFrom))
                return false;
            m_file.setFileName(source.readFrom);
            if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                batch.push_back({TBackupItem::Fail, index, {}, {}, 0, TKXBackupFile::ReadFileError});
                m_finished = true;
                return false;
            }
        }
        m_current = index;
        batch.push_back({TBackupItem::Start, index, {}, {}, 0});
        return true;
    }

    bool readChunk(QByteArray &raw)
    {
        const TBackupSource &source = m_sources[m_current];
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

    const QList<TBackupSource> &m_sources;
    qsizetype m_next = 0;
    int m_current = -1;
    QFile m_file;
    qsizetype m_inlineAt = 0;
    bool m_finished = false;
};

} // namespace

TBackupWriter::TBackupWriter(TKXBackupFile &owner, const QString &destination, TProgress &progress)
    : m_owner(owner), m_destination(destination), m_progress(progress), m_stop(progress)
{
}

TBackupWriter::~TBackupWriter()
{
    // Whatever did not complete leaves nothing that looks like a backup.
    if (!m_done) {
        m_out.close();
        for (const QString &name : std::as_const(m_volumes))
            QFile::remove(PartialName(name));
    }
}

bool TBackupWriter::run(const QList<TBackupSource> &sources, qint64 total, int fileCount, quint32 checkDate)
{
    m_total = total;
    m_progress.SetMaximum(total);
    if (!openVolume(m_destination))
        return false;
    const QByteArray title = kCheckTitle + encodeName(m_owner.BackupTitle);
    if (!put(Int32Bytes(qint32(title.size())) + title
             + Int32Bytes(qint32(std::min<qint64>(total, std::numeric_limits<qint32>::max()))) + Int32Bytes(fileCount)))
        return false;

    const int level = zlibLevel(m_owner.CompressionLevel);
    const int threads = std::max(1, m_owner.Threads);
    std::vector<std::unique_ptr<TDeflater>> deflaters;
    for (int i = 0; i < threads; ++i)
        deflaters.push_back(std::make_unique<TDeflater>(level));
    // The workers hold the batch's buffer, which moving the vector leaves where it is.
    TBackupItem *packing = nullptr;
    TWorkPool pool(threads, [&packing, &deflaters](size_t index, int worker) {
        TBackupItem &item = packing[index];
        if (item.kind == TBackupItem::Chunk)
            item.length = deflaters[worker]->pack(item.raw, item.packed);
    });

    TChunkProducer producer(sources);
    std::vector<TBackupItem> current = producer.readBatch();
    std::vector<TBackupItem> next;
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
    if (!ok || !writeCheck(checkDate) || !put(Int32Bytes(0)) || !closeVolume())
        return false;
    // Later volumes first: a complete first volume means every other one is in place.
    for (qsizetype i = m_volumes.size() - 1; i >= 0; --i) {
        if (!ReplaceFile(PartialName(m_volumes[i]), m_volumes[i]))
            return m_owner.fail(TKXBackupFile::WriteBackupError);
    }
    m_done = true;
    m_progress.SetPosition(m_total);
    return true;
}

QByteArray TBackupWriter::encodeName(const QString &name)
{
    QStringEncoder gbk("GBK");
    QByteArray bytes = gbk(name);
    return gbk.hasError() ? QByteArray() : bytes;
}

bool TBackupWriter::writeBatch(const std::vector<TBackupItem> &batch, const QList<TBackupSource> &sources)
{
    for (const TBackupItem &item : batch) {
        switch (item.kind) {
        case TBackupItem::Start: {
            const QByteArray name = encodeName(sources[item.file].name);
            if (name.isEmpty())
                return m_owner.fail(TKXBackupFile::ReadFileError);
            if (!put(Int32Bytes(qint32(name.size())) + name + Int32Bytes(qint32(sources[item.file].date))
                     + QByteArray(kMarker, 4)))
                return false;
            break;
        }
        case TBackupItem::Chunk:
            if (item.length == 0)
                return m_owner.fail(TKXBackupFile::CompressError);
            if (volumeFull() && !nextVolume())
                return false;
            if (!put(Int32Bytes(item.length)) || !put(item.packed))
                return false;
            m_processed += item.raw.size();
            m_progress.SetPosition(std::min(m_processed, m_total));
            if (m_stop.stopped())
                return false;
            break;
        case TBackupItem::End:
            if (!put(Int32Bytes(0)))
                return false;
            break;
        case TBackupItem::Fail:
            return m_owner.fail(item.error);
        }
    }
    return true;
}

// The check entry is written like a file whose one chunk is the hash of everything before that
// chunk, so it moves on to a new volume as any file's data does.
bool TBackupWriter::writeCheck(quint32 date)
{
    if (!put(Int32Bytes(qint32(kFileList.size())) + kFileList + Int32Bytes(qint32(date))
             + QByteArray(kMarker, 4)))
        return false;
    if (volumeFull() && !nextVolume())
        return false;
    const QByteArray data = CheckData(m_hash.result());
    return put(Int32Bytes(-qint32(data.size())) + data + Int32Bytes(0));
}

bool TBackupWriter::volumeFull() const
{
    return m_owner.MaxSize != 0 && m_volumeBytes >= m_owner.MaxSize - kVolumeHeadroom;
}

bool TBackupWriter::nextVolume()
{
    if (++m_volume > 999)
        return m_owner.fail(TKXBackupFile::WriteBackupError);
    const QByteArray entry = kNextDisk + QByteArray::number(m_volume).rightJustified(3, '0');
    if (!put(Int32Bytes(0) + Int32Bytes(qint32(entry.size())) + entry) || !closeVolume())
        return false;
    return openVolume(BackupVolumeName(m_destination, m_volume)) && put(QByteArray(kMarker, 4));
}

bool TBackupWriter::openVolume(const QString &name)
{
    m_volumes << name;
    m_out.setFileName(PartialName(name));
    m_volumeBytes = 0;
    if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return m_owner.fail(TKXBackupFile::WriteBackupError);
    return true;
}

bool TBackupWriter::closeVolume()
{
    // On disk before it takes the backup's name.
    const bool ok = m_out.flush() && ::fsync(m_out.handle()) == 0;
    m_out.close();
    return ok || m_owner.fail(TKXBackupFile::WriteBackupError);
}

bool TBackupWriter::put(const QByteArray &bytes)
{
    if (m_out.write(bytes) != bytes.size())
        return m_owner.fail(TKXBackupFile::WriteBackupError);
    m_hash.add(bytes);
    m_volumeBytes += bytes.size();
    return true;
}
