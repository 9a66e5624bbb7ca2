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

const TDefaultTemplate (&DefaultTemplateKinds())[5]
{
    static const TDefaultTemplate kinds[5] = {
        {QString(), QStringLiteral("200700000007"), QStringLiteral("档案资料"), QStringLiteral("M")},
        {QStringLiteral("Q"), QStringLiteral("200700000008"), QStringLiteral("档案明细资料查询报表"), QStringLiteral("M")},
        {QStringLiteral("D"), QStringLiteral("200700000009"), QStringLiteral("档案明细资料报表"), QStringLiteral("MD")},
        {QStringLiteral("L"), QStringLiteral("200700000011"), QStringLiteral("档案借阅资料"), QStringLiteral("M")},
        {QStringLiteral("N"), QStringLiteral("200700000010"), QStringLiteral("档案借阅单"), QStringLiteral("MD")},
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
        if (QFileInfo::exists(target))
            continue;
        QFile source(QStringLiteral(":/templates/") + kind.sourceFile);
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

} // namespace

bool CreateReportTemplates(const QString &index) { return CreateReportTemplates(Engine::Database(), DataPath, index); }

bool CreateReportTemplates(QSqlDatabase db, const QString &dataPath, const QString &index)
{
    const QDir data(dataPath);
    bool ok = true;
    for (const TDefaultTemplate &kind : DefaultTemplateKinds()) {
        const QString id = index + kind.suffix;
        const QString source = data.filePath(kind.sourceFile);
        const int rows = RowsOfIndex(db, id);
        if (rows < 0) {
            ok = false;
            continue;
        }
        if (rows > 0 || !QFileInfo::exists(source))
            continue;
        if (!CopyFiles(source, data.filePath(id)))
            continue;
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                      "VALUES(?,?,?,?)"));
        for (const QString &value : {id, id, kind.name, kind.type})
            insert.addBindValue(value);
        if (!insert.exec())
            ok = false;
    }
    return ok;
}

bool CreateMissingCategoryTemplates(QSqlDatabase db, const QString &dataPath)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM KX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'")))
        return false;
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    bool ok = true;
    for (const QString &code : codes) {
        bool any = false;
        for (const TDefaultTemplate &kind : DefaultTemplateKinds())
            any = any || RowsOfIndex(db, code + kind.suffix) != 0;
        if (!any)
            ok = CreateReportTemplates(db, dataPath, code) && ok;
    }
    return ok;
}

bool IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(u':');
}

bool IsTemplateFileName(const QString &name)
{
    // The form alone keeps out the database and its companions; anything else a row might name
    // (a restored or edited database) is not ours to remove.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{1,26}$"));
    return form.match(name).hasMatch() && !IsTemplateSource(name);
}

bool IsRemovableTemplateFile(const QString &directory, const QString &id)
{
    return IsTemplateFileName(id) && QFileInfo(QDir(directory).filePath(id)).isFile();
}
