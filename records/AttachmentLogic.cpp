/*
 * Maps an attachment kind (picture or file, owned by an archive or by an item) to its table,
 * columns and key prefix, and builds the list statement, grid columns and query rules from them.
 * Store, StoredFile, Export and BrowseCopy move content between the attachment folder under
 * AppPath and other paths. Each returns a TResult whose message the command layer shows. Stored
 * content is found through AttachmentFiles::FileOf from the row key alone; the title only names
 * copies and appears in messages.
 */
#include "records/AttachmentLogic.h"

#include "data/AttachmentFilesUnit.h"
#include "data/DocumentTextUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// ---- TAttachmentKind ----

QString TAttachmentKind::Table() const
{
    // Item owners use the DARCHIVE tables and archive owners the MARCHIVE tables, one for pictures
    // and one for files.
    const bool item = Owner == TAttachmentOwner::Item;
    if (IsPicture())
        return item ? QStringLiteral("KX_DARCHIVE_MASTER_PICTURE_TABLE") : QStringLiteral("KX_MARCHIVE_MASTER_PICTURE_TABLE");
    return item ? QStringLiteral("KX_DARCHIVE_MASTER_FILE_TABLE") : QStringLiteral("KX_MARCHIVE_MASTER_FILE_TABLE");
}

QString TAttachmentKind::KeyColumn() const
{
    return IsPicture() ? QStringLiteral("PICTURE_RECORD_ID") : QStringLiteral("FILE_RECORD_ID");
}

QString TAttachmentKind::TitleColumn() const
{
    return IsPicture() ? QStringLiteral("PICTURE_TITLE_NAME") : QStringLiteral("FILE_TITLE_NAME");
}

QString TAttachmentKind::OrderColumn() const
{
    return IsPicture() ? QStringLiteral("PICTURE_ORDER") : QStringLiteral("FILE_ORDER");
}

QString TAttachmentKind::OwnerColumn() const
{
    return Owner == TAttachmentOwner::Item ? QStringLiteral("DETAIL_RECORD_ID") : QStringLiteral("ARCHIVE_RECORD_ID");
}

QString TAttachmentKind::KeyPrefix() const
{
    const bool item = Owner == TAttachmentOwner::Item;
    // Archive files get "A", archive pictures "B", item files "C" and item pictures "D".
    // SetUpQuery passes the prefix to RecordKey for new keys.
    return IsPicture() ? (item ? QStringLiteral("D") : QStringLiteral("B")) : (item ? QStringLiteral("C") : QStringLiteral("A"));
}

namespace Attachment {

namespace {

QString Noun(const TAttachmentKind &kind) { return kind.IsPicture() ? QStringLiteral("图片文件") : QStringLiteral("电子文档"); }

QString OwnerCondition(const TAttachmentKind &kind, const QString &ownerKey)
{
    // The owner key is quoted, so it is compared as a string.
    return kind.OwnerColumn() + QStringLiteral(" = ") + Engine::QuotedStr(ownerKey);
}

QString Quoted(const QString &title) { return u'"' + title + u'"'; }

TFieldsData Column(const QString &field, const QString &label, int width, const QString &type = QStringLiteral("C"))
{
    TFieldsData f = QuerySetup::Field(field, label, type);
    f.DisplayWidth = width;
    return f;
}

TFieldsData Hidden(const QString &field)
{
    TFieldsData f = QuerySetup::Field(field, QString());
    f.Visible = false;
    return f;
}

} // namespace

QString ListSql(const TAttachmentKind &kind, const QString &ownerKey)
{
    return QStringLiteral("SELECT * FROM ") + kind.Table() + QStringLiteral(" WHERE ") + OwnerCondition(kind, ownerKey)
           + QStringLiteral("  ORDER BY ") + kind.OrderColumn();
}

TFieldsDataArray FieldList(const TAttachmentKind &kind)
{
    const TFieldsData order = Column(kind.OrderColumn(), QStringLiteral("序号"), 6, QStringLiteral("N"));
    const TFieldsData note = Column(QStringLiteral("NOTE"), QStringLiteral("备注"), 40);
    TFieldsDataArray fields;
    // Pictures put the order column first and archive files put it last. Item files keep it only
    // as a hidden column, added further down.
    if (kind.IsPicture())
        fields << order << Column(kind.TitleColumn(), QStringLiteral("图片名称"), 40) << note;
    else if (kind.Owner == TAttachmentOwner::Archive)
        fields << Column(kind.TitleColumn(), QStringLiteral("文件名称"), 40) << note << order;
    else
        fields << Column(kind.TitleColumn(), QStringLiteral("文件名称"), 40) << note;
    fields << QuerySetup::StampFields() << Hidden(kind.KeyColumn()) << Hidden(kind.OwnerColumn());
    if (!kind.IsPicture() && kind.Owner == TAttachmentOwner::Item)
        fields << Hidden(kind.OrderColumn());
    return fields;
}

void SetUpQuery(TKXQuery &query, const TAttachmentKind &kind, const QString &ownerKey)
{
    QuerySetup::WritesTable(query, kind.Table(), {kind.KeyColumn()});
    query.SetFieldsData(FieldList(kind));
    // The duplicate-key check also runs within a batch (CheckInBatch).
    TCheckData key = QuerySetup::Duplicate(kind.Table(), kind.KeyColumn(), QStringLiteral("纪录编号重复"));
    key.CheckInBatch = true;
    query.SetCheckData({key});
    // New rows get a prefixed key, an order counter of type "C" given 0, the owner column fixed to
    // ownerKey, and then the creation stamps.
    query.SetInsertData(TInsertDataArray{QuerySetup::RecordKey(kind.KeyColumn(), kind.KeyPrefix()),
                                         QuerySetup::Counter(kind.OrderColumn(), QStringLiteral("序号"),
                                                             QStringLiteral("C"), 0),
                                         QuerySetup::Fixed(kind.OwnerColumn(), kind.OwnerColumn(), ownerKey)}
                        + QuerySetup::CreateStamps());
    query.SetEditData(QuerySetup::EditStamps());
    // SetOwner can also be called on its own when the owner changes: it narrows the order counter
    // to the owner's rows and resets the fixed owner value.
    SetOwner(query, kind, ownerKey);
}

void SetOwner(TKXQuery &query, const TAttachmentKind &kind, const QString &ownerKey)
{
    QuerySetup::SetRuleCondition(query, kind.OrderColumn(), OwnerCondition(kind, ownerKey));
    QuerySetup::SetRuleValue(query, kind.OwnerColumn(), ownerKey);
}

QString TitleOf(const QString &path)
{
    // The cut is at the last separator of either kind, or -1 when there is none, so the whole
    // string is kept. Example: "C:\a/b\c.doc" gives "c.doc", "dir/" gives "", and ".." gives "".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(cut + 1).trimmed();
    return name == u"." || name == u".." ? QString() : name;
}

bool IsPictureName(const QString &title)
{
    // Only BMP, JPG and JPEG count, in any case: "a.Jpeg" counts and "a.png" does not.
    const QString suffix = QFileInfo(title).suffix().toUpper();
    return suffix == u"BMP" || suffix == u"JPG" || suffix == u"JPEG";
}

QString ReplaceQuestion(const TAttachmentKind &kind, const QString &title)
{
    return QStringLiteral("以前保存的") + Noun(kind) + Quoted(title) + QStringLiteral("将被新选的") + Noun(kind)
           + QStringLiteral("替换，是否继续");
}

QString NothingChosen(const TAttachmentKind &kind) { return QStringLiteral("必须选择要保存的") + Noun(kind); }

QString NotFound(const TAttachmentKind &kind, const QString &title) { return Quoted(title) + Noun(kind) + QStringLiteral("不存在"); }

TResult Store(const TAttachmentKind &kind, const QString &source, const QString &key, TProgress &progress)
{
    const QString folder = QDir(AppPath).filePath(AttachmentFiles::kFolder);
    // mkpath also succeeds when the folder already exists. Failing to create it is reported as
    // information, not as a failure.
    if (!QDir().mkpath(folder))
        return TResult::Info(QStringLiteral("文件夹 ") + QDir::toNativeSeparators(folder) + QStringLiteral(" 建立过程发生错误"));
    // Queued first: whatever becomes of the copy, the text is read from what is stored then.
    if (!DocumentText::Queue(Engine::Database(), key) || !CopyFileWhole(source, AttachmentFiles::FileOf(key), progress))
        return TResult::Failed(Noun(kind) + QStringLiteral("保存过程发生错误"));
    // What was filed, for the fixity check: the stored copy read back.
    const QString hash = AttachmentFiles::ContentHash(AttachmentFiles::FileOf(key));
    // An unreadable stored copy (empty hash) or a hash that cannot be recorded fails the store,
    // after the file was already copied.
    if (hash.isEmpty() || !AttachmentFiles::RecordHash(key, hash))
        return TResult::Failed(Noun(kind) + QStringLiteral("保存过程发生错误"));
    return TResult::Done();
}

TResult StoredFile(const TAttachmentKind &kind, const QString &key, const QString &title, QString *path)
{
    *path = AttachmentFiles::FileOf(key);
    // A missing key path or a missing file clears path and reports "…不存在" as information.
    if (path->isEmpty() || !QFileInfo(*path).isFile()) {
        path->clear();
        return TResult::Info(NotFound(kind, title));
    }
    return TResult::Done();
}

TResult Export(const TAttachmentKind &kind, const QString &key, const QString &title, const QString &target,
               TProgress &progress, const QString &copyError)
{
    QString stored;
    if (TResult found = StoredFile(kind, key, title, &stored); !found.Ok)
        return found;
    if (!CopyFileWhole(stored, target, progress))
        return TResult::Info(copyError);
    TResult done;
    // The success message names the target with native separators.
    done.Message = Noun(kind) + QStringLiteral("成功导出到：") + QDir::toNativeSeparators(target);
    return done;
}

TResult BrowseCopy(const TAttachmentKind &kind, const QString &key, const QString &title, QString *path,
                   TProgress &progress)
{
    QString stored;
    if (TResult found = StoredFile(kind, key, title, &stored); !found.Ok)
        return found;
    const QString copyError = Noun(kind) + QStringLiteral("复制错误");
    const QString folder = PrivateTempFolder();
    // A title that is no file name still opens, under the row's key.
    const QString name = TitleOf(title).isEmpty() ? TitleOf(key) : TitleOf(title);
    // With no temporary folder, or neither title nor key giving a name, nothing is copied.
    // Example: the title "dir/" falls back to the key's name.
    if (folder.isEmpty() || name.isEmpty())
        return TResult::Info(copyError);
    *path = QDir(folder).filePath(name);
    // On a failed copy path is cleared, so the caller has no path to open.
    if (!CopyFileWhole(stored, *path, progress)) {
        path->clear();
        return TResult::Info(copyError);
    }
    return TResult::Done();
}

} // namespace Attachment
