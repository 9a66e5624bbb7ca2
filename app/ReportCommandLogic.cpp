/*
 * Turns the report command's arguments into what a printout needs: the list, its category, an
 * optional search line, a template and the open rows. Open checks the list name and the category.
 * It then either builds the fixed category list, or sets up a query like the archive register's or
 * the lending query's, turns --where into a WHERE piece through ParseWhere, makes the print
 * request and loads the template through chooseTemplate, running the query last. A refusal always
 * comes back as a message and success as an empty string. The source owns the query, rows and
 * request that the printing code reads afterwards.
 */
#include "app/ReportCommandLogic.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "data/EngineUnit.h"
#include "data/JoinedListUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "lending/LendQueryLogic.h"
#include "printing/PrintRequestLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "search/SearchConditionLogic.h"

namespace ReportCommand {

namespace {

// The relations by the operators a script may type instead of their titles.
const TFindConnectName *RelationOf(const QString &text)
{
    // A relation's title is tried before any operator.
    if (const TFindConnectName *byTitle = SearchCondition::ConnectionByTitle(text))
        return byTitle;
    // "!=" is accepted as another spelling of "<>". Operators are compared without regard to case,
    // and the first relation in Connections() with a matching operator wins.
    const QString op = text == u"!=" ? QStringLiteral("<>") : text;
    for (const TFindConnectName &c : SearchCondition::Connections()) {
        // 开头是 has no operator of its own to type.
        if (c.Title != u"开头是" && c.Operator.compare(op, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// A field matches by its exact display label or by its column name in any case; the first match in
// the array wins.
const TFieldsData *FieldOf(const TFieldsDataArray &fields, const QString &text)
{
    for (const TFieldsData &f : fields) {
        if (f.DisplayLabel == text || f.FieldName.compare(text, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

QString Titles(const TFieldsDataArray &fields)
{
    QStringList titles;
    for (const TFieldsData &f : fields)
        titles << f.DisplayLabel;
    return titles.join(QStringLiteral("、"));
}

// Counts the category's rows with the code quoted, so any code at all can be looked up.
bool CategoryExists(const QString &code)
{
    return GetSQLNumber(kDatabaseName, QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM KX_ARCHIVE_TYPE_TABLE WHERE "
                                                      "ARCHIVE_TYPE_ID = ")
                                           + Engine::QuotedStr(code))
           > 0;
}

} // namespace

const QList<TListName> &Lists()
{
    // The order here is the order ListNames reports them in.
    static const QList<TListName> lists{{QStringLiteral("archives"), TList::Archives},
                                        {QStringLiteral("lendings"), TList::Lendings},
                                        {QStringLiteral("categories"), TList::Categories}};
    return lists;
}

QString ListNames()
{
    QStringList names;
    for (const TListName &l : Lists())
        names << l.Name;
    return names.join(QStringLiteral("、"));
}

// Example: for "档案编号 开头是 WS-001", fieldEnd is 4 and relationEnd is 8, which gives the field 档案编号,
// the relation 开头是 and the value WS-001. Exactly one blank must separate the field from the
// relation: with two blanks the relation text is empty and is refused.
TWhere ParseWhere(const QString &text, const TFieldsDataArray &fields, const TChooser &chooser)
{
    // FIELD, RELATION and the rest as the value (it may hold blanks).
    const QString line = text.trimmed();
    const qsizetype fieldEnd = line.indexOf(u' ');
    const qsizetype relationEnd = fieldEnd < 0 ? -1 : line.indexOf(u' ', fieldEnd + 1);
    if (relationEnd < 0)
        return {{}, QStringLiteral("查找条件要写成\"字段 关系 值\",例如\"档案编号 等于 WS-001\"")};
    const QString fieldText = line.left(fieldEnd);
    const QString relationText = line.mid(fieldEnd + 1, relationEnd - fieldEnd - 1);
    const QString value = line.mid(relationEnd + 1).trimmed();
    // Fields are looked up only among those the search offers, and the same set is listed when a
    // field is not found.
    const TFieldsDataArray offered = SearchCondition::OfferedFields(fields);
    const TFieldsData *field = FieldOf(offered, fieldText);
    if (!field)
        return {{}, QStringLiteral("没有这个查找字段: ") + fieldText + QStringLiteral(" (可以是: ") + Titles(offered) + u')'};
    const TFindConnectName *relation = RelationOf(relationText);
    if (!relation) {
        QStringList titles;
        for (const TFindConnectName &c : SearchCondition::Connections())
            titles << c.Title;
        return {{}, QStringLiteral("没有这个查找关系: ") + relationText + QStringLiteral(" (可以是: ")
                        + titles.join(QStringLiteral("、")) + QStringLiteral("、=、<>、<=、>=)")};
    }
    // This subtraction needs the relation pointer to lie inside Connections()'s array. Positions
    // below kTextRelations are the text relations, which are refused for any field that OffersLike
    // rejects.
    const int index = int(relation - SearchCondition::Connections().constData());
    if (index < SearchCondition::kTextRelations && !SearchCondition::OffersLike(*field))
        return {{}, QStringLiteral("查找字段") + field->DisplayLabel + QStringLiteral("不能用\"") + relation->Title
                        + QStringLiteral("\"查找")};
    SearchCondition::TFindEntry entry{field, relation, value, {}};
    // A chooser field needs the chooser's ID for the value. With no chooser given, every such
    // field is refused and its choices are listed.
    if (field->EditorKind == u"BF") {
        entry.ChooserId = chooser ? chooser(*field, value) : QString();
        if (entry.ChooserId.isEmpty())
            return {{}, QStringLiteral("查找字段") + field->DisplayLabel + QStringLiteral("只能是: ")
                            + SearchCondition::Choices(*field).join(QStringLiteral("、"))};
    }
    const SearchCondition::TFindPiece piece = SearchCondition::BuildPiece(entry);
    if (!piece.ok())
        return {{}, piece.Message};
    // The piece goes through the same WhereText wrapping as the search dialog's lines, yielding
    // the parenthesised condition.
    return {SearchCondition::WhereText({piece.Sql}), {}};
}

TReportSource::TReportSource() = default;
TReportSource::~TReportSource() = default;

// Valid only after a successful Open: without a fixed list, the request's Excel pointer is
// dereferenced.
const TExcelExport &TReportSource::Excel() const { return m_fixed ? m_fixed->Excel : *m_request.Excel; }

TReportDataSet *TReportSource::ExcelRows() const { return m_fixed ? m_fixed->Rows.get() : m_request.ExcelRows; }

QString TReportSource::Open(const TArguments &arguments)
{
    const auto list = std::find_if(Lists().cbegin(), Lists().cend(),
                                   [&](const TListName &l) { return l.Name == arguments.List; });
    if (list == Lists().cend())
        return QStringLiteral("没有这个列表: ") + arguments.List + QStringLiteral(" (可以是: ") + ListNames() + u')';
    const QString code = arguments.Category.trimmed();
    // The root code is accepted only for the category list and is never looked up in the table. An
    // empty code is always refused.
    const bool root = list->List == TList::Categories && code == ArchiveTypeLogic::kRootCode;
    if (code.isEmpty() || (!root && !CategoryExists(code)))
        return QStringLiteral("没有这个档案类别: ") + arguments.Category;
    if (list->List == TList::Categories)
        return openCategoryList(arguments);
    return openTemplateList(list->List, arguments, code);
}

QString TReportSource::openCategoryList(const TArguments &arguments)
{
    if (!arguments.Where.isEmpty())
        return QStringLiteral("档案类别列表不能指定查找条件");
    // With no template given, the layout without numbers is used. Any name other than the two
    // layouts is refused.
    const QString layout = arguments.Template.isEmpty() ? kWithoutNumbers : arguments.Template;
    if (layout != kWithoutNumbers && layout != kWithNumbers)
        return QStringLiteral("档案类别列表没有这个报表模板: ") + layout + QStringLiteral(" (可以是: ") + kWithoutNumbers
               + QStringLiteral("、") + kWithNumbers + u')';
    // m_fixed is set even when the list turns out empty, so a caller has to rely on the returned
    // message.
    m_fixed = ListReport::CategoryList(arguments.Category.trimmed(), layout == kWithNumbers);
    if (m_fixed->Rows->RecordCount() == 0)
        return QStringLiteral("没有数据");
    return {};
}

QString TReportSource::openTemplateList(TList list, const TArguments &arguments, const QString &code)
{
    // Field definitions, and with them the number and name titles, come from the code's top
    // category.
    const QString top = TypeCodeRoot(code);
    const TFieldDefinitions definitions = LoadFieldDefinitions(top, false);
    const QString numberTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"));
    const QString nameTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"));
    m_query = std::make_unique<TKXQuery>();
    m_query->SetDatabaseName(kDatabaseName);
    QString where;
    if (list == TList::Archives) {
        ArchiveRegister::SetUpQuery(*m_query, definitions, false);
        where = ArchiveRegister::CategoryCondition(code);
    } else {
        // For lendings the branch condition takes the level code.size()/3 - 1, for example 0 for a
        // three-character code and 1 for a six-character one.
        m_query->SetFieldsData(LendQuery::FieldList(numberTitle, nameTitle));
        where = ArchiveBranchCondition(code, int(code.size() / 3) - 1);
    }
    QString search;
    if (!arguments.Where.isEmpty()) {
        // Every chooser field is answered with the lending status condition for the value,
        // whichever field it is.
        const TWhere parsed = ParseWhere(arguments.Where, m_query->FieldsData(), [](const TFieldsData &, const QString &value) {
            return LendQuery::StatusCondition(value, QStringLiteral("A"));
        });
        if (!parsed.Message.isEmpty())
            return parsed.Message;
        search = parsed.Condition;
    }
    // The rows wrap the query, and the print request below keeps a pointer to them.
    m_rows = std::make_unique<TQueryDataSet>(m_query.get());
    if (list == TList::Archives) {
        m_query->SetSql(ArchiveRegister::ListSql(ArchiveRegister::WhereCondition(search, where))
                        + ArchiveRegister::kDefaultSort);
        m_request = PrintRequests::ArchiveList(top, m_rows.get());
    } else {
        m_query->SetSql(LendQuery::ListSql(search, where) + LendQuery::SortClause(1));
        m_request = PrintRequests::LendQuery(top, m_rows.get(), numberTitle, nameTitle);
    }
    // The template is chosen before the query opens, so an unknown template name refuses without
    // reading any rows.
    if (const QString message = chooseTemplate(arguments.Template); !message.isEmpty())
        return message;
    if (!m_query->OpenQuery())
        return QStringLiteral("数据库查询过程发生错误");
    return {};
}

QString TReportSource::chooseTemplate(const QString &title)
{
    // With no title the first template is taken; a title that Locate cannot find gets the list of
    // template names.
    const QList<TPrintTemplateRow> rows = PrintTables::List(m_request.Index);
    if (rows.isEmpty())
        return QStringLiteral("这个列表没有报表模板");
    std::optional<TPrintTemplateRow> row = rows.first();
    if (!title.isEmpty())
        row = PrintTables::Locate(m_request.Index, title);
    if (!row) {
        QStringList names;
        for (const TPrintTemplateRow &r : rows)
            names << r.Name;
        return QStringLiteral("没有这个报表模板: ") + title + QStringLiteral(" (可以是: ") + names.join(QStringLiteral("、"))
               + u')';
    }
    // The field list depends on the template's type, and the template's bytes are read from the
    // request's storage.
    const TPrintFieldsArray *fields = m_request.FieldsFor(row->Type);
    if (!fields)
        return QStringLiteral("没有打印字段列表");
    m_fields = *fields;
    const PrintTables::TContent content = PrintTables::LoadContent(m_request.Storage, row->Id);
    if (!content.Ok)
        return content.Message;
    m_template = content.Bytes;
    return {};
}

} // namespace ReportCommand
