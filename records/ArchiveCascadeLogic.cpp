/*
 * Deletes archives, their items and attachments, or moves archives to another type, each call
 * inside one Engine::TTransaction. Remover runs the DELETE statements for attachment rows, items
 * and lend rows, collecting each attachment key before its row goes. noteFiles hands those keys to
 * AttachmentFiles inside the transaction, and FinishRemovals runs only after a successful commit.
 * Every delete path keeps the same order: dependants, noting the files, the own rows, commit, then
 * removing the files. The first failing step returns before the commit, with a message.
 */
#include "records/ArchiveCascadeLogic.h"

#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "records/AttachmentLogic.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

namespace ArchiveCascade {

namespace {

// The four attachment kinds, each with its own table and key column, used by Remover::rows.
constexpr TAttachmentKind kArchiveFiles{TAttachmentOwner::Archive, TAttachmentType::File};
constexpr TAttachmentKind kArchivePictures{TAttachmentOwner::Archive, TAttachmentType::Picture};
constexpr TAttachmentKind kItemFiles{TAttachmentOwner::Item, TAttachmentType::File};
constexpr TAttachmentKind kItemPictures{TAttachmentOwner::Item, TAttachmentType::Picture};
const QString kMasterTable = QStringLiteral("KX_ARCHIVE_MASTER_TABLE");
const QString kSaveError = QStringLiteral("数据保存过程发生错误");
const QString kDeleteError = QStringLiteral("数据删除过程发生错误");

// Deletes the dependants of archives and remembers the attachment files to remove afterwards.
class Remover {
public:
    // Holds the message of the first failing step, which callers show.
    QString message;

    bool dependantsOf(const QString &archiveKey)
    {
        // One condition shared by the archive's attachment, item and lend statements.
        const QString archive = QStringLiteral("ARCHIVE_RECORD_ID = ") + Engine::QuotedStr(archiveKey);
        // Selects the archive's items through a subquery, so it has to run before those items are
        // deleted.
        const QString items =
            QStringLiteral("DETAIL_RECORD_ID IN (SELECT DETAIL_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE WHERE ")
            + archive + u')';
        // Attachments of the archive, then those of its items while the items still exist.
        return rows(kArchiveFiles, archive, QStringLiteral("该档案的电子文档记录删除过程发生错误"))
               && rows(kArchivePictures, archive, QStringLiteral("该档案的图片资料删除过程发生错误"))
               && rows(kItemFiles, items, archiveItemFailure(QStringLiteral("的电子文档记录")))
               && rows(kItemPictures, items, archiveItemFailure(QStringLiteral("的图片资料")))
               && exec(QStringLiteral("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE ") + archive,
                       QStringLiteral("该档案的") + DetailName + QStringLiteral("删除过程发生错误"))
               && exec(QStringLiteral("DELETE FROM KX_ARCHIVE_LEND_TABLE WHERE ") + archive,
                       QStringLiteral("该档案借阅记录删除过程发生错误"));
    }

    // Attachments of items that no longer exist, whoever deleted the items.
    bool orphans()
    {
        // Matches item attachments whose DETAIL_RECORD_ID no longer exists in the item table.
        const QString gone =
            QStringLiteral("NOT(DETAIL_RECORD_ID IN( SELECT DETAIL_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE))");
        return rows(kItemFiles, gone, archiveItemFailure(QStringLiteral("的电子文档记录")))
               && rows(kItemPictures, gone, archiveItemFailure(QStringLiteral("的图片资料")));
    }

    // The files and pictures of one item.
    bool itemDependants(const QString &itemKey)
    {
        const QString item = QStringLiteral("DETAIL_RECORD_ID = ") + Engine::QuotedStr(itemKey);
        return rows(kItemFiles, item, QStringLiteral("该") + DetailName + QStringLiteral("的电子文档记录删除过程发生错误"))
               && rows(kItemPictures, item, QStringLiteral("该") + DetailName + QStringLiteral("的图片资料删除过程发生错误"));
    }

    // The stored file of one attachment row, removed after the commit. Its title says nothing:
    // a new row is stored untitled before its file, and a run can end in between.
    void forget(const QString &key) { m_files << key; }

    bool master(const QString &archiveKey)
    {
        return exec(QStringLiteral("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ")
                        + Engine::QuotedStr(archiveKey),
                    kDeleteError);
    }

    // Inside the transaction, so that a removal the run does not finish is finished at the next start.
    bool noteFiles()
    {
        // On failure, the generic delete message replaces any earlier one.
        if (AttachmentFiles::NoteRemovals(m_files))
            return true;
        message = kDeleteError;
        return false;
    }

    bool exec(const QString &sql, const QString &failure)
    {
        // Runs on kDatabaseName; a false result stores the caller's failure text.
        if (ExecSQL(kDatabaseName, sql))
            return true;
        message = failure;
        return false;
    }

private:
    static QString archiveItemFailure(const QString &what)
    {
        return QStringLiteral("该档案的") + DetailName + what + QStringLiteral("删除过程发生错误");
    }

    // The rows' files are remembered, then the rows go.
    bool rows(const TAttachmentKind &kind, const QString &condition, const QString &failure)
    {
        // The same condition drives both the SELECT and the DELETE, so the keys remembered are
        // those of the rows deleted.
        const QString where = QStringLiteral(" WHERE ") + condition;
        try {
            // A select error arrives as EDBEngineError and is reported with the same failure text
            // as a failed delete.
            auto q = OpenSQL(kDatabaseName,
                             QStringLiteral("SELECT ") + kind.KeyColumn() + QStringLiteral(" FROM ") + kind.Table() + where);
            while (q->next())
                forget(q->value(0).toString());
        } catch (const EDBEngineError &) {
            message = failure;
            return false;
        }
        return exec(QStringLiteral("DELETE FROM ") + kind.Table() + where, failure);
    }

    // Keys build up across every rows and forget call on this Remover.
    QStringList m_files;
};

} // namespace

// Returns the master keys that match the caller's condition, which is appended to the statement as
// given; an error from OpenSQL is not caught here.
QStringList ListKeys(const QString &whereCondition)
{
    QStringList keys;
    auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM ") + kMasterTable
                                        + QStringLiteral(" WHERE ") + whereCondition);
    while (q->next())
        keys << q->value(0).toString();
    return keys;
}

namespace {

// The current row of query after "请确认是否删除": what hangs on it (removed by dependants) and
// the row itself in one transaction, the row leaving the query's list; files after the commit.
bool DeleteCurrentWith(TKXQuery &query, const QString &keyField,
                       const std::function<bool(Remover &, const QString &)> &dependants)
{
    // There is nothing to delete on a closed or empty query, or while a row is being edited.
    if (!query.IsActive() || query.IsEditing() || query.IsEmpty())
        return false;
    if (!AskYesNo(QStringLiteral("请确认是否删除")))
        return false;
    const QString key = query.FieldText(keyField);
    Remover remover;
    Engine::TTransaction transaction;
    // A failure here happens before the row itself is touched, and the Remover's message is shown.
    if (!dependants(remover, key) || !remover.noteFiles()) {
        ShowInfo(remover.message);
        return false;
    }
    // The row itself goes through the query, so that it leaves the list.
    query.NoDeleteConfirm = true;
    // A failed DeleteRecord returns without a message from this function.
    if (!query.DeleteRecord())
        return false;
    // After a failed commit, Refresh makes the list show again what the database holds.
    if (!transaction.commit()) {
        ShowInfo(kDeleteError);
        query.Refresh();
        return false;
    }
    // Stored files are removed only once the commit has succeeded.
    AttachmentFiles::FinishRemovals();
    return true;
}

} // namespace

bool DeleteCurrent(TKXQuery &query)
{
    return DeleteCurrentWith(query, QStringLiteral("ARCHIVE_RECORD_ID"), [](Remover &remover, const QString &key) {
        // An archive takes its dependants, then any item attachments left without an item.
        return remover.dependantsOf(key) && remover.orphans();
    });
}

bool DeleteCurrentItem(TKXQuery &query)
{
    return DeleteCurrentWith(query, QStringLiteral("DETAIL_RECORD_ID"), [](Remover &remover, const QString &key) {
        // An item takes only its own files and pictures; the item row goes through the query.
        return remover.itemDependants(key);
    });
}

bool DeleteCurrentAttachment(TKXQuery &query, const TAttachmentKind &kind)
{
    return DeleteCurrentWith(query, kind.KeyColumn(), [](Remover &remover, const QString &key) {
        // Only the attachment's stored file is remembered; its row is deleted through the query.
        remover.forget(key);
        return true;
    });
}

bool DeleteItems(const QStringList &keys, TProgress &progress)
{
    Remover remover;
    Engine::TTransaction transaction;
    for (int i = 0; i < keys.size(); ++i) {
        // Each item's attachments first, then the item row; any failure shows kDeleteError, not
        // the Remover's message.
        if (!remover.itemDependants(keys[i])
            || !remover.exec(QStringLiteral("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = ")
                                 + Engine::QuotedStr(keys[i]),
                             kDeleteError)) {
            ShowInfo(kDeleteError);
            return false;
        }
        // The position counts the finished keys: after 3 keys it is 3.
        progress.SetPosition(i + 1);
    }
    // The files are noted once, after every item has been deleted.
    if (!remover.noteFiles()) {
        ShowInfo(kDeleteError);
        return false;
    }
    if (!transaction.commit()) {
        ShowInfo(kDeleteError);
        return false;
    }
    AttachmentFiles::FinishRemovals();
    return true;
}

bool DeleteArchives(const QStringList &keys, TProgress &progress)
{
    Remover remover;
    Engine::TTransaction transaction;
    for (int i = 0; i < keys.size(); ++i) {
        // Each archive goes with its dependants, then its master row; orphans are collected once,
        // after the loop.
        if (!remover.dependantsOf(keys[i]) || !remover.master(keys[i])) {
            ShowInfo(remover.message);
            return false;
        }
        progress.SetPosition(i + 1);
    }
    if (!remover.orphans() || !remover.noteFiles()) {
        ShowInfo(remover.message);
        return false;
    }
    if (!transaction.commit()) {
        ShowInfo(kDeleteError);
        return false;
    }
    AttachmentFiles::FinishRemovals();
    return true;
}

bool MoveArchives(const QStringList &keys, const QString &typeCode, TProgress &progress)
{
    Engine::TTransaction transaction;
    QSqlQuery update(QSqlDatabase::database(kDatabaseName));
    // The statement is prepared once and bound per key, so 3 keys give three executions with
    // progress positions 1, 2 and 3.
    if (!update.prepare(QStringLiteral("UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_TYPE_ID = ? "
                                       "WHERE ARCHIVE_RECORD_ID = ?"))) {
        ShowInfo(kSaveError);
        return false;
    }
    for (int i = 0; i < keys.size(); ++i) {
        update.bindValue(0, typeCode);
        update.bindValue(1, keys[i]);
        if (!update.exec()) {
            ShowInfo(kSaveError);
            return false;
        }
        progress.SetPosition(i + 1);
    }
    if (!transaction.commit()) {
        ShowInfo(kSaveError);
        return false;
    }
    return true;
}

bool MoveCurrent(TKXQuery &query, const QString &typeCode, const QString &typeName)
{
    // BatchMode is on for this one edit only.
    query.BatchMode = true;
    // The chain stops at the first failure; ARCHIVE_TYPE_NAME is set only when the query has that
    // field.
    const bool moved = query.EditRecord() && query.SetFieldText(QStringLiteral("ARCHIVE_TYPE_ID"), typeCode)
                       && (!query.HasField(QStringLiteral("ARCHIVE_TYPE_NAME"))
                           || query.SetFieldText(QStringLiteral("ARCHIVE_TYPE_NAME"), typeName))
                       && query.SaveRecord();
    // Any failure cancels the edit, so the row is not left open.
    if (!moved)
        query.CancelRecord();
    // A save keeps the flag; the user's next edit must be checked again.
    query.BatchMode = false;
    return moved;
}

} // namespace ArchiveCascade
