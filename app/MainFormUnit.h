#pragma once
#include "app/MainCommandsUnit.h"

#include <QList>
#include <functional>
#include <QMainWindow>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TKXMain;

// The application's main window: menu, tool bar, the centre panel with its icons, status bar.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Connects the database, reads the session settings and runs the single-instance check.
    // False when the program must end.
    bool Create();
    void RenewCaption();

    TKXMain *KXMain() const { return m_main; }
    // The menu item of a command by its caption; null when unknown.
    QAction *CommandAction(const QString &caption) const;
    // Runs a command as its menu item would.
    void RunCommand(const QString &caption);
    // The full-text window, opened (or brought forward) as its command does, looking up words.
    // The operations log of one archive (the register's "操作日志"), behind its gate.
    void OpenArchiveLog(const QString &archiveKey);
    void OpenFullText(const QString &words);
    QListWidget *PanelArchives = nullptr;
    QWidget *PanelMain = nullptr;
    QLabel *Image1 = nullptr;

    // The hidden settings commands.
    void SetInputMethodClick();
    void ChangePictureClick();
    void ChangeColorClick();
    void N_AboutClick();
    void N_HelpClick();
    void N_NumberingClick();
    // The maintenance commands: backup, restore, deletion of outdated data and repair.
    void N_BackupClick();
    void N_RestoreClick();
    void N_DeleteClick();
    void N_RepairClick();
    void N_FixityClick();

    // The offers made when the window is first shown after logon.
    void RunStartupOffers();
    // The start-up backup, and the overdue lending list set by the lending subsystem.
    std::function<void()> RunBackup;
    std::function<void(const QString &filter)> OpenOverdueLendings;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildCentre();
    void addCommand(QMenu *menu, const TMainCommand &command);
    void iconDoubleClicked(QListWidgetItem *item);
    void applyPicture(const QString &file);
    void applyPanelColour(int rgb);
    bool settingsStoreOpen();
    // Tells which maintenance job runs, when one does.
    bool maintenanceRuns();
    // The detail query's menu item, tool-bar hint, icon and rights program follow the title.
    void renameDetailQuery(const QString &title);

    TKXMain *m_main = nullptr;
    QList<TMainCommand> m_commands;
    QList<QAction *> m_actions; // in the order of m_commands
    QAction *m_detailQueryTool = nullptr;
    QAction *m_backupAction = nullptr;
    QPixmap *m_picture = nullptr;
    bool m_offersDone = false;
};
