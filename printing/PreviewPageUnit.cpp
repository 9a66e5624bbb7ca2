/*
 * Draws one report template on a white sheet, scaled by m_zoom. setPage and setZoom both resize
 * the widget to the page size times the zoom, so a scroll area around it can scroll the whole
 * page.
 */
#include "printing/PreviewPageUnit.h"

#include "printing/ReportDrawUnit.h"

#include <QPainter>

TPreviewPage::TPreviewPage(QWidget *parent) : QWidget(parent) {}

void TPreviewPage::setPage(const TReportTemplate &page)
{
    m_page = page;
    resizeToZoom();
    update();
}

void TPreviewPage::setZoom(double zoom)
{
    // For example, 3.5 × 1.25 = 4.375 is bounded to 4.0.
    m_zoom = qBound(0.2, zoom, 4.0);
    resizeToZoom();
}

double TPreviewPage::FitZoom(const QSize &room) const
{
    const QSize page = pageSize();
    // With an empty page or no room, the current zoom is returned, so fitting changes nothing.
    if (page.isEmpty() || room.isEmpty())
        return m_zoom;
    // The smaller ratio makes both sides fit: room 800×600 and page 1000×1400 give min(0.8, 0.43)
    // = 0.43.
    return qMin(double(room.width()) / page.width(), double(room.height()) / page.height());
}

void TPreviewPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Scaling the painter lets the template draw in its own page units at any zoom.
    painter.scale(m_zoom, m_zoom);
    ReportDraw::DrawTemplate(painter, m_page, ReportDraw::TMode::Print);
}

void TPreviewPage::resizeToZoom()
{
    // int() truncates toward zero: a 595-wide page at 1.25 becomes 743 pixels.
    setFixedSize(QSize(int(m_page.PageWidth * m_zoom), int(m_page.PageHeight * m_zoom)));
}
