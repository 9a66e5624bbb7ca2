#include "records/ArchiveCascadeLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace ArchiveCascade {

namespace {

const QString kMasterTable = QStringLiteral("KX_ARCHIVE_MASTER_TABLE");
const QString kSaveError = QStringLiteral("数据保存过程发生错误");
const QString kDeleteError = QStringLiteral("数据删除过程发生错误");

// One kind of attachment row: its table, key and title columns, and whose it is.
struct Attachments {
    const char *table;
    const char *key;
    const char *title;
    QString failure;
};

// Deletes the dependants of archives and remembers the attachment files to remove afterwards.
class Remover {
public:
    QString message;

    bool dependantsOf(const QString &archiveKey)
    {
        const QString archive = QStringLiteral("ARCHIVE_RECORD_ID = ") + Engine::QuotedStr(archiveKey);
        const QString items =
            QStringLiteral("DETAIL_RECORD_ID IN (SELECT DETAIL_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE WHERE ")
            + archive + u')';
        // Attachments of the archive, then those of its items while the items still exist.
        return rows(archiveFiles(), archive) && rows(archivePictures(), archive) && rows(itemFiles(), items)
               && rows(itemPictures(), items)
               && exec(QStringLiteral("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE ") + archive,
                       QStringLiteral("该档案的") + DetailName + QStringLiteral("删除过程发生错误"))
               && exec(QStringLiteral("DELETE FROM KX_ARCHIVE_LEND_TABLE WHERE ") + archive,
                       QStringLiteral("该档案借阅记录删除过程发生错误"));
    }

    // Attachments of items that no longer exist, whoever deleted the items.
    bool orphans()
    {
        const QString gone =
            QStringLiteral("NOT(DETAIL_RECORD_ID IN( SELECT DETAIL_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE))");
        return rows(itemFiles(), gone) && rows(itemPictures(), gone);
    }

    bool master(const QString &archiveKey)
    {
        return exec(QStringLiteral("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ")
                        + Engine::QuotedStr(archiveKey),
                    kDeleteError);
    }

    // After the commit; a file that is already gone is no matter.
    void removeFiles() const
    {
        for (const QString &key : m_files) {
            const QString path = AttachmentFile(key);
            if (!path.isEmpty())
                QFile::remove(path);
        }
    }

private:
    static Attachments archiveFiles()
    {
        return {"KX_MARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID", "FILE_TITLE_NAME",
                QStringLiteral("该档案的电子文档记录删除过程发生错误")};
    }
    static Attachments archivePictures()
    {
        return {"KX_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID", "PICTURE_TITLE_NAME",
                QStringLiteral("该档案的图片资料删除过程发生错误")};
    }
    static Attachments itemFiles()
    {
        return {"KX_DARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID", "FILE_TITLE_NAME",
                QStringLiteral("该档案的") + DetailName + QStringLiteral("的电子文档记录删除过程发生错误")};
    }
    static Attachments itemPictures()
    {
        return {"KX_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID", "PICTURE_TITLE_NAME",
                QStringLiteral("该档案的") + DetailName + QStringLiteral("的图片资料删除过程发生错误")};
    }

    // The rows' files are remembered (a row with an empty title has none), then the rows go.
    bool rows(const Attachments &a, const QString &condition)
    {
        const QString table = QLatin1StringView(a.table);
        const QString where = QStringLiteral(" WHERE ") + condition;
        try {
            auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT ") + QLatin1StringView(a.key) + u','
                                                + QLatin1StringView(a.title) + QStringLiteral(" FROM ") + table
                                                + where);
            while (q->next()) {
                if (!q->value(1).toString().trimmed().isEmpty())
                    m_files << q->value(0).toString();
            }
        } catch (const EDBEngineError &) {
            message = a.failure;
            return false;
        }
        return exec(QStringLiteral("DELETE FROM ") + table + where, a.failure);
    }

    bool exec(const QString &sql, const QString &failure)
    {
        if (ExecSQL(kDatabaseName, sql))
            return true;
        message = failure;
        return false;
    }

    QStringList m_files;
};

} // namespace

QString AttachmentFile(const QString &key)
{
    const QString name = key.trimmed();
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(u':'))
        return {};
    return QDir(AppPath).filePath(kAttachmentFolder + u'/' + name);
}

QStringList ListKeys(const QString &whereCondition)
{
    QStringList keys;
    auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM ") + kMasterTable
                                        + QStringLiteral(" WHERE ") + whereCondition);
    while (q->next())
        keys << q->value(0).toString();
    return keys;
}

bool DeleteCurrent(TKXQuery &query)
{
    if (!query.IsActive() || query.IsEditing() || query.IsEmpty())
        return false;
    if (!AskYesNo(QStringLiteral("请确认是否删除")))
        return false;
    const QString key = query.FieldText(QStringLiteral("ARCHIVE_RECORD_ID"));
    Remover remover;
    Engine::TTransaction transaction;
    if (!remover.dependantsOf(key) || !remover.orphans()) {
        ShowInfo(remover.message);
        return false;
    }
    // The row itself goes through the query, so that it leaves the list.
    query.NoDeleteConfirm = true;
    if (!query.DeleteRecord())
        return false;
    if (!transaction.commit()) {
        ShowInfo(kDeleteError);
        query.Refresh();
        return false;
    }
    remover.removeFiles();
    return true;
}

bool DeleteArchives(const QStringList &keys, TProgress &progress)
{
    Remover remover;
    Engine::TTransaction transaction;
    for (int i = 0; i < keys.size(); ++i) {
        if (!remover.dependantsOf(keys[i]) || !remover.master(keys[i])) {
            ShowInfo(remover.message);
            return false;
        }
        progress.SetPosition(i + 1);
    }
    if (!remover.orphans()) {
        ShowInfo(remover.message);
        return false;
    }
    if (!transaction.commit()) {
        ShowInfo(kDeleteError);
        return false;
    }
    remover.removeFiles();
    return true;
}

bool MoveArchives(const QStringList &keys, const QString &typeCode, TProgress &progress)
{
    Engine::TTransaction transaction;
    QSqlQuery update(QSqlDatabase::database(kDatabaseName));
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
    query.BatchMode = true;
    const bool moved = query.EditRecord() && query.SetFieldText(QStringLiteral("ARCHIVE_TYPE_ID"), typeCode)
                       && (!query.HasField(QStringLiteral("ARCHIVE_TYPE_NAME"))
                           || query.SetFieldText(QStringLiteral("ARCHIVE_TYPE_NAME"), typeName))
                       && query.SaveRecord();
    if (!moved)
        query.CancelRecord();
    // A save keeps the flag; the user's next edit must be checked again.
    query.BatchMode = false;
    return moved;
}

} // namespace ArchiveCascade
