/*
 * Builds the archive register's list pieces without a window: a top category's column list, the
 * category and WHERE conditions, the list statement, a lookup of archives by number, and the
 * search condition for a typed number. SetUpQuery ties them to a query in order: the master table
 * and its update key, the columns from FieldList, then the check and insert rules of the numbering
 * scheme and the edit stamps. WhereCondition falls back to kNothing when the category condition is
 * blank, so a list without a category shows no rows rather than every row.
 */
#include "records/ArchiveRegisterLogic.h"

#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "data/EngineUnit.h"
#include "fields/NumberingLogic.h"
#include "search/SearchConditionLogic.h"

#include <QStringList>

namespace ArchiveRegister {

namespace {

// A column the register adds around the category's own fields.
TFieldsData Entry(const QString &field, const QString &label, const QString &searchType, int width = 0,
                  bool visible = true)
{
    // Field and label come from QuerySetup::Field; the search kind, width and visibility passed in
    // then override its values. The hidden keys pass width 0.
    TFieldsData f = QuerySetup::Field(field, label);
    f.EditorKind = searchType;
    f.DisplayWidth = width;
    f.Visible = visible;
    return f;
}

} // namespace

TFieldsDataArray FieldList(const TFieldDefinitions &definitions)
{
    TFieldsDataArray fields;
    // The category name is the first column and carries the footer label "合计" for the footer row.
    TFieldsData type = Entry(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), QString(), 20);
    type.FooterKind = QStringLiteral("合计");
    fields << type;

    // A category without definitions of its own is shown with the default definitions, asked for
    // with an empty code and false.
    const TFieldDefinitions defs =
        definitions.isEmpty() ? FieldDefinitions::Defaults(QString(), false) : definitions;
    for (const TFieldDefinition &d : defs) {
        TFieldsData f = FieldDefinitions::ToFieldsData(d);
        // The number column counts rows in the footer and columns of check type "N" are summed.
        // The name test ignores case, so "archive_id" also counts.
        if (d.FieldName.compare(QStringLiteral("ARCHIVE_ID"), Qt::CaseInsensitive) == 0)
            f.FooterKind = QStringLiteral("@Count");
        else if (f.CheckType == QStringLiteral("N"))
            f.FooterKind = QStringLiteral("@Sum");
        fields << f;
    }

    // After the defined fields come the stamps, then the two hidden keys: the record key, which
    // SetTable uses to find rows to update, and the category key.
    fields << FieldDefinitions::SearchedStamps()
           << Entry(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), QString(), 0, false)
           << Entry(QStringLiteral("ARCHIVE_TYPE_ID"), QString(), QString(), 0, false);
    return fields;
}

QString CategoryCondition(const QString &typeCode)
{
    // An empty code gives the fixed kNoCategory condition instead of a prefix test built from an
    // empty code.
    return typeCode.isEmpty() ? kNoCategory : TypeCodeConditionOf(typeCode);
}

QString WhereCondition(const QString &search, const QString &category)
{
    // A blank category, spaces only included, gives kNothing whatever the search. Example: ("(X)",
    // "  ") gives kNothing, ("", "C") gives "C", and ("(X)", "C") gives "(X) AND C".
    if (category.trimmed().isEmpty())
        return kNothing;
    return search.isEmpty() ? category : search + QStringLiteral(" AND ") + category;
}

QString ListSql(const QString &where, const QString &table)
{
    // The category name comes from a subquery per row, so a row whose category has no entry still
    // appears, with a null name. The condition is appended as given.
    return QStringLiteral("SELECT ") + table
           + QStringLiteral(".*, (SELECT ARCHIVE_TYPE_NAME FROM KX_ARCHIVE_TYPE_TABLE "
                            "WHERE KX_ARCHIVE_TYPE_TABLE.ARCHIVE_TYPE_ID = ")
           + table + QStringLiteral(".ARCHIVE_TYPE_ID) AS ARCHIVE_TYPE_NAME FROM ") + table + QStringLiteral("  WHERE ")
           + where;
}

QString TitleOf(const TFieldDefinitions &definitions, const QString &fieldName, const QString &fallback)
{
    const TFieldDefinition *d = FieldDefinitions::Find(definitions, fieldName);
    // The fallback is used both when the field is not defined and when its display name is blank.
    return d && !d->DisplayName.trimmed().isEmpty() ? d->DisplayName : fallback;
}

QList<TNumberHit> FindNumber(const QString &number)
{
    QList<TNumberHit> hits;
    // An empty number returns no hits without touching the database.
    if (number.isEmpty())
        return hits;
    // The number is quoted with Engine::QuotedStr, and hits come ordered by category key.
    auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID FROM KX_ARCHIVE_MASTER_TABLE "
                                                   "WHERE ARCHIVE_ID = ")
                                        + Engine::QuotedStr(number) + QStringLiteral(" ORDER BY ARCHIVE_TYPE_ID"));
    while (q->next())
        hits << TNumberHit{q->value(0).toString(), q->value(1).toString()};
    return hits;
}

bool NumberCondition(const TFieldsDataArray &fields, const QString &number, QString *condition, QString *label)
{
    // Only a column named exactly "ARCHIVE_ID", case included, is looked for.
    const auto field = std::find_if(fields.cbegin(), fields.cend(),
                                    [](const TFieldsData &f) { return f.FieldName == u"ARCHIVE_ID"; });
    if (field == fields.cend())
        return false;
    // The entry points into fields, so the piece and lines are built while fields is still alive.
    const SearchCondition::TFindEntry entry{&*field, &SearchCondition::Connections().at(SearchCondition::kEqualIndex),
                                            number, {}};
    const SearchCondition::TFindPiece piece = SearchCondition::BuildPiece(entry);
    SearchCondition::TConditionList lines;
    // A piece that cannot be built, or a non-empty answer from Add, gives false; condition and
    // label are then left untouched.
    if (!piece.ok() || !lines.Add(entry, piece, SearchCondition::TFindLogic::None).isEmpty())
        return false;
    *condition = SearchCondition::WhereText(lines.Conditions());
    *label = kLabelHead + lines.Description();
    return true;
}

void SetTable(TKXQuery &query, const QString &table)
{
    // Rows are found for updates by ARCHIVE_RECORD_ID alone.
    QuerySetup::WritesTable(query, table, {QStringLiteral("ARCHIVE_RECORD_ID")});
}

void SetUpQuery(TKXQuery &query, const TFieldDefinitions &definitions, bool autoNumber)
{
    SetTable(query, kMasterTable);
    query.SetFieldsData(FieldList(definitions));
    query.SetCheckData(Numbering::ArchiveCheckRules(definitions, Numbering::ScopeFromValue(TypeDigits), autoNumber));
    // The insert rules get the number column's title, or "档案编号" when the definitions give none.
    query.SetInsertData(Numbering::ArchiveInsertRules(
        autoNumber, TitleOf(definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"))));
    query.SetEditData(QuerySetup::EditStamps());
}

} // namespace ArchiveRegister
