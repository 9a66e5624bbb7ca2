#pragma once
// A data window with the tool bar: add, edit, delete, save, cancel, find, the four walk buttons
// (hidden), "补充" (hidden), "确认", print and close, on F5 to F12. The record buttons act on
// the query the derived window names.
#include "framework/KXBaseFormUnit.h"

class QAction;
class QFrame;
class QToolBar;
class QToolButton;
class QVBoxLayout;

class TKXAppForm : public TKXBaseForm, public TKXRecordCommands {
    Q_OBJECT
public:
    explicit TKXAppForm(QWidget *owner = nullptr);

    QFrame *CoolBar1;
    QToolBar *ToolBar1;
    QToolButton *button_add;
    QToolButton *button_edit;
    QToolButton *button_delete;
    QToolButton *button_save;
    QToolButton *button_cancel;
    QToolButton *button_find;
    QToolButton *button_First;
    QToolButton *button_Prior;
    QToolButton *button_next;
    QToolButton *button_Last;
    QToolButton *Button_Other;
    QToolButton *button_check;
    QToolButton *button_print;
    QToolButton *button_close;

    // The window's contents go here, below the tool bar.
    QVBoxLayout *Body;

    // A tool button's command; it carries the enabled and visible state.
    static QAction *ActionOf(QToolButton *button);
    static void SetButtonVisible(QToolButton *button, bool visible);

    // The query the record buttons act on.
    virtual TKXQuery *ActiveQuery() const = 0;

    virtual void button_addClick();
    // Find, print and "补充" belong to the window that derives; here they do nothing.
    virtual void button_findClick() {}
    virtual void button_printClick() {}
    virtual void Button_OtherClick() {}
    virtual void button_FirstClick();
    virtual void button_PriorClick();
    virtual void button_nextClick();
    virtual void button_LastClick();
    virtual void button_checkClick();
    virtual void button_closeClick();

protected:
    void showEvent(QShowEvent *event) override;
    TKXQuery *CommandQuery() const override { return ActiveQuery(); }
    QWidget *CommandFocusFirst() const override;
    // Points source's button slots at this bar's buttons (or clears them).
    void BindButtons(TKXDataSource *source, bool bind);

private:
    QToolButton *addButton(const char *name, const QString &caption, int key, void (TKXAppForm::*handler)());
};
