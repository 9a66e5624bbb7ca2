#include "maintenance/KXbackupWriterUnit.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <cstring>
#include <limits>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace BackupLayout;

namespace {

// What the writer meets, in file order: a file starts, its chunks, its end, or a failure.
enum TItemKind { Start, Chunk, End, Fail };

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

// One deflate state per thread, reset for every chunk: the same bytes as a fresh stream. With
// verify, every packed chunk is unpacked again and compared with what it was made from.
class TDeflater {
public:
    TDeflater(int level, bool verify) : m_verify(verify)
    {
        m_ok = deflateInit2(&m_stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        m_inflateOk = !verify || inflateInit2(&m_inflate, 15) == Z_OK;
    }
    ~TDeflater()
    {
        if (m_ok)
            deflateEnd(&m_stream);
        if (m_verify && m_inflateOk)
            inflateEnd(&m_inflate);
    }
    TDeflater(const TDeflater &) = delete;
    TDeflater &operator=(const TDeflater &) = delete;

    // The chunk's length field and bytes: positive when the stream fits the 16384-byte buffer,
    // negative with the bytes as they are otherwise. Length 0 means zlib failed or the stream did
    // not give back the chunk.
    qint32 pack(const QByteArray &raw, QByteArray &out)
    {
        if (!m_ok || !m_inflateOk || deflateReset(&m_stream) != Z_OK)
            return 0;
        out.resize(kChunk);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        m_stream.avail_in = uInt(raw.size());
        m_stream.next_out = reinterpret_cast<Bytef *>(out.data());
        m_stream.avail_out = uInt(kChunk);
        const int result = deflate(&m_stream, Z_FINISH);
        if (result == Z_STREAM_END) {
            out.resize(kChunk - qsizetype(m_stream.avail_out));
            return !m_verify || unpacksTo(out, raw) ? qint32(out.size()) : 0;
        }
        if (result != Z_OK && result != Z_BUF_ERROR)
            return 0;
        out = raw;
        return -qint32(raw.size());
    }

private:
    bool unpacksTo(const QByteArray &packed, const QByteArray &raw)
    {
        if (inflateReset(&m_inflate) != Z_OK)
            return false;
        m_inflate.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        m_inflate.avail_in = uInt(packed.size());
        m_inflate.next_out = m_check;
        m_inflate.avail_out = uInt(kChunk);
        return inflate(&m_inflate, Z_FINISH) == Z_STREAM_END && m_inflate.avail_in == 0
               && kChunk - qsizetype(m_inflate.avail_out) == raw.size() && memcmp(m_check, raw.constData(), raw.size()) == 0;
    }

    z_stream m_stream{};
    z_stream m_inflate{};
    bool m_verify;
    bool m_ok = false;
    bool m_inflateOk = false;
    Bytef m_check[kChunk];
};

// Reads the sources in order, one item at a time.
class TChunkProducer {
public:
    explicit TChunkProducer(const QList<TBackupSource> &sources) : m_sources(sources) {}

    // False when the list has ended (or ended in a failure).
    bool next(TChunkJob &item)
    {
        while (!m_finished) {
            if (m_current < 0) {
                if (openNext(item))
                    return true;
                continue;
            }
            QByteArray raw;
            if (!readChunk(raw)) {
                item = {Fail, m_current, {}, {}, 0, TKXBackupFile::ReadFileError};
                m_finished = true;
            } else if (raw.isEmpty()) {
                item = {End, m_current, {}, {}, 0, 0};
                m_file.close();
                m_current = -1;
            } else {
                item = {Chunk, m_current, std::move(raw), {}, 0, 0};
            }
            return true;
        }
        return false;
    }

private:
    // True with the item that starts the next source, or with the failure to open it; false
    // when there was nothing to open (the list ended, or the file has vanished).
    bool openNext(TChunkJob &item)
    {
        if (m_next >= m_sources.size()) {
            m_finished = true;
            return false;
        }
        const int index = int(m_next++);
        const TBackupSource &source = m_sources[index];
        m_at = 0;
        m_device = source.device;
        if (!m_device && !source.readFrom.isEmpty()) {
            // A file that vanished since the list was made is left out.
            if (!QFileInfo::exists(source.readFrom))
                return false;
            m_file.setFileName(source.readFrom);
            if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                item = {Fail, index, {}, {}, 0, TKXBackupFile::ReadFileError};
                m_finished = true;
                return true;
            }
            m_device = &m_file;
        }
        if (m_device && !m_device->seek(0)) {
            item = {Fail, index, {}, {}, 0, TKXBackupFile::ReadFileError};
            m_finished = true;
            return true;
        }
        m_current = index;
        item = {Start, index, {}, {}, 0, 0};
        return true;
    }

    bool readChunk(QByteArray &raw)
    {
        const TBackupSource &source = m_sources[m_current];
        if (!m_device) {
            raw = source.data.mid(m_at, kChunk);
            m_at += raw.size();
            return true;
        }
        raw.resize(kChunk);
        qint64 got = 0;
        while (got < kChunk) {
            const qint64 n = m_device->read(raw.data() + got, kChunk - got);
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
    QIODevice *m_device = nullptr;
    qsizetype m_at = 0;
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

    const int threads = std::max(1, m_owner.Threads);
    std::vector<std::unique_ptr<TDeflater>> deflaters;
    for (int i = 0; i < threads; ++i)
        deflaters.push_back(std::make_unique<TDeflater>(zlibLevel(m_owner.CompressionLevel), m_owner.VerifyChunks));
    TChunkPipeline pipeline(threads, [&deflaters](const QByteArray &raw, QByteArray &packed, int thread) {
        return deflaters[size_t(thread)]->pack(raw, packed);
    });
    TChunkProducer producer(sources);
    bool ok = true;
    for (;;) {
        TChunkJob item;
        while (!pipeline.full() && producer.next(item)) {
            const bool chunk = item.kind == Chunk;
            pipeline.push(std::move(item), chunk);
        }
        if (pipeline.empty())
            break;
        ok = writeItem(pipeline.front(), sources);
        if (!ok)
            break;
        pipeline.pop();
    }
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

bool TBackupWriter::writeItem(const TChunkJob &item, const QList<TBackupSource> &sources)
{
    switch (item.kind) {
    case Start: {
        const QByteArray name = encodeName(sources[item.file].name);
        if (name.isEmpty())
            return m_owner.fail(TKXBackupFile::ReadFileError);
        return put(Int32Bytes(qint32(name.size())) + name + Int32Bytes(qint32(sources[item.file].date))
                   + QByteArray(kMarker, 4));
    }
    case Chunk:
        if (item.result == 0)
            return m_owner.fail(TKXBackupFile::CompressError);
        if (volumeFull() && !nextVolume())
            return false;
        if (!put(Int32Bytes(item.result)) || !put(item.output))
            return false;
        m_processed += item.input.size();
        m_progress.SetPosition(std::min(m_processed, m_total));
        return !m_stop.stopped();
    case End:
        return put(Int32Bytes(0));
    case Fail:
        return m_owner.fail(item.error);
    }
    return false;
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
