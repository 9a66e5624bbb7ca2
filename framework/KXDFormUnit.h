#pragma once
// TKXDForm: a data window on one query, its data source bound to the tool bar.
// TKXMDForm: a master-detail data window; the tool bar acts on the query of the page shown.
#include "framework/KXAppUnit.h"

class QWidget;
class TKXNDBGrid;
class TKXPageControl;

class TKXDForm : public TKXAppForm {
    Q_OBJECT
public:
    explicit TKXDForm(QWidget *owner = nullptr);

    QWidget *Panel1;
    TKXQuery *Query;
    TKXDataSource *DS;

    TKXQuery *ActiveQuery() const override { return Query; }
};

class TKXMDForm : public TKXAppForm {
    Q_OBJECT
public:
    explicit TKXMDForm(QWidget *owner = nullptr);

    TKXPageControl *PageControl1;
    QWidget *TabSheet1; // "主档"
    QWidget *TabSheet2; // "从档"
    TKXNDBGrid *DBGrid1;
    TKXNDBGrid *DBGrid2;
    TKXQuery *QyMaster;
    TKXQuery *QyDetail;
    TKXDataSource *DSMaster;
    TKXDataSource *DSDetail;

    // The master on the first page, the detail on the second.
    TKXQuery *ActiveQuery() const override;

private:
    void followPage();
};
