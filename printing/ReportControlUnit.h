#pragma once
// The designer's grid editor: draws the template with grey guide lines, lets the mouse select
// cells (click, Ctrl+click, drag) and lays the template out again after every change.
#include "printing/ReportDrawUnit.h"
#include "printing/ReportEditLogic.h"

#include <QWidget>

class TReportControl : public QWidget {
    Q_OBJECT
public:
    explicit TReportControl(QWidget *parent = nullptr);

    const TReportTemplate &Template() const { return m_report; }
    TReportTemplate &EditTemplate() { return m_report; }
    void SetTemplate(const TReportTemplate &report);
    // Lays out again and repaints after m_report was changed.
    void Changed();

    const ReportEdit::TSelection &Selection() const { return m_selection; }
    void SetSelection(const ReportEdit::TSelection &ids);
    // The first selected cell, or null.
    TReportCell *Current();

    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    // The cell under a point of the widget; 0 when none.
    int CellAt(const QPoint &point) const;

signals:
    void selectionChanged();
    void templateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF toTemplate(const QPoint &point) const { return QPointF(point) / m_zoom; }
    void resizeToZoom();

    TReportTemplate m_report;
    ReportEdit::TSelection m_selection;
    TQtTextMeasurer m_measure;
    double m_zoom = 1.0;
    QPoint m_dragStart;
    bool m_dragging = false;
};
