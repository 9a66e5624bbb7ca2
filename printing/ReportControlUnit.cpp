/*
 * Shows a TReportTemplate at a zoom factor and keeps a list of selected cell ids for the editing
 * code. Callers change the template through EditTemplate() and then call Changed(), which lays it
 * out with the widget's text measurer, drops selected ids whose cells are gone and resizes the
 * widget to the zoomed page. The mouse handlers work in template units by dividing widget points
 * by the zoom.
 */
#include "printing/ReportControlUnit.h"

#include <QMouseEvent>
#include <QPainter>

TReportControl::TReportControl(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportControl"));
    setFocusPolicy(Qt::StrongFocus);
    // Sizes the widget to the default template's page before any template is set.
    resizeToZoom();
}

void TReportControl::SetTemplate(const TReportTemplate &report)
{
    m_report = report;
    // Ids from the old template mean nothing in the new one, so the selection is emptied and
    // selectionChanged is always emitted.
    m_selection.clear();
    Changed();
    emit selectionChanged();
}

void TReportControl::Changed()
{
    // Layout runs first because both the selection check and the resize read the laid-out
    // template.
    ReportLayout::Update(m_report, m_measure);
    ReportEdit::TSelection alive;
    for (int id : std::as_const(m_selection)) {
        if (m_report.Cell(id))
            alive << id;
    }
    const bool lost = alive.size() != m_selection.size();
    m_selection = alive;
    resizeToZoom();
    update();
    emit templateChanged();
    // selectionChanged is emitted only when a selected cell disappeared.
    if (lost)
        emit selectionChanged();
}

void TReportControl::SetSelection(const ReportEdit::TSelection &ids)
{
    m_selection = ids;
    update();
    emit selectionChanged();
}

TReportCell *TReportControl::Current() { return m_selection.isEmpty() ? nullptr : m_report.Cell(m_selection.first()); }

void TReportControl::SetZoom(double zoom)
{
    // The zoom is clamped to 0.25–4; a page 758 units wide at zoom 1.5 makes the widget 1137
    // pixels wide.
    m_zoom = qBound(0.25, zoom, 4.0);
    resizeToZoom();
    update();
}

void TReportControl::resizeToZoom()
{
    setFixedSize(int(m_report.PageWidth * m_zoom), int(m_report.PageHeight * m_zoom));
}

int TReportControl::CellAt(const QPoint &point) const
{
    const QPointF p = toTemplate(point);
    for (const TReportLine &line : m_report.Lines) {
        for (const TReportCell &cell : line.Cells) {
            const TRectI &r = cell.Rect;
            // Right and Bottom are exclusive, so a point on the edge shared by two cells belongs
            // to the right or lower one. Merged cells are skipped so that their owner is hit
            // instead.
            if (!cell.IsMerged() && p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom)
                return cell.Id;
        }
    }
    // 0 means no cell; the mouse handlers test the id for truth.
    return 0;
}

void TReportControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // After this scale, all drawing below is in template units.
    painter.scale(m_zoom, m_zoom);
    // The margins, faintly, so the user sees the printable area.
    painter.setPen(QPen(QColor(220, 220, 220), 1, Qt::DashLine));
    painter.drawRect(QRect(m_report.LeftMargin(), m_report.TopMargin(),
                           m_report.PageWidth - m_report.LeftMargin() - m_report.RightMargin(),
                           m_report.PageHeight - m_report.TopMargin() - m_report.BottomMargin()));
    ReportDraw::DrawTemplate(painter, m_report, ReportDraw::TMode::Screen);
    for (int id : std::as_const(m_selection)) {
        if (const TReportCell *cell = m_report.Cell(id)) {
            const TRectI &r = cell->Rect;
            // Tints each selected cell translucent blue, drawn after the template so that it
            // covers the cell's content.
            painter.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), QColor(0, 90, 200, 60));
        }
    }
}

void TReportControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int id = CellAt(event->position().toPoint());
    m_dragStart = event->position().toPoint();
    m_dragging = true;
    // Ctrl+click toggles the cell within the current selection. A plain click selects only that
    // cell, or clears the selection when it hits no cell.
    ReportEdit::TSelection ids = (event->modifiers() & Qt::ControlModifier) ? m_selection : ReportEdit::TSelection();
    if (id && ids.contains(id))
        ids.removeAll(id);
    else if (id)
        ids << id;
    SetSelection(ids);
}

void TReportControl::mouseMoveEvent(QMouseEvent *event)
{
    // Moves under 4 pixels (Manhattan length) are ignored, so a slightly shaky click does not
    // become a drag.
    if (!m_dragging || (event->position().toPoint() - m_dragStart).manhattanLength() < 4)
        return;
    // The drag box replaces the whole selection, even one built with Ctrl+click, and selects every
    // unmerged cell it touches.
    const QRectF area = QRectF(toTemplate(m_dragStart), toTemplate(event->position().toPoint())).normalized();
    ReportEdit::TSelection ids;
    for (const TReportLine &line : m_report.Lines) {
        for (const TReportCell &cell : line.Cells) {
            const QRectF r(cell.Rect.Left, cell.Rect.Top, cell.Rect.Width(), cell.Rect.Height());
            if (!cell.IsMerged() && area.intersects(r))
                ids << cell.Id;
        }
    }
    SetSelection(ids);
}

void TReportControl::mouseReleaseEvent(QMouseEvent *) { m_dragging = false; }
