/*
 * Builds the two data-window layouts: a single-query window with a panel in its body, and a
 * master-detail window whose two pages each hold one grid on one query. Each query made here gets
 * an object name, the database name and a form host before it is used, and each data source wraps
 * exactly one query. In the master-detail window the tool bar follows the page shown: a page
 * switch binds the other page's source with false, then the shown page's source with true.
 */
#include "framework/KXDFormUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/EngineUnit.h"
#include "data/KXQueryUnit.h"
#include "framework/KXFormHostUnit.h"
#include "framework/KXPageControlUnit.h"

#include <QAction>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TKXQuery *newQuery(QWidget *window, const char *name)
{
    auto *query = new TKXQuery(window);
    query->setObjectName(QString::fromLatin1(name));
    // Windows open their queries as soon as they are built.
    query->SetDatabaseName(kDatabaseName);
    AttachFormHost(window, query);
    return query;
}

TKXDataSource *newSource(QWidget *window, const char *name, TKXQuery *query)
{
    auto *source = new TKXDataSource(window);
    source->setObjectName(QString::fromLatin1(name));
    source->SetDataSet(query);
    return source;
}

} // namespace

TKXDForm::TKXDForm(QWidget *owner) : TKXAppForm(owner)
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Body->addWidget(Panel1, 1);
    Query = newQuery(this, "Query");
    DS = newSource(this, "DS", Query);
    // The single source takes the tool bar for the window's whole life; only the check button is
    // hidden here.
    BindButtons(DS, true);
    SetButtonVisible(button_check, false);
}

TKXMDForm::TKXMDForm(QWidget *owner) : TKXAppForm(owner)
{
    PageControl1 = new TKXPageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Body->addWidget(PageControl1, 1);
    QyMaster = newQuery(this, "QyMaster");
    QyDetail = newQuery(this, "QyDetail");
    // Each query is told its partner, so master and detail know one another from the start.
    QyMaster->QyDetail = QyDetail;
    QyDetail->QyMaster = QyMaster;
    DSMaster = newSource(this, "DSMaster", QyMaster);
    DSDetail = newSource(this, "DSDetail", QyDetail);

    // Each sheet is a page with no margins holding one grid on query; grid is written through the
    // reference, so the caller's member is set before the sheet is returned.
    auto addSheet = [this](const char *name, const QString &caption, const char *gridName, TKXQuery *query,
                           TKXNDBGrid *&grid) {
        auto *sheet = new QWidget(PageControl1);
        sheet->setObjectName(QString::fromLatin1(name));
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new TKXNDBGrid(sheet);
        grid->setObjectName(QString::fromLatin1(gridName));
        grid->SetDataSet(query);
        layout->addWidget(grid);
        PageControl1->addTab(sheet, caption);
        return sheet;
    };
    TabSheet1 = addSheet("TabSheet1", QStringLiteral("主档"), "DBGrid1", QyMaster, DBGrid1);
    TabSheet2 = addSheet("TabSheet2", QStringLiteral("从档"), "DBGrid2", QyDetail, DBGrid2);
    // The page control checks these two sources before any page change, and uses QyMaster to
    // refuse leaving the first page while the master is empty.
    PageControl1->DataSources[0] = DSMaster;
    PageControl1->DataSources[1] = DSDetail;
    PageControl1->QyMaster = QyMaster;

    connect(PageControl1, &QTabWidget::currentChanged, this, &TKXMDForm::followPage);
    // The first page became current while the tabs were added, before the connect, so the initial
    // binding is made by hand.
    followPage();
}

TKXQuery *TKXMDForm::ActiveQuery() const
{
    // Any page other than TabSheet2 counts as the master page, including when no page is current.
    return PageControl1->currentWidget() == TabSheet2 ? QyDetail : QyMaster;
}

void TKXMDForm::followPage()
{
    const bool detail = ActiveQuery() == QyDetail;
    // The order matters: the source of the page not shown is bound with false first, so the last
    // call always concerns the page shown, e.g. on the detail page DSMaster gets false and then
    // DSDetail gets true.
    BindButtons(detail ? DSMaster : DSDetail, false);
    BindButtons(detail ? DSDetail : DSMaster, true);
}
