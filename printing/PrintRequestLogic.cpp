/*
 * Builds the TPrintRequest each list window hands over. Every public builder chooses a list key,
 * which is the top code alone or followed by D, N, Q or L. It also chooses a template kind, a
 * storage place (the data folder or a table), the fields templates may use, how rows are bound,
 * and an Excel export. ArchiveFields, ItemFields and LendFields assemble fields from
 * LoadFieldDefinitions and fixed audit fields, and are called again to build the Excel columns.
 * Master-detail builders bind roles M and D to query names through SetDataSet lines; the query
 * builders set DefaultDataSet instead.
 */
#include "printing/PrintRequestLogic.h"

#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"

namespace PrintRequests {

namespace {

// The archive rows are registered under this name in DataSets and named by the SetDataSet lines of
// the three archive builders.
const QString kArchiveSet = QStringLiteral("ArchiveForm.Query");
const QString kSingleCaption = QStringLiteral("设置档案资料报表(单表报表模版)");

TPrintField Field(const QString &name, const QString &caption, const QString &role, bool master, bool detail)
{
    return {name, caption, role, master, detail};
}

// For example, Line("M", "ArchiveForm.Query") gives "SetDataSet(M,ArchiveForm.Query);".
QString Line(const QString &role, const QString &dataSet)
{
    return QStringLiteral("SetDataSet(") + role + u',' + dataSet + QStringLiteral(");");
}

// The four audit fields are appended after whatever fields are already in the list.
void AddAudit(TPrintFieldsArray &fields, const QString &role, bool master, bool detail)
{
    fields << Field(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), role, master, detail)
           << Field(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), role, master, detail)
           << Field(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), role, master, detail)
           << Field(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), role, master, detail);
}

// The export of a list: its print list's fields under their captions, into a worksheet of that name.
void OfferExcel(TPrintRequest &r, const QString &reportName, const TPrintFieldsArray &fields, TReportDataSet *rows,
                const TExcelFieldArray &titles = {})
{
    TExcelExport excel;
    excel.ReportName = reportName;
    for (const TPrintField &f : fields)
        excel.Columns << TExcelFieldName{f.FieldName, {}, f.Caption};
    excel.Titles = titles;
    r.Excel = excel;
    r.ExcelRows = rows;
}

// The two title lines of an archive's dependants: its number and its name under their captions.
TExcelFieldArray ArchiveTitles(const QString &topCode, TReportDataSet *archives)
{
    TExcelFieldArray titles;
    const TFieldDefinitions definitions = LoadFieldDefinitions(topCode, false);
    // With no archive data set, or no current row, the titles keep their captions but their texts
    // are empty.
    const int row = archives ? archives->CurrentRow() : -1;
    for (const auto &[field, fallback] : {std::pair{QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号")},
                                          std::pair{QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称")}}) {
        // A defined display name replaces the fallback caption; without a definition the fallback
        // is used.
        const TFieldDefinition *d = FieldDefinitions::Find(definitions, field);
        const QString text = row >= 0 ? archives->DisplayText(archives->Value(row, field)) : QString();
        titles << TExcelFieldName{text, {}, d ? d->DisplayName : fallback};
    }
    return titles;
}

TPrintRequest InDataFolder(const QString &index, const QString &type, const QString &caption)
{
    TPrintRequest r;
    r.Index = index;
    r.Type = type;
    r.KindCaption = caption;
    // Templates built through this helper are stored as files in DataPath.
    r.Storage.Directory = DataPath;
    return r;
}

} // namespace

TPrintFieldsArray ArchiveFields(const QString &topCode, bool master, bool detail)
{
    const QString role = QStringLiteral("M");
    // "档案类别" always comes first, ahead of the defined fields and the audit fields.
    TPrintFieldsArray fields{Field(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), role, master, detail)};
    for (const TFieldDefinition &d : LoadFieldDefinitions(topCode, false))
        fields << Field(d.FieldName, d.DisplayName, role, master, detail);
    AddAudit(fields, role, master, detail);
    return fields;
}

TPrintFieldsArray ItemFields(const QString &topCode, bool master)
{
    TPrintFieldsArray fields;
    for (const TFieldDefinition &d : LoadFieldDefinitions(topCode, true))
        fields << Field(d.FieldName, d.DisplayName, QStringLiteral("D"), master, true);
    return fields;
}

TPrintFieldsArray LendFields()
{
    const QString role = QStringLiteral("D");
    TPrintFieldsArray fields{Field(QStringLiteral("LEND_ID"), QStringLiteral("借阅编号"), role, false, true),
                             Field(QStringLiteral("LEND_DATE"), QStringLiteral("借阅日期"), role, false, true),
                             Field(QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员"), role, false, true),
                             Field(QStringLiteral("RETURN_LIMIT_DATE"), QStringLiteral("归还期限"), role, false, true),
                             Field(QStringLiteral("RETURN_DATE"), QStringLiteral("归还日期"), role, false, true),
                             Field(QStringLiteral("NOTE"), QStringLiteral("借阅备注"), role, false, true)};
    AddAudit(fields, role, false, true);
    return fields;
}

TPrintRequest ArchiveList(const QString &topCode, TReportDataSet *archives)
{
    TPrintRequest r = InDataFolder(topCode, PrintTables::kSingleTable, kSingleCaption);
    // Both field lists are the same, so a template of either kind offers the same choices.
    r.SingleFields = r.MasterDetailFields = ArchiveFields(topCode, true, true);
    r.DataSetLines = {Line(QStringLiteral("M"), kArchiveSet)};
    r.DataSets.insert(kArchiveSet, archives);
    OfferExcel(r, QStringLiteral("档案资料"), r.SingleFields, archives);
    return r;
}

TPrintRequest ArchiveItems(const QString &topCode, TReportDataSet *archives, TReportDataSet *items)
{
    const QString itemSet = QStringLiteral("SelectArchivesDetailForm.Query");
    // The 'D' suffix keeps these templates under a different key from the archive list's.
    TPrintRequest r = InDataFolder(topCode + u'D', PrintTables::kMasterDetail,
                                   QStringLiteral("设置") + DetailName + QStringLiteral("报表(主从报表模版)"));
    // The archive fields are marked master-only and come first, followed by the item fields marked
    // detail-only.
    r.MasterDetailFields = ArchiveFields(topCode, true, false) + ItemFields(topCode, false);
    r.SingleFields = r.MasterDetailFields;
    r.DataSetLines = {Line(QStringLiteral("M"), kArchiveSet), Line(QStringLiteral("D"), itemSet)};
    r.DataSets.insert(kArchiveSet, archives);
    r.DataSets.insert(itemSet, items);
    // The Excel export writes only the item rows, with the current archive's number and name as
    // its two title lines.
    OfferExcel(r, DetailName, ItemFields(topCode, false), items, ArchiveTitles(topCode, archives));
    return r;
}

TPrintRequest ArchiveLendings(const QString &topCode, TReportDataSet *archives, TReportDataSet *lendings)
{
    const QString lendSet = QStringLiteral("SelectArchivesLendForm.Query");
    TPrintRequest r = InDataFolder(topCode + u'N', PrintTables::kMasterDetail,
                                   QStringLiteral("设置档案借阅报表(主从报表模版)"));
    r.MasterDetailFields = ArchiveFields(topCode, true, false) + LendFields();
    r.SingleFields = r.MasterDetailFields;
    r.DataSetLines = {Line(QStringLiteral("M"), kArchiveSet), Line(QStringLiteral("D"), lendSet)};
    r.DataSets.insert(kArchiveSet, archives);
    r.DataSets.insert(lendSet, lendings);
    // As for items: only the lending rows are exported, titled by the current archive.
    OfferExcel(r, QStringLiteral("档案借阅"), LendFields(), lendings, ArchiveTitles(topCode, archives));
    return r;
}

TPrintRequest IntakeList(const QString &topCode, TReportDataSet *intake)
{
    const QString intakeSet = QStringLiteral("IntoArchiveForm.Query");
    TPrintRequest r;
    r.Index = topCode;
    r.Type = PrintTables::kSingleTable;
    r.KindCaption = kSingleCaption;
    // Unlike the other builders, templates are kept in a table; Storage.Directory is left at its
    // default.
    r.Storage.Table = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");
    r.SingleFields = r.MasterDetailFields = ArchiveFields(topCode, true, true);
    r.DataSetLines = {Line(QStringLiteral("M"), intakeSet)};
    r.DataSets.insert(intakeSet, intake);
    OfferExcel(r, QStringLiteral("档案资料"), r.SingleFields, intake);
    return r;
}

TPrintRequest DetailQuery(const QString &topCode, TReportDataSet *rows)
{
    TPrintRequest r = InDataFolder(topCode + u'Q', PrintTables::kSingleTable,
                                   QStringLiteral("设置") + DetailName + QStringLiteral("查询报表(单表报表模版)"));
    r.SingleFields = r.MasterDetailFields = ItemFields(topCode, true);
    // No SetDataSet lines are built; the rows are bound through DefaultDataSet instead.
    r.DefaultDataSet = rows;
    OfferExcel(r, DetailName + QStringLiteral("查询"), r.SingleFields, rows);
    return r;
}

TPrintRequest LendQuery(const QString &topCode, TReportDataSet *rows, const QString &numberTitle,
                        const QString &nameTitle)
{
    TPrintRequest r = InDataFolder(topCode + u'L', PrintTables::kSingleTable,
                                   QStringLiteral("设置档案借阅资料报表(单表报表模版)"));
    TPrintFieldsArray fields;
    // f is a copy, so changing it leaves LendFields' own result alone. Every field, the audit
    // fields included, moves to role M and is marked master.
    for (TPrintField f : LendFields()) {
        f.Role = QStringLiteral("M");
        f.Master = true;
        if (f.FieldName == QLatin1StringView("NOTE"))
            f.Caption = QStringLiteral("备注");
        fields << f;
        // The archive number and name are inserted right after LEND_NAME. The order becomes
        // LEND_ID, LEND_DATE, LEND_NAME, ARCHIVE_ID, ARCHIVE_NAME, RETURN_LIMIT_DATE, RETURN_DATE,
        // NOTE, then the audit fields.
        if (f.FieldName == QLatin1StringView("LEND_NAME"))
            fields << Field(QStringLiteral("ARCHIVE_ID"), numberTitle, f.Role, true, true)
                   << Field(QStringLiteral("ARCHIVE_NAME"), nameTitle, f.Role, true, true);
    }
    r.SingleFields = r.MasterDetailFields = fields;
    r.DefaultDataSet = rows;
    // The Excel columns follow this same order and captions, including the "备注" caption.
    OfferExcel(r, QStringLiteral("档案借阅资料"), fields, rows);
    return r;
}

} // namespace PrintRequests
