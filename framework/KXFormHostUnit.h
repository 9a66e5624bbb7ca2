#pragma once
// The window side of a TKXQuery: focusing and colouring the window's controls by name or by
// bound field, reading a control's text, and switching the query's grids.
#include "data/KXQueryUnit.h"

#include <QObject>
#include <QPointer>

class QWidget;

class TKXFormQueryHost : public QObject, public TKXQueryHost {
    Q_OBJECT
public:
    // Serves query inside window; owned by the query, installed as its Host.
    TKXFormQueryHost(QWidget *window, TKXQuery *query);
    ~TKXFormQueryHost() override;

    void FocusControlNamed(const QString &name) override;
    void ColorControlNamed(const QString &name, int rgb) override;
    void FocusControl(QObject *control) override;
    bool FocusFieldControl(const QString &fieldName) override;
    QString ControlText(QObject *control) override;
    void SetGridEnabled(bool enabled) override;

private:
    QWidget *controlNamed(const QString &name) const;

    QPointer<QWidget> m_window;
    QPointer<TKXQuery> m_query;
};

// Gives query a host serving window, unless it has one already.
void AttachFormHost(QWidget *window, TKXQuery *query);
