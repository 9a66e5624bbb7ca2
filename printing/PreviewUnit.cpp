/*
 * Previews pages stored as serialized byte arrays; each page is decoded with ReportStream::Read
 * only when it is shown. The dialog stacks a row of buttons, a scroll area holding a TPreviewPage
 * and a status label, and adds keyboard shortcuts that call the same handlers as the buttons.
 * showPage clamps the index and refreshes the view, the status text and the paging buttons.
 * Printing hands PrintPages the address of m_abort, which btnAbortClick sets. The Excel export is
 * a callback the opening window supplies through SetExcelExport.
 */
#include "printing/PreviewUnit.h"

#include "printing/PreviewPageUnit.h"
#include "printing/ReportRunTimeUnit.h"
#include "printing/ReportStreamLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

TPreviewForm::TPreviewForm(const QList<QByteArray> &pages, QWidget *owner) : QDialog(owner), m_pages(pages)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("打印预览"));
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const char *name, const QString &caption, void (TPreviewForm::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1StringView(name));
        // Without autoDefault, pressing Enter in the dialog does not press whichever bar button
        // last had focus.
        b->setAutoDefault(false);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    btnFirst = button("btnFirst", QStringLiteral("第一页"), &TPreviewForm::btnFirstClick);
    btnPrior = button("btnPrior", QStringLiteral("上一页"), &TPreviewForm::btnPriorClick);
    btnNext = button("btnNext", QStringLiteral("下一页"), &TPreviewForm::btnNextClick);
    btnLast = button("btnLast", QStringLiteral("最后一页"), &TPreviewForm::btnLastClick);
    btnZoomIn = button("btnZoomIn", QStringLiteral("放大"), &TPreviewForm::btnZoomInClick);
    btnZoomOut = button("btnZoomOut", QStringLiteral("缩小"), &TPreviewForm::btnZoomOutClick);
    btnFit = button("btnFit", QStringLiteral("最适合的宿放比例"), &TPreviewForm::btnFitClick);
    btnSetup = button("btnSetup", QStringLiteral("打印设置"), &TPreviewForm::btnSetupClick);
    btnPrint = button("btnPrint", QStringLiteral("打印"), &TPreviewForm::btnPrintClick);
    btnAbort = button("btnAbort", QStringLiteral("中止打印"), &TPreviewForm::btnAbortClick);
    btnPdf = button("btnPdf", QStringLiteral("PDF"), &TPreviewForm::btnPdfClick);
    // This button is built apart from the helper because it calls the stored callback instead of a
    // member function.
    Button_Excel = new QPushButton(QStringLiteral("导到Excel"), this);
    Button_Excel->setObjectName(QStringLiteral("Button_Excel"));
    // Only a list that describes its export offers one.
    Button_Excel->setEnabled(false);
    // An empty std::function must not be called, so the click is ignored until SetExcelExport
    // supplies one.
    connect(Button_Excel, &QPushButton::clicked, this, [this] {
        if (m_exportRows)
            m_exportRows();
    });
    bar->addWidget(Button_Excel);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    // reject closes the dialog; when it runs modally, exec returns Rejected.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(btnClose);
    bar->addStretch();
    // Abort is enabled only while btnPrintClick is running.
    btnAbort->setEnabled(false);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new TPreviewPage(m_scroll);
    m_scroll->setWidget(m_view);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(StatusLabel);
    resize(1000, 720);

    // PageDown and PageUp go through the same clamping as the buttons, so on the last page
    // PageDown shows it again.
    new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { btnNextClick(); });
    new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { btnPriorClick(); });
    new QShortcut(QKeySequence(Qt::Key_F11), this, [this] { btnPrintClick(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), this, [this] { btnZoomInClick(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), this, [this] { btnZoomOutClick(); });
    showPage(0);
}

TPreviewForm::~TPreviewForm() = default;

double TPreviewForm::Zoom() const { return m_view->zoom(); }

void TPreviewForm::showPage(int index)
{
    if (m_pages.isEmpty())
        return;
    // size() is qsizetype and is cast so that qBound gets three ints.
    m_page = qBound(0, index, int(m_pages.size()) - 1);
    const ReportStream::TReadResult read = ReportStream::Read(m_pages[m_page]);
    // A page that cannot be read shows as an empty template instead of keeping the previous page.
    m_view->setPage(read.ok() ? read.Template : TReportTemplate());
    // For example, on the second of three pages this shows "总共3页, 第2页".
    StatusLabel->setText(QStringLiteral("总共") + QString::number(m_pages.size()) + QStringLiteral("页, 第")
                         + QString::number(m_page + 1) + QStringLiteral("页"));
    btnFirst->setEnabled(m_page > 0);
    btnPrior->setEnabled(m_page > 0);
    btnNext->setEnabled(m_page < m_pages.size() - 1);
    btnLast->setEnabled(m_page < m_pages.size() - 1);
}

void TPreviewForm::btnFirstClick() { showPage(0); }
void TPreviewForm::btnPriorClick() { showPage(m_page - 1); }
void TPreviewForm::btnNextClick() { showPage(m_page + 1); }
void TPreviewForm::btnLastClick() { showPage(int(m_pages.size()) - 1); }
void TPreviewForm::btnZoomInClick() { m_view->setZoom(m_view->zoom() * 1.25); }
void TPreviewForm::btnZoomOutClick() { m_view->setZoom(m_view->zoom() / 1.25); }

void TPreviewForm::btnFitClick() { m_view->setZoom(m_view->FitZoom(m_scroll->viewport()->size() - QSize(4, 4))); }

void TPreviewForm::btnSetupClick()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    TReportRunTime::SetUpPrinter(*m_printer, this);
}

void TPreviewForm::btnPrintClick()
{
    // m_abort is cleared first so that an abort from an earlier print does not stop this one.
    m_abort = false;
    btnAbort->setEnabled(true);
    btnPrint->setEnabled(false);
    // Until btnSetupClick has run, m_printer is null and no printer is passed.
    TReportRunTime::PrintPages(m_pages, true, this, &m_abort, m_printer.get());
    btnPrint->setEnabled(true);
    btnAbort->setEnabled(false);
}

void TPreviewForm::btnAbortClick() { m_abort = true; }

void TPreviewForm::SetExcelExport(std::function<void()> exportRows)
{
    m_exportRows = std::move(exportRows);
    // Passing an empty function disables the button again.
    Button_Excel->setEnabled(bool(m_exportRows));
}

// Unlike TPrevForm, no document name is passed here.
void TPreviewForm::btnPdfClick() { TReportRunTime::SavePdf(m_pages); }
