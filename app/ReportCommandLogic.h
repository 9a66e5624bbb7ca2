#pragma once
// What "kxarchive report" prints, worked out without a window: the list named, its category, its
// template, the search condition of --where and the rows. They are the rows, templates and fields
// the archive register, the lending query and the category window print.
#include "data/KXQueryTypes.h"
#include "printing/ListReportLogic.h"
#include "printing/PrintTablesLogic.h"

#include <functional>
#include <memory>
#include <optional>

class TKXQuery;
class TQueryDataSet;

namespace ReportCommand {

enum class TList { Archives, Lendings, Categories };

// The lists by their names on the command line, in the order the usage shows them.
struct TListName {
    QString Name;
    TList List;
};
const QList<TListName> &Lists();
QString ListNames(); // "archives、lendings、categories"

// The category list's two layouts, named as the category window offers them.
inline const QString kWithoutNumbers = QStringLiteral("不打印序号");
inline const QString kWithNumbers = QStringLiteral("打印序号");

struct TArguments {
    QString List;
    QString Category;
    QString Template; // empty: the list's first template
    QString Where;    // empty: every row of the category
};

// A --where "FIELD RELATION VALUE" built as the search dialog builds such a line: the field by
// its title or its column name among the fields the list's search offers, the relation by its
// title (等于, 相似, …) or operator (=, <>, <=, >=), the value quoted by the same rules. A field
// searched through a chooser ("BF") is answered by chooser, which gives the chooser's ID for a
// value (empty: not a value it offers).
struct TWhere {
    QString Condition; // "(…)" for the list's WHERE
    QString Message;   // why the line was refused
};
using TChooser = std::function<QString(const TFieldsData &field, const QString &value)>;
TWhere ParseWhere(const QString &text, const TFieldsDataArray &fields, const TChooser &chooser = {});

class TReportSource {
public:
    TReportSource();
    ~TReportSource();
    TReportSource(const TReportSource &) = delete;
    TReportSource &operator=(const TReportSource &) = delete;

    // Finds what the arguments name and reads the rows: empty when done, otherwise why not.
    // Needs the database connected and the session values loaded.
    QString Open(const TArguments &arguments);

    // The category list is a fixed list report; the others print through a template.
    bool IsFixedList() const { return m_fixed.has_value(); }
    const ListReport::TCategoryList &FixedList() const { return *m_fixed; }
    const TPrintRequest &Request() const { return m_request; }
    const TPrintFieldsArray &TemplateFields() const { return m_fields; }
    const QByteArray &Template() const { return m_template; }
    // "导到Excel" of the list: what it writes, and from which rows.
    const TExcelExport &Excel() const;
    TReportDataSet *ExcelRows() const;

private:
    QString openCategoryList(const TArguments &arguments);
    QString openTemplateList(TList list, const TArguments &arguments, const QString &code);
    QString chooseTemplate(const QString &title);

    std::optional<ListReport::TCategoryList> m_fixed;
    std::unique_ptr<TKXQuery> m_query;
    std::unique_ptr<TQueryDataSet> m_rows;
    TPrintRequest m_request;
    TPrintFieldsArray m_fields;
    QByteArray m_template;
};

} // namespace ReportCommand
