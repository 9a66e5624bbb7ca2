#pragma once
// One page drawn at the chosen zoom on a white sheet; both preview windows show their pages in it.
#include "printing/ReportTemplateLogic.h"

#include <QWidget>

class TPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPage(QWidget *parent = nullptr);

    void setPage(const TReportTemplate &page);
    double zoom() const { return m_zoom; }
    // Bounded to 20 % … 400 %.
    void setZoom(double zoom);
    QSize pageSize() const { return QSize(m_page.PageWidth, m_page.PageHeight); }
    // The zoom at which the whole page fits into room.
    double FitZoom(const QSize &room) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void resizeToZoom();
    TReportTemplate m_page;
    double m_zoom = 1.0;
};
