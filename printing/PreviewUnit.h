#pragma once
// "打印预览": the built pages one at a time, with paging, zoom, printing and a PDF copy.
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class TPreviewPage;

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewForm(const QList<QByteArray> &pages, QWidget *owner = nullptr);
    ~TPreviewForm() override;

    QPushButton *btnFirst;
    QPushButton *btnPrior;
    QPushButton *btnNext;
    QPushButton *btnLast;
    QPushButton *btnZoomIn;
    QPushButton *btnZoomOut;
    QPushButton *btnFit;
    QPushButton *btnSetup;
    QPushButton *btnPrint;
    QPushButton *btnAbort;
    QPushButton *btnPdf;
    QPushButton *Button_Excel;
    QPushButton *btnClose;
    QLabel *StatusLabel;

    const QList<QByteArray> &Pages() const { return m_pages; }
    int PageNumber() const { return m_page + 1; }
    int PageCount() const { return int(m_pages.size()); }
    double Zoom() const;

    void btnFirstClick();
    void btnPriorClick();
    void btnNextClick();
    void btnLastClick();
    void btnZoomInClick();
    void btnZoomOutClick();
    // "最适合的宿放比例": the whole page in the window.
    void btnFitClick();
    // "打印设置": the printer the next print goes to.
    void btnSetupClick();
    void btnPrintClick();
    void btnAbortClick();
    void btnPdfClick();
    // "导到Excel": enabled when the opening window hands its export over.
    void SetExcelExport(std::function<void()> exportRows);

private:
    void showPage(int index);

    QList<QByteArray> m_pages;
    std::unique_ptr<QPrinter> m_printer;
    int m_page = 0;
    bool m_abort = false;
    QScrollArea *m_scroll;
    TPreviewPage *m_view;
    std::function<void()> m_exportRows;
};
