/*
 * Walks the four attachment tables (archive and item owners, files and pictures) and reads each
 * stored file's SHA-256. Where no hash is kept, it records the one it reads; where one is kept, it
 * compares the two. ReadRows collects the rows with their archive number and kept hash. Walk
 * chooses which files to read, HashAll reads them across threads, and Walk then records new
 * hashes, counts checks and lists mismatches in a TReport. Lines and Summary turn the report into
 * text, and OpenWarning checks one file before it is opened.
 */
#include "records/FixityLogic.h"

#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "records/AttachmentLogic.h"

#include <QFileInfo>
#include <QThread>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <thread>
#include <vector>

namespace Fixity {

namespace {

// One attachment row: its key, its title, its archive's number and its kept hash, each empty when
// the column is NULL.
struct TStoredFile {
    QString key;
    QString title;
    QString archiveId;
    QString hash;
};

// The rows of one attachment table with their archive's number and their kept hash.
QString RowsSql(const TAttachmentKind &kind)
{
    // Item attachments reach their archive's number through the detail table, while archive
    // attachments join the master table directly. The LEFT JOINs keep rows whose owner or hash row
    // is missing and leave those columns NULL.
    const QString owner = kind.Owner == TAttachmentOwner::Archive
                              ? QStringLiteral(" LEFT JOIN KX_ARCHIVE_MASTER_TABLE M ON M.ARCHIVE_RECORD_ID = F.ARCHIVE_RECORD_ID")
                              : QStringLiteral(" LEFT JOIN KX_ARCHIVE_DETAIL_TABLE D ON D.DETAIL_RECORD_ID = F.DETAIL_RECORD_ID"
                                               " LEFT JOIN KX_ARCHIVE_MASTER_TABLE M ON M.ARCHIVE_RECORD_ID = D.ARCHIVE_RECORD_ID");
    // Ordering by archive number keeps the problems of one archive together in the report.
    return QStringLiteral("SELECT F.") + kind.KeyColumn() + QStringLiteral(", F.") + kind.TitleColumn()
           + QStringLiteral(", M.ARCHIVE_ID, H.CONTENT_HASH FROM ") + kind.Table() + QStringLiteral(" F") + owner
           + QStringLiteral(" LEFT JOIN ") + AttachmentFiles::kHashTable + QStringLiteral(" H ON H.RECORD_ID = F.")
           + kind.KeyColumn() + QStringLiteral(" ORDER BY M.ARCHIVE_ID, F.") + kind.KeyColumn();
}

bool ReadRows(QList<TStoredFile> *rows)
{
    QSqlQuery q(Engine::Database());
    q.setForwardOnly(true);
    // The four owner and type combinations run one after another on the same forward-only query.
    // The first failing statement fails the whole read, after the rows of earlier tables have
    // already been appended.
    for (const TAttachmentOwner owner : {TAttachmentOwner::Archive, TAttachmentOwner::Item}) {
        for (const TAttachmentType type : {TAttachmentType::File, TAttachmentType::Picture}) {
            if (!q.exec(Engine::TranslateSql(RowsSql({owner, type}))))
                return false;
            auto text = [&q](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
            while (q.next())
                *rows << TStoredFile{text(0), text(1), text(2), text(3)};
        }
    }
    return true;
}

// The hashes of paths, read by as many threads as the machine has cores (this one among them,
// reporting the progress); stopped: the rest are left empty.
std::vector<QString> HashAll(const QStringList &paths, TProgress &progress, bool *stopped)
{
    // Each index is written by exactly one thread, so the vector needs no lock; entries that are
    // never read stay empty.
    std::vector<QString> hashes(size_t(paths.size()));
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    std::atomic<bool> stop{false};
    // take hands out the next unread index atomically. Once stop is set, no thread starts another
    // file, but files already being read still finish.
    auto take = [&](qsizetype *i) {
        *i = next++;
        return !stop && *i < paths.size();
    };
    auto work = [&] {
        for (qsizetype i = 0; take(&i);) {
            hashes[size_t(i)] = AttachmentFiles::ContentHash(paths.at(i));
            ++done;
        }
    };
    std::vector<std::thread> helpers;
    // There is one helper fewer than the core count, because this thread reads too. With 8 cores
    // and 3 paths, 2 helpers start; with 8 cores and 100 paths, 7 start.
    for (int t = 1; t < std::min<qsizetype>(QThread::idealThreadCount(), paths.size()); ++t)
        helpers.emplace_back(work);
    progress.SetMaximum(paths.size());
    // Progress and the stop button are handled only on this thread. The position is the count
    // finished by all threads, so it can jump by more than one.
    for (qsizetype i = 0; take(&i);) {
        hashes[size_t(i)] = AttachmentFiles::ContentHash(paths.at(i));
        ++done;
        progress.SetPosition(done);
        if (progress.StopPressed())
            stop = true;
    }
    for (std::thread &helper : helpers)
        helper.join();
    *stopped = stop;
    return hashes;
}

TReport Walk(TProgress &progress, bool compare)
{
    TReport report;
    QList<TStoredFile> rows;
    if (!ReadRows(&rows)) {
        report.failed = true;
        return report;
    }
    // What to read: files without a hash (to keep theirs), and those with one (to compare).
    QList<const TStoredFile *> read;
    QStringList paths;
    for (const TStoredFile &row : std::as_const(rows)) {
        const QString path = AttachmentFiles::FileOf(row.key);
        // A file counts as present only when a path is known and it exists as a regular file.
        const bool present = !path.isEmpty() && QFileInfo(path).isFile();
        if (row.hash.isEmpty() && !present)
            continue; // a row whose file was never stored has nothing to keep
        // With compare off (HashUnrecorded), rows that already have a hash are left out.
        if (!row.hash.isEmpty() && !compare)
            continue;
        read << &row;
        paths << (present ? path : QString()); // a missing file reads as no hash
    }
    // Nothing to read reports no progress: a window on demand stays away.
    if (read.isEmpty())
        return report;
    const std::vector<QString> found = HashAll(paths, progress, &report.stopped);
    for (qsizetype i = 0; i < read.size(); ++i) {
        const TStoredFile &row = *read.at(i);
        const QString &hash = found.at(size_t(i));
        // After a stop, an empty hash for a file that was present means it was never read, so the
        // row is skipped rather than reported as missing. A row whose file was missing from the
        // start is still counted.
        if (hash.isEmpty() && report.stopped && !paths.at(i).isEmpty())
            continue;
        if (row.hash.isEmpty()) {
            // A row without a kept hash only gets here when its file is present, so an empty hash
            // means the file could not be read. That, like a failed RecordHash, ends the walk as
            // failed with the counts so far.
            if (hash.isEmpty() || !AttachmentFiles::RecordHash(row.key, hash)) {
                report.failed = true;
                return report;
            }
            ++report.hashed;
            continue;
        }
        ++report.checked;
        // An empty found hash (file missing) never equals a kept one, so missing files land among
        // the problems too, and Lines shows them as not existing.
        if (hash != row.hash)
            report.problems << TProblem{row.archiveId, row.title, row.hash, hash};
    }
    return report;
}

} // namespace

QStringList TReport::Lines() const
{
    QStringList lines;
    for (const TProblem &p : problems) {
        const QString head = QStringLiteral("档案编号:") + p.archiveId + QStringLiteral("  文件:") + p.title;
        if (p.found.isEmpty())
            lines << head + QStringLiteral("  文件不存在  登记的SHA-256:") + p.stored;
        else
            lines << head + QStringLiteral("  内容已改变  登记的SHA-256:") + p.stored + QStringLiteral("  现在的SHA-256:") + p.found;
    }
    return lines;
}

QString TReport::Summary() const
{
    // A failure overrides everything else. A stopped run reports its counts but does not say
    // whether all matched.
    if (failed)
        return QStringLiteral("文件检查过程发生错误");
    QString text = QStringLiteral("共检查 ") + QString::number(checked) + QStringLiteral(" 个文件");
    if (hashed > 0)
        text += QStringLiteral(",另有 ") + QString::number(hashed) + QStringLiteral(" 个以前保存的文件登记了SHA-256");
    if (stopped)
        return text + QStringLiteral(",检查没有做完");
    return text + (problems.isEmpty() ? QStringLiteral(",全部完好")
                                      : QStringLiteral(",") + QString::number(problems.size())
                                            + QStringLiteral(" 个文件缺失或内容已改变"));
}

TReport Check(TProgress &progress) { return Walk(progress, true); }

TReport HashUnrecorded(TProgress &progress) { return Walk(progress, false); }

QString OpenWarning(const QString &key, const QString &title)
{
    // A file without a kept hash opens with no question asked; otherwise the whole file is read on
    // the calling thread before it opens.
    const QString kept = AttachmentFiles::RecordedHash(key);
    if (kept.isEmpty() || AttachmentFiles::ContentHash(AttachmentFiles::FileOf(key)) == kept)
        return {};
    return QStringLiteral("文件\"") + title + QStringLiteral("\"的内容与保存时不一致(已被修改或损坏),是否仍然打开?");
}

} // namespace Fixity
