#include "maintenance/DeleteDataLogic.h"

#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/OperationLogUnit.h"
#include "data/SessionUnit.h"
#include "maintenance/KXPackTableUnit.h"

#include <QDir>

namespace DeleteData {

namespace {

// An attachment table: its key and title columns (the content tables, whose rows have no file,
// have no title), and the owner column and table its rows hang on.
struct TAttachmentTable {
    const char *table;
    const char *key;
    const char *title;
    const char *owner;
    const char *ownerTable;
};

// Archive attachments first: their owners are archives; item attachments are orphaned only
// after the items of deleted archives are gone.
constexpr TAttachmentTable kAttachments[] = {
    {"KX_MARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID", "FILE_TITLE_NAME", "ARCHIVE_RECORD_ID",
     "KX_ARCHIVE_MASTER_TABLE"},
    {"KX_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID", "PICTURE_TITLE_NAME", "ARCHIVE_RECORD_ID",
     "KX_ARCHIVE_MASTER_TABLE"},
    {"KX_DARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID", "FILE_TITLE_NAME", "DETAIL_RECORD_ID",
     "KX_ARCHIVE_DETAIL_TABLE"},
    {"KX_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID", "PICTURE_TITLE_NAME", "DETAIL_RECORD_ID",
     "KX_ARCHIVE_DETAIL_TABLE"},
};

// Content rows nobody writes any more; they are kept only while their attachment row exists.
constexpr TAttachmentTable kContents[] = {
    {"KX_DARCHIVE_DETAIL_FILE_TABLE", "FILE_RECORD_ID", nullptr, "FILE_RECORD_ID", "KX_DARCHIVE_MASTER_FILE_TABLE"},
    {"KX_DARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE_RECORD_ID", nullptr, "PICTURE_RECORD_ID",
     "KX_DARCHIVE_MASTER_PICTURE_TABLE"},
};

QString Latin(const char *text) { return QString::fromLatin1(text); }

// " WHERE NOT(owner IN( SELECT owner FROM ownerTable))"
QString OrphanWhere(const TAttachmentTable &t)
{
    return QStringLiteral(" WHERE NOT(") + Latin(t.owner) + QStringLiteral(" IN( SELECT ") + Latin(t.owner)
           + QStringLiteral(" FROM ") + Latin(t.ownerTable) + QStringLiteral("))");
}

const QString kNoArchive =
    QStringLiteral(" WHERE NOT(ARCHIVE_RECORD_ID IN( SELECT ARCHIVE_RECORD_ID FROM  KX_ARCHIVE_MASTER_TABLE))");

// The statements of one run, in order, inside its transaction; the attachment files the deleted
// rows had are collected before their rows go and removed once the run is committed.
class TDeletionRun {
public:
    TDeletionRun(TProgress &progress, const QString &what) : m_progress(progress), m_what(what) {}

    bool exec(const QString &sql)
    {
        m_progress.SetPosition(++m_step);
        return m_transaction.active() && ExecSQL(kDatabaseName, sql);
    }

    // The files of the table's orphans, then the orphans themselves.
    bool orphans(const TAttachmentTable &t)
    {
        const QString where = OrphanWhere(t);
        if (t.title && !collect(t, where))
            return false;
        return exec(QStringLiteral("DELETE FROM ") + Latin(t.table) + where);
    }

    bool orphansOfEveryKind()
    {
        // Items before the attachments of items, so that the deleted archives' items count.
        if (!exec(QStringLiteral("DELETE FROM KX_ARCHIVE_DETAIL_TABLE") + kNoArchive)
            || !exec(QStringLiteral("DELETE FROM KX_ARCHIVE_LEND_TABLE") + kNoArchive))
            return false;
        for (const TAttachmentTable &t : kAttachments)
            if (!orphans(t))
                return false;
        for (const TAttachmentTable &t : kContents)
            if (!orphans(t))
                return false;
        return true;
    }

    // Files that go once the run is committed, whatever rows they had.
    void note(const QStringList &keys) { m_files << keys; }

    bool commit()
    {
        // Noted in the transaction: a removal this run does not finish is finished at the next start.
        if (!AttachmentFiles::NoteRemovals(m_files) || !OperationLog::Note(QStringLiteral("过时数据删除"), m_what)
            || !m_transaction.commit())
            return false;
        AttachmentFiles::FinishRemovals();
        return true;
    }

private:
    bool collect(const TAttachmentTable &t, const QString &where)
    {
        try {
            // Untitled rows too: a new row is stored before its file is, untitled until then.
            auto q = OpenSQL(kDatabaseName,
                             QStringLiteral("SELECT ") + Latin(t.key) + QStringLiteral(" FROM ") + Latin(t.table) + where);
            while (q->next())
                m_files << q->value(0).toString();
        } catch (const EDBEngineError &) {
            return false;
        }
        return true;
    }

    TProgress &m_progress;
    QString m_what;
    // Deleting outdated data needs the database alone.
    Engine::TExclusiveUse m_transaction;
    QStringList m_files;
    int m_step = 0;
};

// After a committed deletion the space is given back; a pack the engine refuses (the database
// in use elsewhere) takes nothing from the deletion, which stays done.
void Pack(TProgress &progress)
{
    TKXPackTable().PackAll(progress);
}

// Steps of a run, for the progress window: the master statement, two of items and lendings,
// four attachment and two content tables.
constexpr int kArchiveSteps = 1 + 2 + 4 + 2;

} // namespace

QString AloneRefusal()
{
    const QStringList others = Engine::OtherUsers();
    return others.isEmpty() ? QString() : Engine::OthersConnectedMessage(others);
}

QString YearRefusal(const QString &text)
{
    const QString year = text.trimmed();
    if (year.isEmpty())
        return QStringLiteral("必须输入删除数据的年份");
    bool number = false;
    year.toInt(&number);
    if (year.size() != 4 || !number || !year.front().isDigit())
        return QStringLiteral("错误的年份,正确的年份如2000年是:\"2000\"");
    return {};
}

bool DeleteReturnedLendings(int year, TProgress &progress)
{
    progress.SetMaximum(1);
    TDeletionRun run(progress, QStringLiteral("删除") + QString::number(year) + QStringLiteral("年已归还的借阅记录"));
    if (!run.exec(QStringLiteral("DELETE  FROM KX_ARCHIVE_LEND_TABLE WHERE (NOT(RETURN_DATE IS NULL)) AND   "
                                 "EXTRACT(YEAR FROM LEND_DATE) =")
                  + QString::number(year))
        || !run.commit())
        return false;
    Pack(progress);
    return true;
}

bool DeleteArchivesWhere(const QString &condition, TProgress &progress)
{
    progress.SetMaximum(kArchiveSteps);
    TDeletionRun run(progress, QStringLiteral("删除档案,条件: ") + condition);
    return run.exec(QStringLiteral("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ") + condition)
           && run.orphansOfEveryKind() && run.commit();
}

bool DeleteEverything(TProgress &progress)
{
    progress.SetMaximum(7 + 2);
    TDeletionRun run(progress, QStringLiteral("删除全部档案资料"));
    for (const char *table : {"KX_ARCHIVE_DETAIL_TABLE", "KX_ARCHIVE_MASTER_TABLE", "KX_MARCHIVE_MASTER_FILE_TABLE",
                              "KX_DARCHIVE_MASTER_FILE_TABLE", "KX_MARCHIVE_MASTER_PICTURE_TABLE",
                              "KX_DARCHIVE_MASTER_PICTURE_TABLE", "KX_ARCHIVE_LEND_TABLE"})
        if (!run.exec(QStringLiteral("DELETE FROM ") + Latin(table)))
            return false;
    for (const TAttachmentTable &t : kContents)
        if (!run.orphans(t))
            return false;
    // Every file of the folder goes, noted with the emptied tables: a run that ends before the
    // folder is gone leaves a note that the next start finishes.
    QDir folder(QDir(AppPath).filePath(AttachmentFiles::kFolder));
    run.note(folder.entryList(QDir::Files | QDir::Hidden | QDir::System));
    if (!run.commit())
        return false;
    folder.removeRecursively();
    Pack(progress);
    return true;
}

} // namespace DeleteData
