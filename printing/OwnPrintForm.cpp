/*
 * Shows a copy of TReportPages in a modeless top-level window that frees itself when closed. The
 * constructor builds a bar of text-only tool buttons. It adds a context menu whose actions also
 * work as window shortcuts, and a scroll area holding one TPreviewPage, then shows page 0.
 * showPage alone sets m_page, the status text and the paging buttons' enabled state; the zoom
 * handlers only change the view. The printer setup and printing share one QPrinter that is created
 * on first setup and kept, so settings chosen there carry over to later prints. The Excel button
 * stays hidden until ShowExcel supplies an export description and rows.
 */
#include "printing/OwnPrintForm.h"

#include "framework/KXBaseFormUnit.h"
#include "printing/PreviewPageUnit.h"
#include "printing/ReportExcelUnit.h"
#include "printing/ReportRunTimeUnit.h"

#include <QAction>
#include <QMenu>
#include <QPrinter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {
// Zoom in multiplies by this factor and zoom out divides by it: from 1.0, two steps in give
// 1.5625. TPreviewPage then bounds the result to 0.2..4.0.
constexpr double kZoomStep = 1.25;
}

TPrevForm::TPrevForm(const TReportPages &pages, QWidget *owner) : QMainWindow(owner), m_pages(pages)
{
    setObjectName(QStringLiteral("PrevForm"));
    setWindowTitle(QStringLiteral("打印预览窗口"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    addToolBar(bar);
    // Each button's QAction returned by addWidget is stored in m_items under the button, so the
    // button can later be shown or hidden through that action.
    auto button = [this, bar](const char *name, const QString &caption, auto handler) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1StringView(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_items.insert(b, bar->addWidget(b));
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    sbtn100 = button("sbtn100", QStringLiteral("按1:1显示"), &TPrevForm::sbtn100Click);
    sbtnAll = button("sbtnAll", QStringLiteral("整页显示"), &TPrevForm::sbtnAllClick);
    bar->addSeparator();
    sbtnFirst = button("sbtnFirst", QStringLiteral("第一页"), &TPrevForm::sbtnFirstClick);
    sbtnPre = button("sbtnPre", QStringLiteral("前一页"), &TPrevForm::sbtnPreClick);
    sbtnNext = button("sbtnNext", QStringLiteral("下一页"), &TPrevForm::sbtnNextClick);
    sbtnEnd = button("sbtnEnd", QStringLiteral("末一页"), &TPrevForm::sbtnEndClick);
    bar->addSeparator();
    PrintSB = button("PrintSB", QStringLiteral("F11 打印"), &TPrevForm::PrintSBClick);
    PdfSB = button("PdfSB", QStringLiteral("PDF"), &TPrevForm::PdfSBClick);
    Button_Excel = button("Button_Excel", QStringLiteral("导到Excel"), &TPrevForm::Button_ExcelClick);
    // Together with WA_DeleteOnClose, closing also frees the window.
    CloseSB = button("CloseSB", QStringLiteral("F4 关闭"), &QWidget::close);
    // A button on a tool bar is hidden through the bar's item.
    m_items.value(Button_Excel)->setVisible(false);

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    // Each menu action is added both to the menu and to the window, and calls the given member
    // function.
    auto item = [this, menu](const char *name, const QString &caption, const QKeySequence &key,
                             void (TPrevForm::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1StringView(name));
        action->setShortcut(key);
        // The keys work without the menu being open.
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    N1 = item("N1", QStringLiteral("打印机设定"), QKeySequence(Qt::CTRL | Qt::Key_P), &TPrevForm::N1Click);
    N5 = item("N5", QStringLiteral("放大"), QKeySequence(Qt::CTRL | Qt::Key_Up), &TPrevForm::N5Click);
    N6 = item("N6", QStringLiteral("缩小"), QKeySequence(Qt::CTRL | Qt::Key_Down), &TPrevForm::N6Click);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("QRPreview"));
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new TPreviewPage(m_scroll);
    // Right-clicking the page opens the menu at the cursor, mapped from page coordinates to screen
    // coordinates.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(m_view->mapToGlobal(at)); });
    m_scroll->setWidget(m_view);
    setCentralWidget(m_scroll);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    m_keys = new TKXKeyPreview(this);
    m_keys->Bind(Qt::Key_F11, PrintSB);
    m_keys->Bind(Qt::Key_F4, CloseSB);
    m_keys->Bind(Qt::Key_Escape, CloseSB);

    resize(1000, 720);
    // m_page is still -1 here, so this first call produces the first-display form of the status
    // text.
    showPage(0);
}

TPrevForm::~TPrevForm() = default;

double TPrevForm::Zoom() const { return m_view->zoom(); }

void TPrevForm::ShowExcel(const TExcelExport &excel, const std::shared_ptr<TReportDataSet> &rows)
{
    m_excel = excel;
    m_excelRows = rows;
    m_items.value(Button_Excel)->setVisible(true);
}

void TPrevForm::showEvent(QShowEvent *event)
{
    // Only a show requested by the program moves the window to the top-left corner; shows coming
    // from the window system keep its position.
    if (!event->spontaneous())
        move(0, 0);
    QMainWindow::showEvent(event);
}

void TPrevForm::showPage(int index)
{
    // With no pages, m_page stays -1, PageNumber reports 0, and the paging buttons keep their
    // initial state.
    if (m_pages.isEmpty())
        return;
    const bool first = m_page < 0;
    // Out-of-range requests are clamped: Next on page 5 of 5 asks for index 5, which becomes 4.
    m_page = qBound(0, index, m_pages.size() - 1);
    TReportTemplate page;
    // If Page cannot fill the template, an empty template is shown instead of the previous page.
    m_view->setPage(m_pages.Page(m_page, page) ? page : TReportTemplate());
    // The first display has no blank after the comma.
    statusBar()->showMessage(QStringLiteral("总共") + QString::number(m_pages.size())
                             + (first ? QStringLiteral("页,第") : QStringLiteral("页, 第"))
                             + QString::number(m_page + 1) + QStringLiteral("页"));
    // On a single page all four paging buttons are disabled; on the first page only Next and End
    // are enabled.
    sbtnFirst->setEnabled(m_page > 0);
    sbtnPre->setEnabled(m_page > 0);
    sbtnNext->setEnabled(m_page < m_pages.size() - 1);
    sbtnEnd->setEnabled(m_page < m_pages.size() - 1);
}

void TPrevForm::sbtn100Click() { m_view->setZoom(1.0); }
// The 4 pixels taken off the viewport leave a small gap around the page; setZoom still bounds the
// fitted value.
void TPrevForm::sbtnAllClick() { m_view->setZoom(m_view->FitZoom(m_scroll->viewport()->size() - QSize(4, 4))); }
void TPrevForm::sbtnFirstClick() { showPage(0); }
void TPrevForm::sbtnPreClick() { showPage(m_page - 1); }
void TPrevForm::sbtnNextClick() { showPage(m_page + 1); }
void TPrevForm::sbtnEndClick() { showPage(m_pages.size() - 1); }
void TPrevForm::N5Click() { m_view->setZoom(m_view->zoom() * kZoomStep); }
void TPrevForm::N6Click() { m_view->setZoom(m_view->zoom() / kZoomStep); }

void TPrevForm::PrintSBClick()
{
    // The button is disabled during the call so that a second F11 or click cannot start another
    // print. No abort flag is passed, and no printer is passed until N1 has created one.
    PrintSB->setEnabled(false);
    TReportRunTime::PrintPages(m_pages, true, this, nullptr, m_printer.get());
    PrintSB->setEnabled(true);
}

// DocumentName is offered as the PDF's file name.
void TPrevForm::PdfSBClick() { TReportRunTime::SavePdf(m_pages, DocumentName); }

void TPrevForm::Button_ExcelClick()
{
    // Before ShowExcel is called the rows are null, so the click does nothing.
    if (m_excelRows)
        ExportReportRows(m_excel, m_excelRows.get());
}

void TPrevForm::N1Click()
{
    // The printer is created once, at high resolution, and kept for the window's lifetime.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    TReportRunTime::SetUpPrinter(*m_printer, this);
}
