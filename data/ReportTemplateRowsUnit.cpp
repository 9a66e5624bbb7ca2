/*
 * Seeds report templates in two steps. The shipped sources are written from the program's
 * resources into the data folder, then each kind is copied to a per-index file and registered as a
 * SYS_PRINT_NAME_TABLE row. CreateReportTemplates covers one index; CreateMissingCategoryTemplates
 * and AddShippedTemplate apply it to the first-level categories (children of G001). Each step
 * reports failure through its bool but goes on with the rest. The last three functions check names
 * before a template file is written or deleted.
 */
#include "data/ReportTemplateRowsUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/ResourcesUnit.h"
#include "data/SessionUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

const QList<TDefaultTemplate> &DefaultTemplateKinds()
{
    // The fields are suffix, sourceFile, name, type and, on the last entry only, idSuffix. The
    // first and last entries share an empty suffix, so the last becomes a second template in the
    // base index's list.
    static const QList<TDefaultTemplate> kinds = {
        {QString(), QStringLiteral("200700000007"), QStringLiteral("档案资料"), QStringLiteral("M")},
        {QStringLiteral("Q"), QStringLiteral("200700000008"), QStringLiteral("档案明细资料查询报表"), QStringLiteral("M")},
        {QStringLiteral("D"), QStringLiteral("200700000009"), QStringLiteral("档案明细资料报表"), QStringLiteral("MD")},
        {QStringLiteral("L"), QStringLiteral("200700000011"), QStringLiteral("档案借阅资料"), QStringLiteral("M")},
        {QStringLiteral("N"), QStringLiteral("200700000010"), QStringLiteral("档案借阅单"), QStringLiteral("MD")},
        {QString(), QStringLiteral("200700000012"), QStringLiteral("档案盒标签"), QStringLiteral("M"), QStringLiteral("B")},
    };
    return kinds;
}

bool IsTemplateSource(const QString &fileName)
{
    for (const TDefaultTemplate &kind : DefaultTemplateKinds()) {
        if (kind.sourceFile == fileName)
            return true;
    }
    return false;
}

bool InstallTemplateSources(const QString &dataPath)
{
    InitKXResources();
    const QDir data(dataPath);
    bool ok = true;
    for (const TDefaultTemplate &kind : DefaultTemplateKinds()) {
        const QString target = data.filePath(kind.sourceFile);
        // An existing file is never overwritten, so a source already in the folder stays as it is.
        if (QFileInfo::exists(target))
            continue;
        QFile source(QStringLiteral(":/templates/") + kind.sourceFile);
        // A source missing from the resources, or a failed write, marks failure, but the loop goes
        // on with the other kinds.
        if (!source.open(QIODevice::ReadOnly) || !SaveFileWhole(target, source.readAll()))
            ok = false;
    }
    return ok;
}

namespace {

// -1 on an engine error.
int RowsOfIndex(QSqlDatabase db, const QString &index)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ?"));
    q.addBindValue(index);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The print window shows eight titles of a list; a template past them could not be chosen.
constexpr int kShownTemplates = 8;

// Whether the list already holds what the kind would make: -1 on an engine error.
int KindPresent(QSqlDatabase db, const QString &index, const TDefaultTemplate &kind)
{
    const int rows = RowsOfIndex(db, index);
    // A kind without idSuffix only asks whether the list has any row, giving 1 or 0; an engine
    // error gives -1 in both branches.
    if (rows < 0 || kind.idSuffix.isEmpty())
        return rows < 0 ? -1 : rows > 0;
    // A list of eight or more counts as holding the kind, since a ninth template could not be
    // chosen in the print window.
    if (rows >= kShownTemplates)
        return 1;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = ? OR (PRINT_INDEX = ? AND "
                             "PRINT_NAME = ?)"));
    for (const QString &value : {index + kind.idSuffix, index, kind.name})
        q.addBindValue(value);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt() > 0;
}

// Copies the kind's source to its PRINT_ID and registers it, unless the list holds it already or
// the source is missing; false on a failed row.
bool CreateKind(QSqlDatabase db, const QDir &data, const QString &index, const TDefaultTemplate &kind)
{
    // Example: with index "C1", a kind with suffix "D" gets list and file "C1D", and the kind with
    // idSuffix "B" gets list "C1" and file "C1B".
    const QString id = index + kind.suffix + kind.idSuffix;
    const QString source = data.filePath(kind.sourceFile);
    const int present = KindPresent(db, index + kind.suffix, kind);
    // Present (1) returns true, an error (-1) returns false, and a missing source is skipped and
    // returns true.
    if (present != 0 || !QFileInfo::exists(source))
        return present >= 0;
    if (!CopyFiles(source, data.filePath(id)))
        return true;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                  "VALUES(?,?,?,?)"));
    for (const QString &value : {index + kind.suffix, id, kind.name, kind.type})
        insert.addBindValue(value);
    return insert.exec();
}

QStringList FirstLevelCategories(QSqlDatabase db, bool *ok)
{
    QSqlQuery q(db);
    QStringList codes;
    *ok = q.exec(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM KX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'"));
    while (*ok && q.next())
        codes << q.value(0).toString();
    return codes;
}

} // namespace

// Uses the program's open database and DataPath.
bool CreateReportTemplates(const QString &index) { return CreateReportTemplates(Engine::Database(), DataPath, index); }

bool CreateReportTemplates(QSqlDatabase db, const QString &dataPath, const QString &index)
{
    const QDir data(dataPath);
    bool ok = true;
    for (const TDefaultTemplate &kind : DefaultTemplateKinds())
        ok = CreateKind(db, data, index, kind) && ok;
    return ok;
}

bool CreateMissingCategoryTemplates(QSqlDatabase db, const QString &dataPath)
{
    bool ok = true;
    const QStringList codes = FirstLevelCategories(db, &ok);
    for (const QString &code : codes) {
        bool any = false;
        for (const TDefaultTemplate &kind : DefaultTemplateKinds())
            any = any || RowsOfIndex(db, code + kind.suffix) != 0;
        if (!any)
            ok = CreateReportTemplates(db, dataPath, code) && ok;
    }
    return ok;
}

bool AddShippedTemplate(QSqlDatabase db, const QString &dataPath, const QString &sourceFile)
{
    bool ok = true;
    const QStringList codes = FirstLevelCategories(db, &ok);
    // Categories are read before the sources are installed. A failed read leaves codes empty, so
    // only the sources get installed, and ok stays false.
    ok = InstallTemplateSources(dataPath) && ok;
    const QDir data(dataPath);
    for (const TDefaultTemplate &kind : DefaultTemplateKinds()) {
        // Only the kind whose source file matches is created, once for each category.
        if (kind.sourceFile != sourceFile)
            continue;
        for (const QString &code : codes)
            ok = CreateKind(db, data, code, kind) && ok;
    }
    return ok;
}

bool IsPlainFileName(const QString &name)
{
    // Example: "a/b", "..", "C:x" and "" are refused; "ABC1" passes.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(u':');
}

bool IsTemplateFileName(const QString &name)
{
    // The form alone keeps out the database and its companions; anything else a row might name
    // (a restored or edited database) is not ours to remove.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{1,26}$"));
    // Letters and digits only, 1 to 26 of them, which fits the PRINT_ID column's width. Any name
    // with a dot or a separator fails the form.
    return form.match(name).hasMatch() && !IsTemplateSource(name);
}

bool IsRemovableTemplateFile(const QString &directory, const QString &id)
{
    // Both conditions must hold; a directory or a missing path under a valid id is refused.
    return IsTemplateFileName(id) && QFileInfo(QDir(directory).filePath(id)).isFile();
}
