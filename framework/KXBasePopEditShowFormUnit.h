#pragma once
// A modal window that shows and edits the current row of a query its caller hands over:
// add, edit, delete, save, cancel, print, "确定[F3]", "关闭[F12]" and the four walk buttons.
// It cannot close while that row is being added or edited.
#include "data/KXQueryUnit.h"
#include "framework/KXBaseFormUnit.h"
#include "framework/KXFormHostUnit.h"

class QVBoxLayout;

class TKXBasePopEditShowForm : public TKXBaseForm, public TKXRecordCommands {
    Q_OBJECT
public:
    explicit TKXBasePopEditShowForm(QWidget *owner = nullptr);
    ~TKXBasePopEditShowForm() override;

    TKXDataSource *DS;
    // The editing controls go here, above the buttons.
    QVBoxLayout *Body;
    QWidget *ButtonPanel;
    QPushButton *Button_add;
    QPushButton *button_edit;
    QPushButton *button_delete;
    QPushButton *button_save;
    QPushButton *button_cancel;
    QPushButton *button_print;
    QPushButton *button_ok;
    QPushButton *button_close;
    QPushButton *button1_first;
    QPushButton *button1_prior;
    QPushButton *button1_next;
    QPushButton *button1_last;

    // The caller's query; the data source is bound to it when the window is shown.
    TKXQuery *DataSet() const;
    void SetDataSet(TKXQuery *query);

    virtual void Button_addClick();
    // Printing belongs to the window that derives; here it does nothing.
    virtual void button_printClick() {}
    virtual void button_okClick();
    virtual void button_closeClick();
    virtual void button1_firstClick();
    virtual void button1_priorClick();
    virtual void button1_nextClick();
    virtual void button1_lastClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool FormCloseQuery() override;
    TKXQuery *CommandQuery() const override { return m_query; }
    QWidget *CommandFocusFirst() const override { return ButtonPanel; }

private:
    void releaseQuery();

    QPointer<TKXQuery> m_query;
    // While shown, the caller's query focuses and colours this window's controls.
    QPointer<TKXFormQueryHost> m_host;
    TKXQueryHost *m_callerHost = nullptr;
};
