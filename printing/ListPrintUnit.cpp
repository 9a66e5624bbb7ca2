#include "printing/ListPrintUnit.h"

#include "controls/ModalUnit.h"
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

} // namespace ListPrint
