#pragma once
// The register of report templates (SYS_PRINT_NAME_TABLE) and where each template's content
// lives: a file named by its PRINT_ID in a folder, or a blob row of a content table.
#include "excel/ExcelExportLogic.h"
#include "printing/ReportDataSetLogic.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct TTemplateStorage {
    QString Directory; // files named by PRINT_ID
    QString Table;     // or rows (PRINT_ID, PRINT_TABLE) of this table
    bool IsTable() const { return !Table.isEmpty(); }
    bool IsEmpty() const { return Directory.isEmpty() && Table.isEmpty(); }
};

struct TPrintTemplateRow {
    QString Index; // PRINT_INDEX, the owning list
    QString Id;    // PRINT_ID, also the content's name
    QString Type;  // "M" or "MD"
    QString Name;  // PRINT_NAME, the title the user sees
};

// What a list window hands over when its rows are printed through templates.
struct TPrintRequest {
    QString Index;                     // PRINT_INDEX of the list
    QString Type = QStringLiteral("M"); // the kind of new templates: "M" or "MD"
    QString KindCaption;               // "设置档案资料报表(单表报表模版)"
    TPrintFieldsArray SingleFields;    // offered by "M" templates
    TPrintFieldsArray MasterDetailFields; // offered by "MD" templates
    QStringList DataSetLines;          // "SetDataSet(M,ArchiveForm.Query);"
    TTemplateStorage Storage;
    // The window's rows under the names the data-set lines use, and the rows of every role
    // that no line binds.
    QHash<QString, TReportDataSet *> DataSets;
    TReportDataSet *DefaultDataSet = nullptr;
    // "导到Excel": offered when set, with the rows it writes.
    std::optional<TExcelExport> Excel;
    TReportDataSet *ExcelRows = nullptr;

    // Null for a type that is neither "M" nor "MD".
    const TPrintFieldsArray *FieldsFor(const QString &type) const;
};

namespace PrintTables {

// More templates than this per list are refused (the message says 10).
inline constexpr int kMaxTemplates = 7;
inline const QString kSingleTable = QStringLiteral("M");
inline const QString kMasterDetail = QStringLiteral("MD");

// The templates of a list in PRINT_TYPE order; raises EDBEngineError.
QList<TPrintTemplateRow> List(const QString &index);
// The first template of the list with that title.
std::optional<TPrintTemplateRow> Locate(const QString &index, const QString &name);

struct TContent {
    bool Ok = false;
    QByteArray Bytes;
    QString Message; // why it could not be read
};
TContent LoadContent(const TTemplateStorage &storage, const QString &id);

struct TSaveResult {
    bool Ok = false;
    QString Id;
    QString Message;
};
// Inserts (id empty) or updates the register row with the content, all or nothing.
TSaveResult Save(const TTemplateStorage &storage, const QString &index, const QString &type, const QString &id,
                 const QString &name, const QByteArray &content);

// Every register row of the list with that title; the content stays.
bool DeleteByName(const QString &index, const QString &name);
// One template with its content; the message when it failed, empty when done.
QString Delete(const TTemplateStorage &storage, const QString &index, const QString &id);

} // namespace PrintTables
