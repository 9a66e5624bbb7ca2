#pragma once
// Reads a backup file back into a folder: every length checked against what is left, every byte
// taken into the check, the volumes found and followed. The restored files stay under temporary
// names until the whole backup was read and its check held; then they take their names together.
#include "maintenance/KXbackupLayoutUnit.h"
#include "maintenance/KXbackupPipelineUnit.h"
#include "maintenance/KXbackupUnit.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <zlib.h>

// One inflate state, reset for every chunk: the same as a fresh stream.
class TInflater {
public:
    // What unpack gives back for a chunk that zlib cannot unpack, or that is not one stream
    // ending where the chunk ends (within 16384 bytes).
    static constexpr qint32 kZlibFailed = -1;
    static constexpr qint32 kNotOneStream = -2;

    TInflater() { m_ok = inflateInit2(&m_stream, 15) == Z_OK; }
    ~TInflater()
    {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    TInflater(const TInflater &) = delete;
    TInflater &operator=(const TInflater &) = delete;

    // The size of the bytes unpacked into out, or one of the failures above.
    qint32 unpack(const QByteArray &packed, QByteArray &out);

private:
    z_stream m_stream{};
    bool m_ok = false;
};

class TBackupReader {
public:
    TBackupReader(TKXBackupFile &owner, const QString &fileName, TProgress &progress);
    ~TBackupReader();
    TBackupReader(const TBackupReader &) = delete;
    TBackupReader &operator=(const TBackupReader &) = delete;

    bool run(const QString &targetDirectory);

private:
    struct TRestored {
        QString partial;
        QString target;
        quint32 date = 0;
    };

    qint64 left() const { return m_in.size() - m_in.pos(); }
    bool invalid();
    bool take(char *data, qint64 size);
    bool readInt(qint32 &value);
    bool readHeader();
    bool readEntries();
    bool nextVolume(const QByteArray &entry);
    bool beginFile(const QByteArray &storedName, quint32 date);
    bool modeAllows(const QString &target, quint32 stored) const;
    bool readData();
    bool unpackFailed(qint32 result);
    bool writeQueued(bool all);
    bool writeOut(const char *data, qint64 size);
    QString partialFor(const QString &target);
    bool finishPending();
    bool checkHolds();
    bool putInPlace();

    TKXBackupFile &m_owner;
    QString m_fileName;
    QString m_target;
    TProgress &m_progress;
    TStopCheck m_stop;
    QFile m_in;
    QFile m_out;
    // Every byte read, over all volumes; the hash as it stood before the check entry's chunk.
    BackupLayout::THash m_hash;
    QByteArray m_hashBeforeChunk;
    bool m_checkRequired = false; // the title says the backup carries its check
    bool m_listEntry = false;     // the current entry is a FILE:LIST entry
    bool m_listChunkSeen = false;
    QByteArray m_listData;        // its data, while it may still be a check entry
    QByteArray m_foundHash;       // the check entry's hash, once read
    QByteArray m_hashBeforeCheck; // what the reader's hash was before that entry's chunk
    QString m_currentName;        // the plain name of the current entry
    bool m_havePending = false;
    bool m_writing = false;
    TRestored m_pending;
    QList<TRestored> m_restored;  // complete, under their temporary names
    // Temporary names live in a folder of their own beside the targets, so that no stored name
    // can meet one; the folders go with the reader.
    QHash<QString, std::shared_ptr<QTemporaryDir>> m_partFolders;
    int m_parts = 0;
    int m_disk = 0; // the volume being read, from 0 (the backup file itself)
    // The chunks of the file being written, packed (unpacked by the pipeline) or stored.
    enum { kStored, kPacked };
    std::vector<std::unique_ptr<TInflater>> m_inflaters; // one for each thread of the pipeline
    std::unique_ptr<TChunkPipeline> m_pipeline;
    qint64 m_total = 0;
    qint64 m_processed = 0;
};
