#include "controls/KXKeyMoveUnit.h"

#include "controls/KXEditUnit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool isMemo(const QWidget *w) { return qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w); }

// Grids and lists keep their own meaning for the arrow keys.
bool isItemView(const QWidget *w) { return qobject_cast<const QAbstractItemView *>(w); }

bool takesTabFocus(const QWidget *w, const QWidget *window)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled()
           && w->window() == window;
}

} // namespace

TKXKeyMover::TKXKeyMover(QWidget *window, int options) : QObject(window), m_window(window), m_options(options)
{
    // At application level so that controls created later (editors built at run time) are covered.
    qApp->installEventFilter(this);
}

TKXKeyMover::~TKXKeyMover()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TKXKeyMover::MoveFocus(QWidget *window, bool forward)
{
    QWidget *from = window->focusWidget();
    if (!from)
        from = window;
    QWidget *w = from;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != window && takesTabFocus(w, window)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (w != from);
}

bool TKXKeyMover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_enabled || !m_window)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window || widget != QApplication::focusWidget())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return handleKey(widget, key->key());
}

bool TKXKeyMover::handleKey(QWidget *focused, int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A focused button is pressed by Enter, as everywhere else on the desktop.
        if (!(m_options & EnterMoves) || isMemo(focused) || qobject_cast<QAbstractButton *>(focused))
            return false;
        if (auto *input = dynamic_cast<TKXInputControl *>(focused); input && input->RunSelect())
            return true;
        MoveFocus(m_window, true);
        return true;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!(m_options & ArrowsMove) || isMemo(focused) || isItemView(focused))
            return false;
        MoveFocus(m_window, key == Qt::Key_Down);
        return true;
    default:
        return false;
    }
}
