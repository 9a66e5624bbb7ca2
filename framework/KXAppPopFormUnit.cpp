/*
 * Base of the pop-up record windows. It holds a query with its data source, a grid over that
 * query, an empty Body layout for subclasses, and a row of command buttons whose clicks go through
 * virtual handlers. The record buttons go to the data source, while OK and close stay with the
 * window: OK closes accepted only when the query is open and has a row, and close always closes
 * rejected. AddWalkButtons can add a second row of first, prior, next and last buttons that step a
 * record master.
 */
#include "framework/KXAppPopFormUnit.h"

#include "controls/InputMethodUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "framework/KXFormHostUnit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <tuple>

TKXAppPopForm::TKXAppPopForm(QWidget *owner) : TKXChildForm(owner)
{
    KeepQueryDatabase = true;
    // The date was renewed when the window opened.
    CommandRefreshesDate = false;
    // The work date is renewed once here, at window creation.
    RefreshWorkDate();

    Query = new TKXQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->SetDatabaseName(kDatabaseName);
    AttachFormHost(this, Query);
    DS = new TKXDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->SetDataSet(Query);

    auto *layout = new QVBoxLayout(this);
    DBGrid = new TKXNDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->SetDataSet(Query);
    layout->addWidget(DBGrid, 1);
    Body = new QVBoxLayout;
    layout->addLayout(Body);
    // The command row sits below the grid and Body.
    ButtonPanel = NewButtonPanel(layout, new QHBoxLayout);

    // Handlers are called through member pointers, which dispatch virtually, so a subclass
    // override such as TSelectNewEditForm::button_addClick runs on a click.
    auto add = [this](const char *name, const QString &caption, int key, void (TKXAppPopForm::*handler)()) {
        return NewCommandButton(ButtonPanel, name, caption, key, [this, handler] { (this->*handler)(); });
    };
    button_add = add("button_add", QStringLiteral("新增[F5]"), Qt::Key_F5, &TKXAppPopForm::button_addClick);
    button_edit = add("button_edit", QStringLiteral("编辑[F6]"), Qt::Key_F6, &TKXAppPopForm::button_editClick);
    button_delete = add("button_delete", QStringLiteral("删除[F7]"), Qt::Key_F7, &TKXAppPopForm::button_deleteClick);
    button_save = add("button_save", QStringLiteral("保存[F8]"), Qt::Key_F8, &TKXAppPopForm::button_saveClick);
    button_cancel = add("button_cancel", QStringLiteral("取消[F9]"), Qt::Key_F9, &TKXAppPopForm::button_cancelClick);
    button_find = add("button_find", QStringLiteral("查找[F10]"), Qt::Key_F10, &TKXAppPopForm::button_findClick);
    Button_Print = add("Button_Print", QStringLiteral("打印[F11]"), Qt::Key_F11, &TKXAppPopForm::Button_PrintClick);
    button_Ok = add("button_Ok", QStringLiteral("确定[F3]"), Qt::Key_F3, &TKXAppPopForm::button_OkClick);
    button_close = add("button_close", QStringLiteral("关闭[F12]"), Qt::Key_F12, &TKXAppPopForm::button_closeClick);

    // OK and close are left out of the record buttons, so the data source does not manage their
    // state.
    DS->SetRecordButtons({.Add = button_add, .Edit = button_edit, .Delete = button_delete, .Save = button_save,
                          .Cancel = button_cancel, .Find = button_find, .Print = Button_Print});
}

// master is captured by reference and must outlive the walk buttons; reload is copied into each
// button.
void TKXAppPopForm::AddWalkButtons(TRecordMaster &master, const std::function<void()> &reload)
{
    using TWalk = TRecordMaster::TWalk;
    const std::tuple<QPushButton **, const char *, QString, TWalk> walks[] = {
        {&button1_first, "button1_first", QStringLiteral("首条"), TWalk::First},
        {&button1_prior, "button1_prior", QStringLiteral("前条"), TWalk::Prior},
        {&button1_next, "button1_next", QStringLiteral("下条"), TWalk::Next},
        {&button1_last, "button1_last", QStringLiteral("末条"), TWalk::Last},
    };
    auto *row = new QHBoxLayout;
    // The second row is added to the window's main layout, below ButtonPanel.
    ButtonPanel2 = NewButtonPanel(layout(), row);
    ButtonPanel2->setObjectName(QStringLiteral("ButtonPanel2"));
    // The stretch comes first, so the walk buttons sit at the right end of their row.
    row->addStretch();
    for (const auto &[button, name, caption, step] : walks)
        *button = NewCommandButton(ButtonPanel2, name, caption, 0, [&master, reload, step] { master.Walk(step, reload); });
}

void TKXAppPopForm::button_addClick() { CommandAdd(); }

void TKXAppPopForm::button_OkClick()
{
    // Choosing needs an open query with at least one row.
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(QStringLiteral("必须选择一个记录"));
        return;
    }
    CloseWith(QDialog::Accepted);
}

void TKXAppPopForm::button_closeClick() { CloseWith(QDialog::Rejected); }

void TKXAppPopForm::showEvent(QShowEvent *event)
{
    // Only a show made by the program applies the input method and moves focus; a show that comes
    // from the window system does neither.
    if (!event->spontaneous())
        ApplyInputMethod(this, ImeName);
    TKXChildForm::showEvent(event);
    if (event->spontaneous())
        return;
    // OK is focused first and the grid afterwards, so the grid ends up with focus whenever it is
    // enabled and visible, and OK only when the grid cannot take it.
    if (button_Ok->isEnabled() && button_Ok->isVisibleTo(this))
        button_Ok->setFocus(Qt::OtherFocusReason);
    if (DBGrid->isEnabled() && DBGrid->isVisibleTo(this))
        DBGrid->setFocus(Qt::OtherFocusReason);
}
