#pragma once
// The compressed backup file: every file of a folder in one file, optionally split into volumes.
// Each file is cut into 16384-byte chunks, each one complete zlib stream, or stored as it is when
// it does not shrink. All integers are 32-bit little-endian; names are lower case, in GBK. Every
// backup written here ends in a check over all its bytes (KXbackupLayoutUnit.h says how), which
// a restore never writes out; a backup without it still restores.
#include "data/ProgressUnit.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

class TKXBackupFile {
public:
    enum TErrorCode {
        NoError = 0,
        ReadFileError = 1,
        OverwriteError = 2,
        ReadBackupError = 3,
        WriteBackupError = 4,
        InvalidBackup = 5,
        CompressError = 6,
        FileIdError = 7,
        CheckError = 8,
    };
    static QString ErrorText(int code);
    static constexpr int kChunkSize = 16384;
    // Smaller volumes could not hold a single chunk past the headroom the format keeps.
    static constexpr qint64 kMinVolumeSize = 4 * 16484;

    TKXBackupFile();

    QString BackupTitle;
    TCompressionLevel CompressionLevel = clFastest;
    TRestoreMode RestoreMode = rmAll;
    // Volume size in bytes; 0 writes one file.
    qint64 MaxSize = 0;
    // Puts the list of backed-up files with their dates and sizes first ("FILE:LIST").
    bool SaveFileID = false;
    // Threads that compress chunks; the file comes out the same for any count.
    int Threads;
    // Every packed chunk is unpacked again and compared with the bytes it was made from as it is
    // written, so that the backup needs no second reading to be known sound.
    bool VerifyChunks = false;
    // Files whose bytes are read from a device of the caller's (open for reading, and read from its
    // start), keyed by their lower-case full path: a live database is read as one moment of it.
    QHash<QString, QIODevice *> ReadFrom;
    // Lower-case full paths that are never backed up.
    QSet<QString> LeaveOut;

    // Asked when the next volume of a restore is missing; false stops the run. Unset: a question.
    std::function<bool(int disk)> OnNeedDisk;
    // May change the target path of a restored file; false skips the file.
    std::function<bool(QString &target, const QDateTime &stored)> OnRestoreFile;
    // Unset: the error is shown with ShowError.
    std::function<void(int code, const QString &text)> OnError;

    // wholeDirectory: every file directly in the folder source; else source is one file name or a
    // wildcard pattern. True when the whole list was written; a failed or stopped run leaves no file.
    bool Backup(const QString &source, const QString &destination, bool wholeDirectory, TProgress &progress);
    // Writes each stored file as targetDirectory + its plain file name. False at once when the file
    // does not exist; false after any error or a stop.
    bool Restore(const QString &fileName, const QString &targetDirectory, TProgress &progress);

    int LastError() const { return m_error; }
    // After a restore: the backup carried its check and every stored byte matched it.
    bool Checked() const { return m_checked; }
    // After a restore of a backup without the check: the stored files (by plain name) with chunks
    // nothing checked, and how many: chunks stored as they are, and packed chunks of files not
    // written (a packed chunk that is unpacked carries zlib's own check).
    QMap<QString, int> UncheckedChunks() const { return m_uncheckedChunks; }

private:
    friend class TBackupWriter;
    friend class TBackupReader;
    bool fail(int code, const QString &text = {});

    int m_error = NoError;
    bool m_checked = false;
    QMap<QString, int> m_uncheckedChunks;
};

// The packed date and time of a file system without time zones: date in the high 16 bits
// (years from 1980, month, day), time in the low 16 (hours, minutes, seconds / 2). Local time.
quint32 DosDateTime(const QDateTime &time);
QDateTime FromDosDateTime(quint32 packed);
// The name of volume n (1..999) as written here: the backup file's whole name, "." and three digits,
// so that no other backup shares it.
QString BackupVolumeName(const QString &backupFile, int volume);
// The name an older writer gave volume n: the extension of the file name, from its last ".",
// replaced. A restore looks for it when the first name is missing.
QString VolumeFileName(const QString &backupFile, int volume);
