#include "controls/KXKeyMoveUnit.h"

#include "controls/KXEditUnit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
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

// Enter on a focused push button presses it, in every window. The buttons of the program are not
// auto-default (Enter in an input moves on instead of pressing the window's default button), and
// such a button leaves Enter alone.
class TButtonEnterKey final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()
            || button != QApplication::focusWidget() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

// Whenever an application is made, the program's or a test's.
void InstallButtonEnterKey()
{
    QCoreApplication::instance()->installEventFilter(new TButtonEnterKey(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallButtonEnterKey)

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
