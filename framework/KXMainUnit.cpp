/*
 * Keeps the list of data windows opened from one main window, each entry holding the window's raw
 * pointer as id, a guarded pointer, its form name and its menu action. Entries are added by
 * RegisterChild and removed by ChildClosed, by IsOpen meeting a dead window, or by the window's
 * destroyed signal; removeAt deletes the menu action and retitles the menu. An event filter on the
 * main window refuses to close while any entry still has a live window. A focus hook remembers the
 * last registered window that had focus, for ReturnToDataWindow, and Start holds the
 * single-instance lock.
 */
#include "framework/KXMainUnit.h"

#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "framework/SingleInstanceUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QWidget>
#include <stdexcept>

namespace {

void BringForward(QWidget *window)
{
    if (!window)
        return;
    // A minimised window is restored, others are only shown; raise and activate then bring it to
    // the front with the keyboard focus.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

TKXMain::TKXMain(QWidget *mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow)
{
    // This object is already a direct child of mainWindow here, so a count above one means another
    // manager was placed first.
    const auto managers = mainWindow->findChildren<TKXMain *>(Qt::FindDirectChildrenOnly);
    if (managers.size() > 1)
        throw std::logic_error("TKXMain");
    mainWindow->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Only registered windows are remembered, so focus moving to the main window or to a
        // dialog leaves the last data window in place.
        if (now && indexOf(now->window()) >= 0)
            m_lastActive = now->window();
    });
}

TKXMain::~TKXMain() = default;

void TKXMain::SetMainMenu(QMenu *menu)
{
    m_menu = menu;
    updateMenu();
}

bool TKXMain::Start()
{
    // A second call keeps the lock already held.
    if (m_instance)
        return true;
    auto *instance = new TSingleInstance(ApplicationTitle.isEmpty() ? QApplication::applicationName() : ApplicationTitle, this);
    // The lock is named by the application title, or by the application name when the title is
    // empty.
    if (!instance->Acquire()) {
        delete instance;
        ShowInfoOn(qApp, QStringLiteral("程序已经运行"));
        return false;
    }
    m_instance = instance;
    // When another start asks to come forward, whatever window the user can see now is raised.
    connect(m_instance, &TSingleInstance::raiseRequested, this, [this] { BringForward(shownWindow()); });
    return true;
}

QWidget *TKXMain::shownWindow() const
{
    // Before the logon the main window is not to be seen: the logon or setup window stands for it.
    if (m_mainWindow->isVisible())
        return m_mainWindow;
    // Falls back to an open modal window, then to the first visible top-level window in the order
    // Qt lists them.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && w->isWindow())
            return w;
    }
    return nullptr;
}

bool TKXMain::IsOpen(const QString &formName)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].formName != formName)
            continue;
        // Only the first entry with this name is checked; if its window is gone, the stale entry
        // is dropped and the name counts as not open.
        if (QWidget *window = m_entries[i].window) {
            BringForward(window);
            return true;
        }
        removeAt(i);
        return false;
    }
    return false;
}

void TKXMain::RegisterChild(const QString &formName, QWidget *window, std::function<void()> onClick,
                            const QString &caption)
{
    if (!window || indexOf(window) >= 0)
        return;
    // id and window start equal; id stays set after destruction, so the destroyed signal can still
    // be matched to its entry.
    Entry entry{window, window, formName, nullptr};
    if (m_menu) {
        entry.menuItem = m_menu->addAction(caption);
        // The command is moved into the lambda, so it lives as long as the menu action.
        connect(entry.menuItem, &QAction::triggered, this, [onClick = std::move(onClick)] {
            if (onClick)
                onClick();
        });
    } else {
        // Without a menu the window is still recorded, but has no menu item.
        ShowInfoOn(qApp, QStringLiteral("没有主菜单索引"));
    }
    m_entries.prepend(entry);
    // A window freed without its close notice must not keep the main window from closing.
    connect(window, &QObject::destroyed, this, [this](QObject *gone) {
        // The object sent by destroyed is compared with id, which still matches after the guarded
        // pointer has gone null.
        if (const int i = indexOf(gone); i >= 0)
            removeAt(i);
    });
    updateMenu();
}

void TKXMain::ChildClosed(QWidget *window)
{
    if (const int i = indexOf(window); i >= 0)
        removeAt(i);
}

bool TKXMain::HasBrowseRight(const QString &groupName, const QString &programName, const QString &userId)
{
    TRightSet rights;
    // A failed lookup counts as no browse right.
    return GetRights(groupName, programName, rights, userId) && rights.Browse;
}

bool TKXMain::GetRights(const QString &groupName, const QString &programName, TRightSet &rights,
                        const QString &userId)
{
    return ReadRights(DataBaseName, groupName, programName, userId, rights);
}

QStringList TKXMain::OpenForms() const
{
    QStringList names;
    for (const Entry &e : m_entries)
        names << e.formName;
    return names;
}

TKXMain *TKXMain::Of(QWidget *window)
{
    for (QWidget *w = window; w; w = w->parentWidget())
        if (auto *manager = w->findChild<TKXMain *>(QString(), Qt::FindDirectChildrenOnly))
            return manager;
    return nullptr;
}

bool TKXMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Close) {
        for (const Entry &e : std::as_const(m_entries)) {
            // Entries whose window is already gone do not hold the main window open.
            if (e.window) {
                ShowInfoOn(qApp, QStringLiteral("请先关闭打开的全部子程序后,才能退出系统"));
                event->ignore();
                ReturnToDataWindow();
                // Returning true keeps the main window from seeing the close at all.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TKXMain::ReturnToDataWindow()
{
    // The last focused window is used only while it is still registered; otherwise the newest live
    // entry is taken.
    QWidget *window = indexOf(m_lastActive) >= 0 ? m_lastActive.data() : nullptr;
    for (int i = 0; !window && i < m_entries.size(); ++i)
        window = m_entries[i].window;
    BringForward(window);
}

int TKXMain::indexOf(const QObject *window) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == window)
            return i;
    return -1;
}

void TKXMain::removeAt(int index)
{
    const Entry entry = m_entries.takeAt(index);
    if (entry.window)
        disconnect(entry.window, &QObject::destroyed, this, nullptr);
    // data() is null when the action was already deleted, and deleting null does nothing.
    delete entry.menuItem.data();
    updateMenu();
}

void TKXMain::updateMenu()
{
    if (!m_menu)
        return;
    // Any action in the menu counts, so the title and visibility follow the menu's whole contents.
    const bool any = !m_menu->actions().isEmpty();
    m_menu->setTitle(any ? QStringLiteral("打开的窗口") : QString());
    m_menu->menuAction()->setVisible(any);
}
