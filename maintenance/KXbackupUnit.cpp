/*
 * Front end of the backup format, sitting between the caller and the writer and reader. Backup
 * gathers the files to store into a list of sources, adds the optional file-list entry, and hands
 * the list with its byte total to TBackupWriter. Restore resets the restore results and hands the
 * file to TBackupReader. Both clear the error first; fail then keeps only the first error of a
 * run. The remaining functions pack and unpack the dates stored with each entry and build the
 * names of later volumes.
 */
#include "maintenance/KXbackupUnit.h"

#include "data/KXFun.h"

#include "maintenance/KXbackupReaderUnit.h"
#include "maintenance/KXbackupWriterUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

// The max keeps at least one compressing thread, whatever count the platform reports.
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
    case CheckError:
        return QStringLiteral("备份文件的校验值不符,备份文件已损坏,或者它的分卷不属于这个备份");
    default:
        return {};
    }
}

bool TKXBackupFile::fail(int code, const QString &text)
{
    // Only the first error of a run is recorded and reported; later failures, such as those met
    // while giving up, return false silently.
    if (m_error != NoError)
        return false;
    m_error = code;
    const QString message = text.isEmpty() ? ErrorText(code) : text;
    if (OnError)
        OnError(code, message);
    else
        ShowError(message);
    // Always false, so a caller can return fail(...) directly.
    return false;
}

bool TKXBackupFile::Backup(const QString &source, const QString &destination, bool wholeDirectory,
                           TProgress &progress)
{
    m_error = NoError;
    // MaxSize 0 means a single file; any other value below the minimum fails before any file is
    // created.
    if (MaxSize != 0 && MaxSize < kMinVolumeSize)
        return fail(WriteBackupError);
    const QString target = QFileInfo(destination).absoluteFilePath();
    // The backup's final and temporary names are left out, so a backup written into the folder it
    // backs up never includes itself; comparison is on lower-case paths.
    const QSet<QString> own{target.toLower(), BackupLayout::PartialName(target).toLower()};

    QFileInfoList found;
    if (wholeDirectory) {
        found = QDir(source).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    } else {
        const QFileInfo pattern(source);
        found = QDir(pattern.absolutePath())
                    .entryInfoList({pattern.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QList<TBackupSource> sources;
    QSet<QString> seen;
    qint64 total = 0;
    for (const QFileInfo &file : std::as_const(found)) {
        const QString name = file.absoluteFilePath().toLower();
        // Duplicates are judged by lower-case full path, so names that differ only in case are
        // stored once.
        if (seen.contains(name) || own.contains(name) || LeaveOut.contains(name))
            continue;
        seen.insert(name);
        QIODevice *device = ReadFrom.value(name);
        // A device from ReadFrom gives the size, since its bytes, not the file's, are what gets
        // stored.
        const qint64 size = device ? device->size() : file.size();
        sources.append({name, file.absoluteFilePath(), {}, device, DosDateTime(file.lastModified()), size});
        total += size;
    }
    const int fileCount = int(sources.size());
    // The program's own entries carry the newest file's date, so the same files give the same bytes.
    quint32 listDate = 0;
    for (const TBackupSource &s : std::as_const(sources))
        listDate = std::max(listDate, s.date);
    // Zero only when there are no sources (or every date was zero), so the current time stands in.
    if (listDate == 0)
        listDate = DosDateTime(QDateTime::currentDateTime());
    if (SaveFileID) {
        QByteArray list;
        for (const TBackupSource &s : std::as_const(sources))
            list += TBackupWriter::encodeName(s.name) + '\t' + QByteArray::number(qint32(s.date)) + '='
                    + QByteArray::number(s.size) + "\r\n";
        // fileCount was taken before the list is prepended, so it counts only real files, while
        // total includes the list's bytes.
        total += list.size();
        sources.prepend({QString::fromLatin1(BackupLayout::kFileList), {}, list, nullptr, listDate, list.size()});
    }
    TBackupWriter writer(*this, target, progress);
    return writer.run(sources, total, fileCount, listDate);
}

bool TKXBackupFile::Restore(const QString &fileName, const QString &targetDirectory, TProgress &progress)
{
    m_error = NoError;
    m_checked = false;
    m_uncheckedChunks.clear();
    // A missing backup file returns false without fail, so LastError stays NoError and nothing is
    // shown.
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
    // For example, 2024-03-15 gives (44<<9)|(3<<5)|15 = 22639, and 10:30:21 gives
    // (10<<11)|(30<<5)|10 = 21450; odd seconds round down.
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
    // Out-of-range fields, such as month 0, give a null QDateTime.
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock);
}

QString BackupVolumeName(const QString &backupFile, int volume)
{
    // Volume 7 of "d/x.bak" is "d/x.bak.007".
    return backupFile + u'.' + QString::number(volume).rightJustified(3, u'0');
}

QString VolumeFileName(const QString &backupFile, int volume)
{
    // A dot counts only after the last separator: "d/x.bak" gives "d/x.007", and "d.v/x" gives
    // "d.v/x.007".
    const qsizetype folderEnd = std::max(backupFile.lastIndexOf(u'/'), backupFile.lastIndexOf(u'\\'));
    const qsizetype dot = backupFile.lastIndexOf(u'.');
    const QString stem = dot > folderEnd ? backupFile.left(dot) : backupFile;
    return stem + u'.' + QString::number(volume).rightJustified(3, u'0');
}
