#pragma once
// Writes a backup file: the header, each file's chunks (compressed by worker threads, written in
// order), the volumes, and the check over every stored byte. Every volume is written under a
// temporary name and takes its own only when the whole backup is complete.
#include "maintenance/KXbackupLayoutUnit.h"
#include "maintenance/KXbackupPipelineUnit.h"
#include "maintenance/KXbackupUnit.h"

#include <QFile>
#include <QList>
#include <QStringList>

struct TBackupSource {
    QString name;     // as stored: lower-case full path, or FILE:LIST
    QString readFrom; // the file read; empty for inline data
    QByteArray data;  // inline data (the identity list)
    QIODevice *device = nullptr; // read instead of the file, when set
    quint32 date = 0;
    qint64 size = 0;
};


class TBackupWriter {
public:
    TBackupWriter(TKXBackupFile &owner, const QString &destination, TProgress &progress);
    ~TBackupWriter();
    TBackupWriter(const TBackupWriter &) = delete;
    TBackupWriter &operator=(const TBackupWriter &) = delete;

    bool run(const QList<TBackupSource> &sources, qint64 total, int fileCount, quint32 checkDate);

    // The GBK bytes of a stored name; empty when the name has no GBK form.
    static QByteArray encodeName(const QString &name);

private:
    bool writeItem(const TChunkJob &item, const QList<TBackupSource> &sources);
    bool writeCheck(quint32 date);
    bool volumeFull() const;
    bool nextVolume();
    bool openVolume(const QString &name);
    bool closeVolume();
    bool put(const QByteArray &bytes);

    TKXBackupFile &m_owner;
    QString m_destination;
    TProgress &m_progress;
    TStopCheck m_stop;
    QFile m_out;
    QStringList m_volumes;
    BackupLayout::THash m_hash;
    int m_volume = 0;
    qint64 m_volumeBytes = 0;
    qint64 m_total = 0;
    qint64 m_processed = 0;
    bool m_done = false;
};
