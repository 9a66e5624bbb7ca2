#pragma once
// A page control that refuses to change page while one of its data sources is adding or
// editing a row, or when the first page is left with an empty master query.
#include "controls/KXDataSourceUnit.h"

#include <QPointer>
#include <QTabWidget>
#include <array>
#include <functional>


class TKXPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TKXPageControl(QWidget *parent = nullptr);

    // DataSource1 … DataSource7 are DataSources[0] … [6].
    std::array<QPointer<TKXDataSource>, 7> DataSources;
    QPointer<TKXQuery> QyMaster;
    // The window's own say once the control's rules allowed the change; false keeps the page.
    std::function<bool()> OnChanging;

    // Whether the user may leave the current page now (shows the refusal).
    bool CanChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
