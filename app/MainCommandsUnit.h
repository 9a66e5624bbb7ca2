#pragma once
// The commands of the main window and the one sequence every data window is opened by.
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QWidget;
class TKXMain;

struct TMainCommand {
    // SystemUserOrRight: administrators, and users with the browse right of (group, program).
    enum class Gate { BrowseRight, SystemUser, SystemUserOrRight, None };
    QString caption;   // menu caption, also the caption of the open-window entry
    QString formName;  // name the window is registered under
    QString group;     // rights key (group, program) for Gate::BrowseRight
    QString program;
    Gate gate = Gate::BrowseRight;
    QString refusal;   // message for Gate::SystemUser
    // Creates the window (owner: the main window); empty while the window is not part of the program.
    std::function<QWidget *(QWidget *owner)> create;
};

// Runs the opening sequence: refusal while a maintenance window is open, raise an open window,
// the rights check, create, show and register. Returns the window shown, or null.
QWidget *OpenDataWindow(TKXMain &manager, const TMainCommand &command, QAction *menuItem);

// The refusal text for a missing right on programName.
QString NoRightMessage(const QString &programName);

inline const QString kFullTextCommand = QStringLiteral("全文检索");

// The "档案管理" commands (the detail query's caption follows DetailName) and the guarded
// "系统管理" commands (users, password, the index of attached files), with the windows built so far.
QList<TMainCommand> ArchiveCommands();
QList<TMainCommand> SystemCommands();
