#pragma once
// One per main window: the list of open data windows and its "打开的窗口" menu, the refusal to
// open a window twice or to close the main window while data windows are open, the
// single-instance check, and the rights questions of the opening commands.
#include "framework/KXRightUnit.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class TSingleInstance;

class TKXMain : public QObject {
    Q_OBJECT
public:
    // Placed on mainWindow; a second one on the same window throws std::logic_error("TKXMain").
    explicit TKXMain(QWidget *mainWindow);
    ~TKXMain() override;

    QWidget *mainWindow() const { return m_mainWindow; }

    QString DataBaseName;
    // Set by the main window while a modal maintenance window is open.
    bool BackupOpen = false;

    // The menu that lists the open windows; it is titled "打开的窗口" and shown exactly while it
    // has items.
    QMenu *MainMenu() const { return m_menu; }
    void SetMainMenu(QMenu *menu);

    // Called once when the main window has read its settings. False when another instance
    // runs: it was asked to come forward, "程序已经运行" was shown, and this one must end.
    bool Start();

    // True when a window registered under formName is open; it is restored and raised.
    bool IsOpen(const QString &formName);
    // Records a newly shown window and adds its menu item, whose click runs onClick (the command
    // that opened it, which then finds it open and raises it).
    void RegisterChild(const QString &formName, QWidget *window, std::function<void()> onClick,
                       const QString &caption);
    // The data window closed (its manager's close notice); removes its entry and menu item.
    void ChildClosed(QWidget *window);

    bool HasBrowseRight(const QString &groupName, const QString &programName, const QString &userId);
    bool GetRights(const QString &groupName, const QString &programName, TRightSet &rights,
                   const QString &userId);

    int OpenCount() const { return int(m_entries.size()); }
    // After a refusal from the main window: the data window that had the focus last comes
    // forward again with its focus, so that its keys (F12) work without a click.
    void ReturnToDataWindow();
    // Form names, newest first.
    QStringList OpenForms() const;

    // The manager placed on window or on the nearest of its owners; null when there is none.
    static TKXMain *Of(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QObject *id; // the window, also after it was destroyed
        QPointer<QWidget> window;
        QString formName;
        QPointer<QAction> menuItem;
    };
    // The window a second start brings forward; null when nothing is shown.
    QWidget *shownWindow() const;
    int indexOf(const QObject *window) const;
    void removeAt(int index);
    void updateMenu();

    QWidget *m_mainWindow;
    QPointer<QMenu> m_menu;
    QList<Entry> m_entries; // newest first
    TSingleInstance *m_instance = nullptr;
    QPointer<QWidget> m_lastActive; // the data window that had the focus last
};
