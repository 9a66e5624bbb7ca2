/*
 * Shows a query that its caller owns in a modal editor window. SetDataSet only records the query.
 * The first program-driven show binds DS to it, takes the query's current Host aside and installs
 * a TKXFormQueryHost for this window. releaseQuery undoes that and hands the saved host back; it
 * runs on an accepted close, on SetDataSet and in the destructor. The twelve buttons are laid out
 * on a grid eight columns wide and wired both to virtual handlers and to DS's record slots. OK
 * closes with Accepted only when there is a current row, and the guard refuses to close while that
 * row is being edited.
 */
#include "framework/KXBasePopEditShowFormUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "framework/KXFormHostUnit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TKXBasePopEditShowForm::TKXBasePopEditShowForm(QWidget *owner) : TKXBaseForm(owner)
{
    // Modal and freed by its caller.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // TKXBaseForm turned freeing on close on; it is turned off again so the caller can still read
    // the result after exec returns, and must delete the window itself.
    setAttribute(Qt::WA_DeleteOnClose, false);

    DS = new TKXDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));

    auto *layout = new QVBoxLayout(this);
    Body = new QVBoxLayout;
    layout->addLayout(Body, 1);
    auto *buttons = new QGridLayout;
    ButtonPanel = NewButtonPanel(layout, buttons);

    auto add = [this](const char *name, const QString &caption, int key,
                      void (TKXBasePopEditShowForm::*handler)()) {
        // The member pointer is called inside a lambda, so virtual overrides in derived windows
        // are the ones that run.
        return NewCommandButton(ButtonPanel, name, caption, key, [this, handler] { (this->*handler)(); });
    };
    // Commands on the first row, the walk buttons under them.
    Button_add = add("Button_add", QStringLiteral("增加[F5]"), Qt::Key_F5, &TKXBasePopEditShowForm::Button_addClick);
    button_edit = add("button_edit", QStringLiteral("编辑[F6]"), Qt::Key_F6, &TKXBasePopEditShowForm::button_editClick);
    button_delete =
        add("button_delete", QStringLiteral("删除[F7]"), Qt::Key_F7, &TKXBasePopEditShowForm::button_deleteClick);
    button_save = add("button_save", QStringLiteral("保存[F8]"), Qt::Key_F8, &TKXBasePopEditShowForm::button_saveClick);
    button_cancel =
        add("button_cancel", QStringLiteral("取消[F9]"), Qt::Key_F9, &TKXBasePopEditShowForm::button_cancelClick);
    button_print =
        add("button_print", QStringLiteral("打印[F11]"), Qt::Key_F11, &TKXBasePopEditShowForm::button_printClick);
    button_ok = add("button_ok", QStringLiteral("确定[F3]"), Qt::Key_F3, &TKXBasePopEditShowForm::button_okClick);
    button_close =
        add("button_close", QStringLiteral("关闭[F12]"), Qt::Key_F12, &TKXBasePopEditShowForm::button_closeClick);
    button1_first = add("button1_first", QStringLiteral("首条"), 0, &TKXBasePopEditShowForm::button1_firstClick);
    button1_prior = add("button1_prior", QStringLiteral("前条"), 0, &TKXBasePopEditShowForm::button1_priorClick);
    button1_next = add("button1_next", QStringLiteral("下条"), 0, &TKXBasePopEditShowForm::button1_nextClick);
    button1_last = add("button1_last", QStringLiteral("末条"), 0, &TKXBasePopEditShowForm::button1_lastClick);
    const QList<QPushButton *> order = {Button_add,   button_edit, button_delete, button_save,
                                        button_cancel, button_print, button_ok,    button_close,
                                        button1_first, button1_prior, button1_next, button1_last};
    // Row is i/8 and column is i%8: the first eight buttons fill row 0, and button1_prior (index
    // 9) lands at row 1, column 1.
    for (int i = 0; i < order.size(); ++i)
        buttons->addWidget(order[i], i / 8, i % 8);

    // DS is given the push buttons themselves. Find and Check are not named.
    DS->SetRecordButtons({.Add = Button_add, .Edit = button_edit, .Delete = button_delete, .Save = button_save,
                          .Cancel = button_cancel, .Print = button_print, .Close = button_close,
                          .First = button1_first, .Prior = button1_prior, .Next = button1_next,
                          .Last = button1_last});
}

// A window freed while it still holds the query gives the caller's host back.
TKXBasePopEditShowForm::~TKXBasePopEditShowForm() { releaseQuery(); }

TKXQuery *TKXBasePopEditShowForm::DataSet() const { return m_query; }

void TKXBasePopEditShowForm::SetDataSet(TKXQuery *query)
{
    // The previous query gets its own host back before the new one is recorded.
    releaseQuery();
    m_query = query;
}

void TKXBasePopEditShowForm::releaseQuery()
{
    // A null m_host means there is nothing to undo (never shown, or already released), so a second
    // release does nothing.
    if (!m_host)
        return;
    delete m_host.data();
    // If the query was deleted meanwhile, QPointer makes m_query null and the saved host is just
    // dropped.
    if (m_query)
        m_query->Host = m_callerHost;
    m_callerHost = nullptr;
}

void TKXBasePopEditShowForm::Button_addClick() { CommandAdd(); }

void TKXBasePopEditShowForm::button_okClick()
{
    // With no open query holding a row, the message shows and the window stays open.
    if (!m_query || !m_query->IsActive() || m_query->IsEmpty()) {
        ShowInfo(QStringLiteral("必须选择一个记录"));
        return;
    }
    CloseWith(QDialog::Accepted);
}

void TKXBasePopEditShowForm::button_closeClick() { CloseWith(QDialog::Rejected); }
// Silent on an empty query, but Prior and Next still report reaching either end.
void TKXBasePopEditShowForm::button1_firstClick() { RecordCommand::First(m_query, true); }
void TKXBasePopEditShowForm::button1_priorClick() { RecordCommand::Prior(m_query, true); }
void TKXBasePopEditShowForm::button1_nextClick() { RecordCommand::Next(m_query, true); }
void TKXBasePopEditShowForm::button1_lastClick() { RecordCommand::Last(m_query, true); }

void TKXBasePopEditShowForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        DS->SetDataSet(m_query);
        // The !m_host check keeps a later show from saving this window's own host as the caller's,
        // which would lose the original.
        if (m_query && !m_host) {
            m_callerHost = m_query->Host;
            // The host is cleared before the new host is built, so the query has a single host at
            // a time.
            m_query->Host = nullptr;
            m_host = new TKXFormQueryHost(this, m_query);
        }
    }
    TKXBaseForm::showEvent(event);
}

bool TKXBasePopEditShowForm::event(QEvent *event)
{
    // A row left in editing while this window cannot save it (no right) is given up.
    if (event->type() == QEvent::WindowActivate && m_query && m_query->IsEditing() && !button_save->isEnabled())
        m_query->CancelRecord();
    // Any cancelling above happens before the base class handles the activation.
    return TKXBaseForm::event(event);
}

void TKXBasePopEditShowForm::closeEvent(QCloseEvent *event)
{
    // The base runs TKXChild's guard and then FormCloseQuery. Only a close they accept releases
    // the query.
    TKXBaseForm::closeEvent(event);
    if (event->isAccepted())
        releaseQuery();
}

bool TKXBasePopEditShowForm::FormCloseQuery()
{
    // Closing is refused while m_query is adding or editing; the user must save or cancel first.
    if (m_query && m_query->IsEditing()) {
        ShowInfo(QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口"));
        return false;
    }
    return true;
}
