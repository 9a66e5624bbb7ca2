/*
 * Gates page changes made by the user: tab-bar mouse presses and navigation keys are caught by a
 * filter on the tab bar, and Ctrl page keys by the control's own key handler. Each asks CanChange,
 * which shows its refusal and returns false while any linked data source is adding or editing, or
 * while the first page is shown with an empty master; the window's OnChanging has the last word.
 * Page changes made from code through setCurrentIndex do not pass through these checks.
 */
#include "framework/KXPageControlUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryTypes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

TKXPageControl::TKXPageControl(QWidget *parent) : QTabWidget(parent) { tabBar()->installEventFilter(this); }

bool TKXPageControl::CanChange()
{
    // Sources are checked in slot order; empty slots are skipped, and the first one editing stops
    // the change with one message.
    for (const auto &source : DataSources) {
        if (source && source->IsEditing()) {
            ShowInfo(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
            return false;
        }
    }
    // Only leaving page 0 with an empty master is refused; moving from another page back to page 0
    // is allowed.
    if (QyMaster && QyMaster->IsEmpty() && currentIndex() == 0) {
        ShowInfo(QStringLiteral("没有主档数据记录，不能改变页面"));
        return false;
    }
    // With no OnChanging set, the change is allowed.
    return !OnChanging || OnChanging();
}

bool TKXPageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != tabBar())
        return QTabWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int target = tabBar()->tabAt(mouse->position().toPoint());
        // A press on the current tab or outside every tab, or with another button, passes without
        // asking.
        if (mouse->button() == Qt::LeftButton && target >= 0 && target != currentIndex() && !CanChange())
            return true;
        break;
    }
    case QEvent::Wheel:
        // The wheel steps through the pages on some styles; it never asks first.
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool moves = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down
                           || key == Qt::Key_Home || key == Qt::Key_End;
        // These are the keys the tab bar uses to move between tabs.
        if (moves && !CanChange())
            return true;
        break;
    }
    default:
        break;
    }
    return QTabWidget::eventFilter(watched, event);
}

void TKXPageControl::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+PgUp/PgDn change the page from anywhere in the control.
    const bool pageKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab
                         || event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if ((event->modifiers() & Qt::ControlModifier) && pageKey && !CanChange()) {
        // The key is accepted and not passed on, so QTabWidget never switches the page.
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}
