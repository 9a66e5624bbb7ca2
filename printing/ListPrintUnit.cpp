#include "printing/ListPrintUnit.h"

#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/KXFun.h"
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
    Show(owner, PrintRequests::ArchiveList(topCode, &rows));
}

void ArchiveCurrent(QWidget *owner, TKXQuery *archives, const QString &topCode)
{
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

TPrevForm *FixedList(QWidget *owner, const TListReport &report, const TReportDataSet &rows,
                     const QList<QPair<QString, QString>> &exportColumns, bool exportNumbers)
{
    if (rows.RecordCount() == 0) {
        ShowInfo(QStringLiteral("没有数据"));
        return nullptr;
    }
    QList<TReportTemplate> pages;
    {
        TProgressScope progress(QStringLiteral("正在形成报表......"));
        TQtTextMeasurer measure;
        pages = ListReport::Build(report, rows, measure, progress);
    }
    if (pages.isEmpty())
        return nullptr;
    auto *preview = new TPrevForm(pages, owner);
    preview->DocumentName = report.Title;
    if (!exportColumns.isEmpty()) {
        QStringList fields;
        for (const auto &column : exportColumns)
            fields << column.first;
        TListExport description;
        description.ReportName = report.Title;
        description.Columns = exportColumns;
        description.SerialNumber = exportNumbers;
        // What was printed is what is exported, even when the window's rows change meanwhile.
        description.Rows = std::make_shared<TMemoryDataSet>(TMemoryDataSet::CopyOf(rows, fields));
        preview->ShowExcel(description);
    }
    preview->showMaximized();
    preview->raise();
    preview->activateWindow();
    return preview;
}

} // namespace ListPrint
