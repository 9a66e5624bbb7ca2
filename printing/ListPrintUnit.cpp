/*
 * Holds the print entry points of the list windows. The archive functions wrap the window's
 * queries in local TQueryDataSet objects, build a request through PrintRequests, and run
 * TSelectPrintTableForm on it. The fixed lists describe their columns as a TListReport and an
 * optional TExcelExport, copy the rows into a shared TMemoryDataSet, and hand everything to
 * FixedList. FixedList lays the pages out under a progress scope and opens a preview that owns
 * nothing beyond its parent link.
 */
#include "printing/ListPrintUnit.h"

#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "printing/OwnPrintForm.h"
#include "printing/PrintRequestLogic.h"
#include "printing/SelectPrintTableFormUnit.h"

namespace ListPrint {

namespace {
void Show(QWidget *owner, const TPrintRequest &request)
{
    TSelectPrintTableForm form(request, owner);
    ExecModal(&form);
}
} // namespace

void ArchiveList(QWidget *owner, TKXQuery *archives, const QString &topCode)
{
    TQueryDataSet rows(archives);
    // The request gets the address of rows, which is a local, so it is valid only within this
    // call. Show runs the form here through ExecModal.
    Show(owner, PrintRequests::ArchiveList(topCode, &rows));
}

void ArchiveCurrent(QWidget *owner, TKXQuery *archives, const QString &topCode)
{
    // The only difference from ArchiveList is the data set, built with TRows::Current instead of
    // the default, under the same ArchiveList request.
    TQueryDataSet row(archives, TQueryDataSet::TRows::Current);
    Show(owner, PrintRequests::ArchiveList(topCode, &row));
}

void ArchiveItems(QWidget *owner, TKXQuery *archives, TKXQuery *items, const QString &topCode)
{
    TQueryDataSet master(archives), detail(items);
    Show(owner, PrintRequests::ArchiveItems(topCode, &master, &detail));
}

void ArchiveLendings(QWidget *owner, TKXQuery *archives, TKXQuery *lendings, const QString &topCode)
{
    TQueryDataSet master(archives), detail(lendings);
    Show(owner, PrintRequests::ArchiveLendings(topCode, &master, &detail));
}

void IntakeList(QWidget *owner, TKXQuery *intake, const QString &topCode)
{
    TQueryDataSet rows(intake);
    Show(owner, PrintRequests::IntakeList(topCode, &rows));
}

void DetailQuery(QWidget *owner, TKXQuery *rows, const QString &topCode)
{
    TQueryDataSet set(rows);
    Show(owner, PrintRequests::DetailQuery(topCode, &set));
}

void LendQuery(QWidget *owner, TKXQuery *rows, const QString &topCode, const QString &numberTitle,
               const QString &nameTitle)
{
    TQueryDataSet set(rows);
    Show(owner, PrintRequests::LendQuery(topCode, &set, numberTitle, nameTitle));
}

TPrevForm *CategoryList(QWidget *owner, const QString &code, bool numberColumn)
{
    const ListReport::TCategoryList list = ListReport::CategoryList(code, numberColumn);
    return FixedList(owner, list.Report, list.Rows, list.Excel);
}

TPrevForm *UserList(QWidget *owner, TKXQuery *users)
{
    TListReport report;
    report.Title = QStringLiteral("用户列表");
    report.Company = CompanyName;
    report.PrintDate = WorkDate;
    report.TotalCaption = QStringLiteral("共:");
    report.PageCaption = QStringLiteral("第:");
    // The widths are millimetres: 25 + 40 + 20 + 28 + 77 = 190. That is A4's 210 less the two 10
    // mm margins that ListReport::Build sets. Align 1 centres a column.
    report.Columns = {{QStringLiteral("USE_ID"), QStringLiteral("用户编号"), 25, 0},
                      {QStringLiteral("USE_NAME"), QStringLiteral("用户姓名"), 40, 0},
                      {QStringLiteral("STOP_RIGHT"), QStringLiteral("用户状态"), 20, 1},
                      {QStringLiteral("CREATE_DATE"), QStringLiteral("注册日期"), 28, 1},
                      {QStringLiteral("NOTE"), QStringLiteral("备注"), 77, 0}};
    TExcelExport excel;
    excel.ReportName = report.Title;
    // The export puts NOTE before CREATE_DATE and gives the date a different title from the
    // printed column. Both read the same copied rows.
    excel.Columns = {{QStringLiteral("USE_ID"), {}, QStringLiteral("用户编号")},
                     {QStringLiteral("USE_NAME"), {}, QStringLiteral("用户姓名")},
                     {QStringLiteral("STOP_RIGHT"), {}, QStringLiteral("用户状态")},
                     {QStringLiteral("NOTE"), {}, QStringLiteral("备注")},
                     {QStringLiteral("CREATE_DATE"), {}, QStringLiteral("建档日期")}};
    // What was printed is what is exported, even when the window's rows change meanwhile.
    const TQueryDataSet listed(users);
    // CopyOf keeps only these five fields, which cover every printed and exported column. The
    // shared_ptr lets the preview keep the rows for the export after this function returns.
    auto rows = std::make_shared<TMemoryDataSet>(TMemoryDataSet::CopyOf(
        listed, {QStringLiteral("USE_ID"), QStringLiteral("USE_NAME"), QStringLiteral("STOP_RIGHT"),
                 QStringLiteral("CREATE_DATE"), QStringLiteral("NOTE")}));
    return FixedList(owner, report, rows, excel);
}

TPrevForm *OperationLogList(QWidget *owner, TKXQuery *entries)
{
    TListReport report;
    report.Title = QStringLiteral("操作日志");
    report.Company = CompanyName;
    report.PrintDate = WorkDate;
    report.Columns = {{QStringLiteral("LOG_TIME"), QStringLiteral("时间"), 34, 0},
                      {QStringLiteral("USE_NAME"), QStringLiteral("用户"), 18, 0},
                      {QStringLiteral("LOG_ACTION"), QStringLiteral("操作"), 16, 1},
                      {QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), 26, 0},
                      {QStringLiteral("RECORD_KEY"), QStringLiteral("记录"), 24, 0},
                      {QStringLiteral("LOG_CHANGES"), QStringLiteral("修改内容"), 72, 0}};
    // columns and captions pair up by index in the export loop, so both lists must keep the same
    // length and order (11 each). The copy keeps all 11 fields, while only six are printed: 34 +
    // 18 + 16 + 26 + 24 + 72 = 190 mm.
    const QStringList columns{QStringLiteral("LOG_SEQ"),      QStringLiteral("LOG_TIME"),   QStringLiteral("USE_NAME"),
                              QStringLiteral("PC_NAME"),      QStringLiteral("LOG_ACTION"), QStringLiteral("TABLE_NAME"),
                              QStringLiteral("RECORD_KEY"),   QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME"),
                              QStringLiteral("LOG_CHANGES"),  QStringLiteral("ENTRY_HASH")};
    const QStringList captions{QStringLiteral("序号"),   QStringLiteral("时间"),     QStringLiteral("用户"),
                               QStringLiteral("电脑"),   QStringLiteral("操作"),     QStringLiteral("数据表"),
                               QStringLiteral("记录"),   QStringLiteral("档案编号"), QStringLiteral("档案名称"),
                               QStringLiteral("修改内容"), QStringLiteral("SHA-256")};
    TExcelExport excel;
    excel.ReportName = report.Title;
    for (qsizetype i = 0; i < columns.size(); ++i)
        excel.Columns << TExcelFieldName{columns[i], {}, captions[i]};
    const TQueryDataSet listed(entries);
    auto rows = std::make_shared<TMemoryDataSet>(TMemoryDataSet::CopyOf(listed, columns));
    return FixedList(owner, report, rows, excel);
}

TPrevForm *FixedList(QWidget *owner, const TListReport &report, const std::shared_ptr<TReportDataSet> &rows,
                     const std::optional<TExcelExport> &excel)
{
    // rows must not be null. An empty set stops here, before any layout or progress window.
    if (rows->RecordCount() == 0) {
        ShowInfo(QStringLiteral("没有数据"));
        return nullptr;
    }
    QList<TReportTemplate> pages;
    {
        // The braces end the progress scope and the measurer before the preview is created. If
        // stop was pressed, Build returns no pages, and the function returns null.
        TProgressScope progress(QStringLiteral("正在形成报表......"));
        TQtTextMeasurer measure;
        pages = ListReport::Build(report, *rows, measure, progress);
    }
    if (pages.isEmpty())
        return nullptr;
    // The preview is parented to owner, and the caller only gets the pointer. The export is given
    // the same shared rows the pages were built from.
    auto *preview = new TPrevForm(pages, owner);
    preview->DocumentName = report.Title;
    if (excel)
        preview->ShowExcel(*excel, rows);
    preview->showMaximized();
    preview->raise();
    preview->activateWindow();
    return preview;
}

} // namespace ListPrint
