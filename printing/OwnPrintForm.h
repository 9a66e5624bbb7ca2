#pragma once
// "打印预览窗口": the pages of a fixed list report, with zoom, paging, printing, a PDF copy and,
// where the list window offers it, "导到Excel". Modeless, maximised and kept above the other
// windows; freed when closed.
#include "excel/ExcelExportLogic.h"
#include "printing/ReportDataSetLogic.h"
#include "printing/ReportDrawUnit.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

class QAction;
class QPrinter;
class QScrollArea;
class QToolButton;
class TKXKeyPreview;
class TPreviewPage;

class TPrevForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TPrevForm(const TReportPages &pages, QWidget *owner = nullptr);
    ~TPrevForm() override;

    QToolButton *sbtn100;
    QToolButton *sbtnAll;
    QToolButton *sbtnFirst;
    QToolButton *sbtnPre;
    QToolButton *sbtnNext;
    QToolButton *sbtnEnd;
    QToolButton *PrintSB;
    QToolButton *PdfSB;
    QToolButton *Button_Excel; // hidden unless the list window offers the export
    QToolButton *CloseSB;
    QAction *N1; // "打印机设定"
    QAction *N5; // "放大"
    QAction *N6; // "缩小"

    // Shows "导到Excel", which writes rows as excel describes.
    void ShowExcel(const TExcelExport &excel, const std::shared_ptr<TReportDataSet> &rows);
    // The PDF copy's proposed file name (without ".pdf").
    QString DocumentName;

    int PageCount() const { return m_pages.size(); }
    int PageNumber() const { return m_page + 1; }
    double Zoom() const;
    const TReportPages &Pages() const { return m_pages; }

    void sbtn100Click();
    void sbtnAllClick();
    void sbtnFirstClick();
    void sbtnPreClick();
    void sbtnNextClick();
    void sbtnEndClick();
    void PrintSBClick();
    void PdfSBClick();
    void Button_ExcelClick();
    void N1Click();
    void N5Click();
    void N6Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPage(int index);

    TReportPages m_pages;
    TExcelExport m_excel;
    std::shared_ptr<TReportDataSet> m_excelRows;
    std::unique_ptr<QPrinter> m_printer;
    int m_page = -1;
    QScrollArea *m_scroll;
    TPreviewPage *m_view;
    TKXKeyPreview *m_keys;
    QHash<QToolButton *, QAction *> m_items; // each tool button's item on the bar
};
