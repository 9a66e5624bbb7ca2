#pragma once
// A modal list-and-pick window over its own query: a grid, the record buttons, "确定[F3]" to
// take the current row and "关闭[F12]". Closing hides it; the caller frees it and may still
// read the chosen row.
#include "data/RecordMasterUnit.h"
#include "framework/KXBaseFormUnit.h"

class QVBoxLayout;
class TKXNDBGrid;

class TKXAppPopForm : public TKXChildForm, public TKXRecordCommands {
    Q_OBJECT
public:
    explicit TKXAppPopForm(QWidget *owner = nullptr);

    TKXNDBGrid *DBGrid;
    TKXQuery *Query;
    TKXDataSource *DS;
    // Extra contents go here, between the grid and the buttons.
    QVBoxLayout *Body;
    QWidget *ButtonPanel;
    QPushButton *button_add;
    QPushButton *button_edit;
    QPushButton *button_delete;
    QPushButton *button_save;
    QPushButton *button_cancel;
    QPushButton *button_find;
    QPushButton *Button_Print;
    QPushButton *button_Ok;
    QPushButton *button_close;
    // A second row of buttons under the first (null until AddWalkButtons makes it).
    QWidget *ButtonPanel2 = nullptr;
    // The walk buttons of the windows that show what belongs to another window's current row
    // (null elsewhere).
    QPushButton *button1_first = nullptr;
    QPushButton *button1_prior = nullptr;
    QPushButton *button1_next = nullptr;
    QPushButton *button1_last = nullptr;

    virtual void button_addClick();
    // Find and print belong to the window that derives; here they do nothing.
    virtual void button_findClick() {}
    virtual void Button_PrintClick() {}
    virtual void button_OkClick();
    virtual void button_closeClick();

protected:
    // "首条", "前条", "下条", "末条" (button1_first, button1_prior, button1_next, button1_last) on
    // the second row of buttons: each moves master a step and then runs reload.
    void AddWalkButtons(TRecordMaster &master, const std::function<void()> &reload);
    void showEvent(QShowEvent *event) override;
    TKXQuery *CommandQuery() const override { return Query; }
    QWidget *CommandFocusFirst() const override { return ButtonPanel; }
};
