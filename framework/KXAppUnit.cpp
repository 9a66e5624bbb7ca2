/*
 * Builds the data window with the tool bar: a framed bar at the top holds a text-only tool bar,
 * and the body layout below it takes all the spare height. Each button is an action on the tool
 * bar, wired to a virtual handler. When it has a key, that key is bound in the window's key
 * preview, so pressing it triggers the same action as a click. The walk buttons and "补充" start
 * hidden. BindButtons hands the actions, not the tool buttons, to a data source. The record
 * buttons act on whatever query ActiveQuery names at the moment they are clicked.
 */
#include "framework/KXAppUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "data/KXQueryUnit.h"

#include <QAction>
#include <QFrame>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TKXAppForm::TKXAppForm(QWidget *owner) : TKXBaseForm(owner)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CoolBar1 = new QFrame(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setFrameShape(QFrame::StyledPanel);
    auto *barLayout = new QHBoxLayout(CoolBar1);
    barLayout->setContentsMargins(2, 2, 2, 2);
    ToolBar1 = new QToolBar(CoolBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Save moves the focus here so that the control being typed in hands over its text.
    ToolBar1->setFocusPolicy(Qt::ClickFocus);
    barLayout->addWidget(ToolBar1);
    layout->addWidget(CoolBar1);
    Body = new QVBoxLayout;
    // Stretch 1 gives the body every spare pixel of height, while the bar keeps its own height.
    layout->addLayout(Body, 1);

    // Only add to close get function keys (F5 to F12). The walk buttons, "补充" and "确认" get key 0,
    // so addButton binds nothing for them.
    button_add = addButton("button_add", QStringLiteral("增加F5"), Qt::Key_F5, &TKXAppForm::button_addClick);
    button_edit = addButton("button_edit", QStringLiteral("编辑F6"), Qt::Key_F6, &TKXAppForm::button_editClick);
    button_delete = addButton("button_delete", QStringLiteral("删除F7"), Qt::Key_F7, &TKXAppForm::button_deleteClick);
    button_save = addButton("button_save", QStringLiteral("保存F8"), Qt::Key_F8, &TKXAppForm::button_saveClick);
    button_cancel = addButton("button_cancel", QStringLiteral("取消F9"), Qt::Key_F9, &TKXAppForm::button_cancelClick);
    button_find = addButton("button_find", QStringLiteral("查找F10"), Qt::Key_F10, &TKXAppForm::button_findClick);
    button_First = addButton("button_First", QStringLiteral("头一条"), 0, &TKXAppForm::button_FirstClick);
    button_Prior = addButton("button_Prior", QStringLiteral("前一条 "), 0, &TKXAppForm::button_PriorClick);
    button_next = addButton("button_next", QStringLiteral("下一条"), 0, &TKXAppForm::button_nextClick);
    button_Last = addButton("button_Last", QStringLiteral("末一条"), 0, &TKXAppForm::button_LastClick);
    Button_Other = addButton("Button_Other", QStringLiteral("补充"), 0, &TKXAppForm::Button_OtherClick);
    button_check = addButton("button_check", QStringLiteral("确认"), 0, &TKXAppForm::button_checkClick);
    button_print = addButton("button_print", QStringLiteral("打印F11"), Qt::Key_F11, &TKXAppForm::button_printClick);
    button_close = addButton("button_close", QStringLiteral("关闭F12"), Qt::Key_F12, &TKXAppForm::button_closeClick);
    // Visibility is set on the action: the tool bar shows or hides a button by its action, and the
    // key preview also checks the action's visibility.
    for (QToolButton *hidden : {button_First, button_Prior, button_next, button_Last, Button_Other})
        SetButtonVisible(hidden, false);
    SetControlTag(button_check, 1);
    SetControlTag(button_close, 1);
}

QToolButton *TKXAppForm::addButton(const char *name, const QString &caption, int key,
                                   void (TKXAppForm::*handler)())
{
    // widgetForAction gives back the QToolButton the tool bar made for this action; ActionOf later
    // reaches the action again through that button's default action.
    auto *action = ToolBar1->addAction(caption);
    auto *button = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(action));
    button->setObjectName(QString::fromLatin1(name));
    // Calling through a pointer to a virtual member dispatches virtually, so a derived window's
    // override of the handler is the one that runs.
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    if (key)
        KeyPreview->Bind(key, action);
    return button;
}

QAction *TKXAppForm::ActionOf(QToolButton *button) { return button->defaultAction(); }

void TKXAppForm::SetButtonVisible(QToolButton *button, bool visible) { ActionOf(button)->setVisible(visible); }

void TKXAppForm::BindButtons(TKXDataSource *source, bool bind)
{
    // Passing an empty set detaches every slot of source from this bar.
    if (!bind) {
        source->SetRecordButtons({});
        return;
    }
    source->SetRecordButtons({.Add = ActionOf(button_add), .Edit = ActionOf(button_edit),
                              .Delete = ActionOf(button_delete), .Save = ActionOf(button_save),
                              .Cancel = ActionOf(button_cancel), .Find = ActionOf(button_find),
                              .Print = ActionOf(button_print), .Check = ActionOf(button_check),
                              .First = ActionOf(button_First), .Prior = ActionOf(button_Prior),
                              .Next = ActionOf(button_next), .Last = ActionOf(button_Last)});
}

QWidget *TKXAppForm::CommandFocusFirst() const { return ToolBar1; }

void TKXAppForm::button_addClick() { CommandAdd(); }
// Not silent: a walk on an empty query shows "没有数据记录".
void TKXAppForm::button_FirstClick() { RecordCommand::First(ActiveQuery(), false); }
void TKXAppForm::button_PriorClick() { RecordCommand::Prior(ActiveQuery(), false); }
void TKXAppForm::button_nextClick() { RecordCommand::Next(ActiveQuery(), false); }
void TKXAppForm::button_LastClick() { RecordCommand::Last(ActiveQuery(), false); }

void TKXAppForm::button_checkClick()
{
    // Confirmed is set only when the active query is open and has a row. Nothing here sets it back
    // to false.
    if (const TKXQuery *query = ActiveQuery(); query && query->IsActive() && !query->IsEmpty())
        Confirmed = true;
}

// close() runs the close guards. Once a close is accepted, the WA_DeleteOnClose flag set by
// TKXBaseForm frees the window.
void TKXAppForm::button_closeClick() { close(); }

void TKXAppForm::showEvent(QShowEvent *event)
{
    TKXBaseForm::showEvent(event);
    // A spontaneous show (one from the window system) leaves focus alone. Only a program-driven
    // show with the bar visible puts the focus on the tool bar.
    if (!event->spontaneous() && CoolBar1->isVisibleTo(this))
        ToolBar1->setFocus(Qt::OtherFocusReason);
}
