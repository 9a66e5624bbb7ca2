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
namespace DocumentIndex {
class TDocumentIndexer;
}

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
    void OpenFullText(const QString &words);
    // The operations log of one archive (the register's "操作日志"), behind its gate.
    void OpenArchiveLog(const QString &archiveKey);
    // Starts reading the text of attached files in the background (after logon); the status bar
    // then says how many wait. Maintenance jobs of this program pause it.
    void StartDocumentIndexer();
    DocumentIndex::TDocumentIndexer *DocumentIndexer() const { return m_indexer; }
    QLabel *StatusDocumentIndex = nullptr; // "电子文档索引: 还有 N 个", hidden when none wait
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
    void changeEvent(QEvent *event) override;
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
    // "请先关闭其它的窗口" while data windows are open, the focus given back to the one that had it.
    bool refusedWhileWindowsOpen();
    // Tells which maintenance job runs, when one does.
    bool maintenanceRuns();
    // The detail query's menu item, tool-bar hint, icon and rights program follow the title.
    void renameDetailQuery(const QString &title);
    void showWaitingDocuments(int waiting);

    TKXMain *m_main = nullptr;
    DocumentIndex::TDocumentIndexer *m_indexer = nullptr;
    QList<TMainCommand> m_commands;
    QList<QAction *> m_actions; // in the order of m_commands
    QAction *m_detailQueryTool = nullptr;
    QAction *m_backupAction = nullptr;
    QPixmap *m_picture = nullptr;
    bool m_offersDone = false;
    bool m_offersDue = false;
    // The offers of the first showing, once the window stands where the window manager puts it.
    void runOffersWhenSettled();
};
