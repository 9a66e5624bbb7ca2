/*
 * Builds what the item window of one archive needs without a window: its column list, its list
 * statement and the rules its query carries, plus the keys of an archive's items. FieldList picks
 * each column's footer from its field name or check type and ends with the stamps and two hidden
 * keys. SetUpQuery installs that list on a query together with the numbering rules for the given
 * archive.
 */
#include "records/ArchiveDetailLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"
#include "fields/NumberingLogic.h"

namespace ArchiveDetail {

namespace {
// A column built by QuerySetup::Field with an empty second argument and hidden from the grid, for
// keys the query needs but the grid doesn't show.
TFieldsData Hidden(const QString &field)
{
    TFieldsData f = QuerySetup::Field(field, QString());
    f.Visible = false;
    return f;
}
} // namespace

TFieldsDataArray FieldList(const TFieldDefinitions &definitions)
{
    TFieldsDataArray fields;
    // With no definitions given, FieldDefinitions::Defaults(QString(), true) supplies the columns.
    const TFieldDefinitions defs =
        definitions.isEmpty() ? FieldDefinitions::Defaults(QString(), true) : definitions;
    for (const TFieldDefinition &d : defs) {
        TFieldsData f = FieldDefinitions::ToFieldsData(d);
        // Names are matched case-insensitively and the first branch that matches wins, so the item
        // number and name columns get "合计" and "@Count" even when their check type is "N".
        if (d.FieldName.compare(QStringLiteral("DETAIL_ARCHIVE_ID"), Qt::CaseInsensitive) == 0)
            f.FooterKind = QStringLiteral("合计");
        else if (d.FieldName.compare(QStringLiteral("DETAIL_ARCHIVE_NAME"), Qt::CaseInsensitive) == 0)
            f.FooterKind = QStringLiteral("@Count");
        else if (f.CheckType == QStringLiteral("N"))
            f.FooterKind = QStringLiteral("@Sum");
        fields << f;
    }
    // Defined fields come first, then the searched stamps, then the two hidden keys.
    fields << FieldDefinitions::SearchedStamps() << Hidden(QStringLiteral("ARCHIVE_RECORD_ID")) << Hidden(QStringLiteral("DETAIL_RECORD_ID"));
    return fields;
}

QString ListSql(const QString &archiveKey, const QString &sort)
{
    // The key is quoted by Engine::QuotedStr and sort follows after one space; with kDefaultSort
    // and key k the statement ends "= 'k'  ORDER BY DETAIL_ARCHIVE_ID", and an empty sort leaves
    // no ORDER BY.
    return QStringLiteral("SELECT * FROM KX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = ")
           + Engine::QuotedStr(archiveKey) + u' ' + sort;
}

void SetUpQuery(TKXQuery &query, const TFieldDefinitions &definitions, bool autoNumber, const QString &numberTitle,
                const QString &archiveKey)
{
    // Writes go to the item table only, with rows identified by DETAIL_RECORD_ID.
    QuerySetup::WritesTable(query, kDetailTable, {QStringLiteral("DETAIL_RECORD_ID")});
    query.SetFieldsData(FieldList(definitions));
    // The check and insert rules take the same three values, but in different orders.
    query.SetCheckData(Numbering::DetailCheckRules(numberTitle, archiveKey, autoNumber));
    query.SetInsertData(Numbering::DetailInsertRules(autoNumber, numberTitle, archiveKey));
    query.SetEditData(QuerySetup::EditStamps());
}

QStringList ItemKeys(const QString &archiveKey)
{
    auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT DETAIL_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE WHERE "
                                                   "ARCHIVE_RECORD_ID = ")
                                        + Engine::QuotedStr(archiveKey));
    QStringList keys;
    // An archive with no items yields an empty list.
    while (q->next())
        keys << q->value(0).toString();
    return keys;
}

} // namespace ArchiveDetail
