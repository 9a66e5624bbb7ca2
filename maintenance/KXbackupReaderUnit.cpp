#include "maintenance/KXbackupReaderUnit.h"

#include "data/KXFun.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>
#include <limits>

using namespace BackupLayout;

namespace {

// A stored name is a path; nothing this long is one.
constexpr qint32 kMaxNameLength = 4096;
// A check entry is short; more data than this is an identity list.
constexpr qsizetype kMaxCheckData = 1024;

// Everything after the last separator of either kind.
QString plainFileName(const QString &storedName)
{
    const qsizetype cut = std::max(storedName.lastIndexOf(u'/'), storedName.lastIndexOf(u'\\'));
    return storedName.mid(cut + 1);
}

} // namespace

qint32 TInflater::unpack(const QByteArray &packed, QByteArray &out)
{
    if (!m_ok || inflateReset(&m_stream) != Z_OK)
        return kZlibFailed;
    out.resize(kChunk);
    m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    m_stream.avail_in = uInt(packed.size());
    m_stream.next_out = reinterpret_cast<Bytef *>(out.data());
    m_stream.avail_out = kChunk;
    const int result = inflate(&m_stream, Z_NO_FLUSH);
    if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR || result == Z_NEED_DICT)
        return kZlibFailed;
    // The stream must end exactly where the chunk ends.
    if (result != Z_STREAM_END || m_stream.avail_in != 0)
        return kNotOneStream;
    out.resize(kChunk - qsizetype(m_stream.avail_out));
    return qint32(out.size());
}

TBackupReader::TBackupReader(TKXBackupFile &owner, const QString &fileName, TProgress &progress)
    : m_owner(owner), m_fileName(fileName), m_progress(progress), m_stop(progress)
{
    const int threads = std::max(1, owner.Threads);
    for (int i = 0; i < threads; ++i)
        m_inflaters.push_back(std::make_unique<TInflater>());
    m_pipeline = std::make_unique<TChunkPipeline>(threads, [this](const QByteArray &packed, QByteArray &out, int thread) {
        return m_inflaters[size_t(thread)]->unpack(packed, out);
    });
}

TBackupReader::~TBackupReader()
{
    m_pipeline.reset();
    // A file cut short and files never put in place go with their temporary folders.
    m_out.close();
}

bool TBackupReader::run(const QString &targetDirectory)
{
    m_target = targetDirectory;
    m_in.setFileName(m_fileName);
    if (!m_in.open(QIODevice::ReadOnly))
        return m_owner.fail(TKXBackupFile::ReadBackupError);
    if (!readHeader() || !readEntries() || !checkHolds() || !putInPlace())
        return false;
    m_progress.SetPosition(m_total);
    return true;
}

bool TBackupReader::invalid()
{
    // What was read before the fault is unpacked first: a fault there is the one to report.
    if (m_pipeline)
        writeQueued(true);
    return m_owner.fail(TKXBackupFile::InvalidBackup);
}

// Every byte of the backup is read through here, so that the check sees it.
bool TBackupReader::take(char *data, qint64 size)
{
    if (m_in.read(data, size) != size)
        return false;
    m_hash.add(data, size);
    return true;
}

bool TBackupReader::readInt(qint32 &value)
{
    char bytes[4];
    if (!take(bytes, 4))
        return false;
    value = Int32At(bytes);
    return true;
}

bool TBackupReader::readHeader()
{
    qint32 titleLength = 0, total = 0, count = 0;
    if (!readInt(titleLength))
        return m_owner.fail(TKXBackupFile::ReadBackupError);
    if (titleLength < 0 || titleLength > left())
        return invalid();
    QByteArray title(titleLength, '\0');
    if (!take(title.data(), titleLength) || !readInt(total) || !readInt(count))
        return m_owner.fail(TKXBackupFile::ReadBackupError);
    if (count < 0)
        return invalid();
    m_checkRequired = title.startsWith(kCheckTitle);
    m_total = std::max<qint64>(total, 0);
    m_progress.SetMaximum(m_total);
    return true;
}

bool TBackupReader::readEntries()
{
    for (;;) {
        qint32 nameLength = 0;
        if (!readInt(nameLength))
            return invalid();
        if (nameLength == 0)
            break;
        if (nameLength < 0 || nameLength > kMaxNameLength || nameLength > left())
            return invalid();
        QByteArray name(nameLength, '\0');
        if (!take(name.data(), nameLength))
            return invalid();
        if (name.startsWith(kNextDisk)) {
            if (!m_havePending || !nextVolume(name) || !readData())
                return false;
            continue;
        }
        if (!finishPending())
            return false;
        // The check covers what comes before it; nothing may come after it.
        if (!m_foundHash.isEmpty())
            return m_owner.fail(TKXBackupFile::CheckError);
        qint32 date = 0;
        if (!readInt(date) || !beginFile(name, quint32(date)) || !readData())
            return false;
    }
    return finishPending();
}

bool TBackupReader::nextVolume(const QByteArray &entry)
{
    if (!writeQueued(true))
        return false;
    const QByteArray digits = entry.mid(kNextDisk.size());
    bool ok = false;
    const int disk = digits.toInt(&ok);
    // Volumes follow one another: a volume that names an earlier one (itself among them) would
    // lead the restore round for ever.
    if (digits.size() != 3 || !ok || disk != m_disk + 1)
        return invalid();
    m_disk = disk;
    // What is left of this volume belongs to what the check covers.
    char rest[kChunk];
    for (qint64 size = left(); size > 0; size = left()) {
        if (!take(rest, std::min<qint64>(size, kChunk)))
            return invalid();
    }
    m_in.close();
    // A volume is named after its whole backup file; an older writer named it after the stem.
    auto found = [&] {
        for (const QString &name : {BackupVolumeName(m_fileName, disk), VolumeFileName(m_fileName, disk)})
            if (QFileInfo::exists(name))
                return name;
        return QString();
    };
    QString name;
    while ((name = found()).isEmpty()) {
        const bool goOn = m_owner.OnNeedDisk ? m_owner.OnNeedDisk(disk)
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
bool TBackupReader::beginFile(const QByteArray &storedName, quint32 date)
{
    m_havePending = true;
    m_writing = false;
    m_listEntry = storedName.compare(kFileList, Qt::CaseInsensitive) == 0;
    m_listChunkSeen = false;
    m_listData.clear();
    m_currentName.clear();
    if (m_listEntry)
        return true;
    const QString plain = plainFileName(QStringDecoder("GBK", QStringDecoder::Flag::Stateless)(storedName));
    if (plain.isEmpty() || plain == u"." || plain == u".." || plain.contains(QChar(0)))
        return invalid();
    m_currentName = plain;
    QString target = QDir(m_target).filePath(plain);
    bool write = true;
    if (m_owner.OnRestoreFile)
        write = m_owner.OnRestoreFile(target, FromDosDateTime(date));
    if (!write || !modeAllows(target, date))
        return true;
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return true;
    // A later file of the same name takes the place of an earlier one.
    m_restored.removeIf([&target](const TRestored &r) { return r.target == target; });
    const QString partial = partialFor(target);
    m_out.setFileName(partial);
    if (partial.isEmpty() || !m_out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return m_owner.fail(TKXBackupFile::ReadFileError);
    m_pending = {partial, target, date};
    m_writing = true;
    return true;
}

QString TBackupReader::partialFor(const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    std::shared_ptr<QTemporaryDir> &parts = m_partFolders[folder];
    if (!parts)
        parts = std::make_shared<QTemporaryDir>(QDir(folder).filePath(QStringLiteral(".kxparts-XXXXXX")));
    if (!parts->isValid())
        return {};
    return parts->filePath(QString::number(++m_parts));
}

bool TBackupReader::modeAllows(const QString &target, quint32 stored) const
{
    // A file restored earlier in this run counts as there, with its stored date.
    const auto earlier = std::find_if(m_restored.begin(), m_restored.end(),
                                      [&target](const TRestored &r) { return r.target == target; });
    const QFileInfo existing(target);
    const bool exists = earlier != m_restored.end() || existing.exists();
    // Compared unsigned: dates from 2044 on set the top bit.
    const quint32 date = earlier != m_restored.end() ? earlier->date : DosDateTime(existing.lastModified());
    const bool older = exists && date < stored;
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

// The marker, then chunks up to the end-of-data 0. The chunks of a file being written are
// unpacked by the pipeline's threads and written in order as they come out of it.
bool TBackupReader::readData()
{
    char marker[4];
    if (!take(marker, 4) || memcmp(marker, kMarker, 3) != 0)
        return invalid();
    for (;;) {
        if (m_listEntry && !m_listChunkSeen)
            m_hashBeforeChunk = m_hash.result();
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
        QByteArray bytes(size, Qt::Uninitialized);
        if (!take(bytes.data(), size))
            return invalid();
        m_listChunkSeen = true;
        // zlib's own check covers a packed chunk once it is unpacked; the rest only the backup's check.
        if (!m_currentName.isEmpty() && (length < 0 || !(m_writing || m_listEntry)))
            ++m_owner.m_uncheckedChunks[m_currentName];
        if (m_writing) {
            m_pipeline->push({length > 0 ? kPacked : kStored, -1, std::move(bytes), {}, size, 0}, length > 0);
            if (m_pipeline->full() && !writeQueued(false))
                return false;
        } else if (m_listEntry) {
            QByteArray data = bytes;
            if (length > 0) {
                const qint32 produced = m_inflaters.front()->unpack(bytes, data);
                if (produced < 0)
                    return unpackFailed(produced);
            }
            m_listData.append(data.left(kMaxCheckData + 1 - m_listData.size()));
        }
        if (m_stop.stopped())
            return false;
    }
}

bool TBackupReader::unpackFailed(qint32 result)
{
    return m_owner.fail(result == TInflater::kNotOneStream ? TKXBackupFile::InvalidBackup : TKXBackupFile::CompressError);
}

// Writes the chunks queued for the current file in order: all of them, or (all false) the oldest.
bool TBackupReader::writeQueued(bool all)
{
    while (!m_pipeline->empty()) {
        const TChunkJob &job = m_pipeline->front();
        if (job.result < 0)
            return unpackFailed(job.result);
        const QByteArray &data = job.kind == kPacked ? job.output : job.input;
        if (!writeOut(data.constData(), data.size()))
            return false;
        m_pipeline->pop();
        if (!all)
            break;
    }
    return true;
}

bool TBackupReader::writeOut(const char *data, qint64 size)
{
    if (m_out.write(data, size) != size)
        return m_owner.fail(TKXBackupFile::ReadFileError);
    m_processed += size;
    m_progress.SetPosition(std::min(m_processed, m_total));
    return true;
}

// An entry is complete once the next one begins (a volume change continues it).
bool TBackupReader::finishPending()
{
    if (m_havePending && m_listEntry) {
        const QByteArray hash = CheckedHash(m_listData);
        if (!hash.isEmpty()) {
            m_foundHash = hash;
            m_hashBeforeCheck = m_hashBeforeChunk;
        }
    }
    const bool writing = m_havePending && m_writing;
    m_havePending = m_writing = m_listEntry = false;
    if (!writing)
        return true;
    if (!writeQueued(true))
        return false;
    bool ok = m_out.flush();
    const QDateTime stored = FromDosDateTime(m_pending.date);
    if (ok && stored.isValid())
        m_out.setFileTime(stored, QFileDevice::FileModificationTime);
    m_out.close();
    if (!ok)
        return m_owner.fail(TKXBackupFile::ReadFileError);
    m_restored << m_pending;
    return true;
}

bool TBackupReader::checkHolds()
{
    if (!m_foundHash.isEmpty()) {
        if (left() != 0 || m_foundHash != m_hashBeforeCheck)
            return m_owner.fail(TKXBackupFile::CheckError);
        m_owner.m_checked = true;
        m_owner.m_uncheckedChunks.clear();
        return true;
    }
    return !m_checkRequired || m_owner.fail(TKXBackupFile::CheckError);
}

bool TBackupReader::putInPlace()
{
    for (const TRestored &file : std::as_const(m_restored))
        if (!ReplaceFile(file.partial, file.target))
            return m_owner.fail(TKXBackupFile::ReadFileError);
    return true;
}
