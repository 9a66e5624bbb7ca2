/*
 * Keeps the register of report templates in SYS_PRINT_NAME_TABLE and moves each template's content
 * to and from its store: a folder of files named by PRINT_ID, or a content table of (PRINT_ID,
 * PRINT_TABLE) rows. Every query goes through Prepared on Engine::Database() with positional
 * binds. Count and Rows throw EDBEngineError on a failed query, while Run only returns false. Save
 * and Delete put their register and content-table writes in one Engine::TTransaction and touch the
 * folder only after the commit, so a file is replaced or removed only once its register row is
 * settled.
 */
#include "printing/PrintTablesLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/ReportTemplateRowsUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

#include <memory>

// Picks the field list by exact type: "M" gives SingleFields and "MD" gives MasterDetailFields;
// any other spelling, such as lower case or padded, falls through to null.
const TPrintFieldsArray *TPrintRequest::FieldsFor(const QString &type) const
{
    if (type == PrintTables::kSingleTable)
        return &SingleFields;
    if (type == PrintTables::kMasterDetail)
        return &MasterDetailFields;
    return nullptr;
}

namespace PrintTables {

namespace {

const QString kRowError = QStringLiteral("报表模板标题保存过程发生错误");
const QString kContentError = QStringLiteral("报表模板保存过程发生错误");
const QString kDeleteError = QStringLiteral("报表模板删除过程发生错误");

// Binds the values in order to the ? placeholders of sql. The query is prepared but not run, so
// each caller chooses whether a failure throws (Count, Rows) or returns false (Run).
QSqlQuery Prepared(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(Engine::Database());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q;
}

bool Run(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = Prepared(sql, values);
    return q.exec();
}

int Count(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = Prepared(sql, values);
    if (!q.exec())
        throw EDBEngineError(q.lastError(), sql);
    // A result with no row counts as 0; only the first column of the first row is read.
    return q.next() ? q.value(0).toInt() : 0;
}

QList<TPrintTemplateRow> Rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = Prepared(sql, values);
    if (!q.exec())
        throw EDBEngineError(q.lastError(), sql);
    QList<TPrintTemplateRow> rows;
    // Columns are read by position, so the SQL must select PRINT_INDEX, PRINT_ID, PRINT_TYPE and
    // PRINT_NAME in that order, as kColumns does.
    while (q.next())
        rows << TPrintTemplateRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString()};
    return rows;
}

// Ends with a space so that a WHERE clause can be appended directly.
const QString kColumns = QStringLiteral("SELECT PRINT_INDEX,PRINT_ID,PRINT_TYPE,PRINT_NAME FROM SYS_PRINT_NAME_TABLE ");


// Content tables are the program's own: a table with the two content columns.
bool IsContentTable(const QString &table)
{
    return Schema::FindColumn(table, QStringLiteral("PRINT_ID")) && Schema::FindColumn(table, QStringLiteral("PRINT_TABLE"));
}


// A new template number: the time stamp, made unique within the register and the folder.
QString NewId(const TTemplateStorage &storage)
{
    // The stamp has one-second resolution, so two saves in the same second get the same stamp; the
    // loop below tells them apart.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));
    for (int n = 0;; ++n) {
        // n = 0 tries the bare stamp, and later tries add a suffix padded to two digits: n = 1
        // gives stamp + "01" and n = 100 gives stamp + "100", since rightJustified pads but does
        // not cut.
        const QString id = n == 0 ? stamp : stamp + QString::number(n).rightJustified(2, u'0');
        // An id is taken when any list's register row uses it, or, for folder storage, when a file
        // of that name already exists. The loop has no upper bound and ends only on a free id.
        const bool taken = Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = ?"), {id}) > 0
                           || (!storage.IsTable() && QFileInfo::exists(QDir(storage.Directory).filePath(id)));
        if (!taken)
            return id;
    }
}

// The content row, inside the caller's transaction.
bool WriteContentRow(const TTemplateStorage &storage, const QString &id, const QByteArray &content)
{
    // Without both content columns nothing is written, and Save reports kContentError.
    if (!IsContentTable(storage.Table))
        return false;
    // Delete-then-insert replaces any earlier content of the id; the insert runs only if the
    // delete succeeded.
    return Run(QStringLiteral("DELETE FROM ") + storage.Table + QStringLiteral(" WHERE PRINT_ID = ?"), {id})
           && Run(QStringLiteral("INSERT INTO ") + storage.Table + QStringLiteral("(PRINT_ID,PRINT_TABLE) VALUES(?,?)"),
                  {id, content});
}

// The content file written beside the one it replaces; it takes that one's place only when
// committed, after the register row was. Null when it cannot be written.
std::unique_ptr<QSaveFile> StageContentFile(const TTemplateStorage &storage, const QString &id, const QByteArray &content)
{
    // An id that IsTemplateFileName rejects is never joined to the folder path, and the save fails
    // with kContentError.
    if (!IsTemplateFileName(id))
        return nullptr;
    auto file = std::make_unique<QSaveFile>(QDir(storage.Directory).filePath(id));
    // The bytes go to QSaveFile's staging file, and the target keeps its old content until
    // commit(). A short write counts as failure, and dropping the unique_ptr discards the staged
    // file.
    if (!file->open(kSaveFileMode) || file->write(content) != content.size())
        return nullptr;
    return file;
}

// Puts a register row back as it was before a save whose content could not take its place:
// gone when it was new.
void UndoRow(const std::optional<TPrintTemplateRow> &before, const QString &index, const QString &id)
{
    // Runs after the transaction has already committed, so it is a separate statement, and its
    // result is not checked.
    if (before)
        Run(QStringLiteral("UPDATE SYS_PRINT_NAME_TABLE SET PRINT_NAME = ?, PRINT_TYPE = ? WHERE PRINT_INDEX = ? "
                           "AND PRINT_ID = ?"),
            {before->Name, before->Type, index, id});
    else
        Run(QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND PRINT_ID = ?"), {index, id});
}

} // namespace

QList<TPrintTemplateRow> List(const QString &index)
{
    // Returns the templates of one list only; a failed query throws EDBEngineError.
    return Rows(kColumns + QStringLiteral("WHERE PRINT_INDEX = ? ORDER BY PRINT_TYPE"), {index});
}

std::optional<TPrintTemplateRow> Locate(const QString &index, const QString &name)
{
    const QList<TPrintTemplateRow> rows =
        Rows(kColumns + QStringLiteral("WHERE PRINT_INDEX = ? AND PRINT_NAME = ? ORDER BY PRINT_TYPE"), {index, name});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

TContent LoadContent(const TTemplateStorage &storage, const QString &id)
{
    TContent content;
    if (storage.IsTable()) {
        if (IsContentTable(storage.Table)) {
            QSqlQuery q = Prepared(QStringLiteral("SELECT PRINT_TABLE FROM ") + storage.Table
                                       + QStringLiteral(" WHERE PRINT_ID = ?"),
                                   {id});
            // A missing row and a failed query both end in the same not-found message.
            if (q.exec() && q.next()) {
                content.Ok = true;
                content.Bytes = q.value(0).toByteArray();
                return content;
            }
        }
        content.Message = QStringLiteral("数据库里没有找到报表模版文件");
        return content;
    }
    const QString path = QDir(storage.Directory).filePath(id);
    QFile file(path);
    // The id must pass IsPlainFileName before it is used as a file name. A refused id or a file
    // that cannot be opened gives a message naming the full path in native separators.
    if (IsPlainFileName(id) && file.open(QIODevice::ReadOnly)) {
        content.Ok = true;
        content.Bytes = file.readAll();
        return content;
    }
    content.Message = QStringLiteral("报表模版文件:") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n")
                      + QStringLiteral("没有找到报表模版文件");
    return content;
}

TSaveResult Save(const TTemplateStorage &storage, const QString &index, const QString &type, const QString &id,
                 const QString &name, const QByteArray &content)
{
    TSaveResult result;
    try {
        // Refuses a title already used by another template of the list. For a new template the id
        // is empty, so PRINT_ID <> '' matches every row with a non-empty id; for an update, the
        // template's own row is excluded.
        if (Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND PRINT_NAME = ? "
                                 "AND PRINT_ID <> ?"),
                  {index, name, id.isEmpty() ? QStringLiteral("") : id})
            > 0) {
            result.Message = QStringLiteral("报表模板标题已经存在,请输入其它标题");
            return result;
        }
        // Everything up to commit() is one database transaction, and each early return leaves it
        // uncommitted.
        Engine::TTransaction transaction;
        if (!transaction.active()) {
            result.Message = kRowError;
            return result;
        }
        std::optional<TPrintTemplateRow> before;
        // An id with no row in this list is inserted as a new row under that id. before then stays
        // empty, so an undo deletes the row.
        if (!id.isEmpty()) {
            const QList<TPrintTemplateRow> rows = Rows(kColumns + QStringLiteral("WHERE PRINT_INDEX = ? AND PRINT_ID = ?"),
                                                       {index, id});
            if (!rows.isEmpty())
                before = rows.first();
        }
        // NewId can throw EDBEngineError, which the catch below turns into kRowError.
        result.Id = id.isEmpty() ? NewId(storage) : id;
        const bool row = before ? Run(QStringLiteral("UPDATE SYS_PRINT_NAME_TABLE SET PRINT_NAME = ?, PRINT_TYPE = ? "
                                                     "WHERE PRINT_INDEX = ? AND PRINT_ID = ?"),
                                      {name, type, index, result.Id})
                                : Run(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,"
                                                     "PRINT_TYPE) VALUES(?,?,?,?)"),
                                      {index, result.Id, name, type});
        if (!row) {
            result.Message = kRowError;
            return result;
        }
        // A file is written beside the old content and replaces it only once the row is kept, so
        // that a failed commit leaves title and content as they were.
        std::unique_ptr<QSaveFile> staged;
        // Table storage writes the content inside the transaction; folder storage only stages the
        // file here.
        if (storage.IsTable() ? !WriteContentRow(storage, result.Id, content)
                              : !(staged = StageContentFile(storage, result.Id, content))) {
            result.Message = kContentError;
            return result;
        }
        // After this commit the row can no longer be rolled back, so a failed file swap is undone
        // by hand through UndoRow.
        if (!transaction.commit()) {
            result.Message = kRowError;
            return result;
        }
        // When the staged file cannot take its place, the committed row is put back: restored to
        // its old name and type, or deleted if this save created it. The old file is untouched
        // because the staged one never replaced it.
        if (staged && !staged->commit()) {
            UndoRow(before, index, result.Id);
            result.Message = kContentError;
            return result;
        }
        result.Ok = true;
    } catch (const EDBEngineError &) {
        // A throw from Count, Rows or NewId at any step ends here with kRowError.
        result.Message = kRowError;
    }
    return result;
}

bool DeleteByName(const QString &index, const QString &name)
{
    // Removes register rows only and leaves the content in place. false means the statement
    // failed, not that no row matched.
    return Run(QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND PRINT_NAME = ?"), {index, name});
}

QString Delete(const TTemplateStorage &storage, const QString &index, const QString &id)
{
    try {
        Engine::TTransaction transaction;
        if (!transaction.active()
            || !Run(QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND PRINT_ID = ?"), {index, id}))
            return kDeleteError;
        // Content another register row still names is kept.
        const bool shared = Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = ?"), {id}) > 0;
        if (storage.IsTable() && !shared
            && (!IsContentTable(storage.Table)
                || !Run(QStringLiteral("DELETE FROM ") + storage.Table + QStringLiteral(" WHERE PRINT_ID = ?"), {id})))
            return kDeleteError;
        if (!transaction.commit())
            return kDeleteError;
        // The file is removed only after the commit, and only when IsRemovableTemplateFile accepts
        // it; a failed remove is not reported.
        if (!storage.IsTable() && !shared && IsRemovableTemplateFile(storage.Directory, id))
            QFile::remove(QDir(storage.Directory).filePath(id));
    } catch (const EDBEngineError &) {
        return kDeleteError;
    }
    // An empty string means the delete succeeded.
    return {};
}

} // namespace PrintTables
