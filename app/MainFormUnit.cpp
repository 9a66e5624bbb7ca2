/*
 * Builds the main window with its status bar, menus, tool bar and centre icon strip, and sends
 * every data window through OpenDataWindow. Construction only lays out widgets. Create must then
 * connect the database, start TKXMain, remove what interrupted work left, and apply the stored
 * caption, detail-query name, picture and colour. m_commands and m_actions are parallel lists
 * filled by addCommand, and the tool bar, the icons and the detail renaming address them by index.
 * Maintenance commands check rights, open windows and running jobs themselves. The startup offers
 * run once, after the window has settled.
 */
#include "app/MainFormUnit.h"

#include "app/HelpLogic.h"
#include "app/ImesFormUnit.h"
#include "app/StartupOffersLogic.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/AttachmentFilesUnit.h"
#include "data/DMUnit.h"
#include "data/DocumentTextUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "data/UiSeam.h"
#include "fields/DetailTitleLogic.h"
#include "fields/SetAutoIDFormUnit.h"
#include "framework/KXMainUnit.h"
#include "doctext/DocumentIndexLogic.h"
#include "maintenance/BackupCommandUnit.h"
#include "maintenance/DataRebuildFormUnit.h"
#include "maintenance/DeleteFormUnit.h"
#include "maintenance/FixityCommandUnit.h"
#include "users/OperationLogFormUnit.h"
#include "users/OperationLogLogic.h"
#include "maintenance/LeftoversLogic.h"
#include "maintenance/MaintenanceJobLogic.h"
#include "printing/SelectReportFormUnit.h"
#include "records/QueryArchiveLendFormUnit.h"
#include "search/FullTextFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kProductText = QStringLiteral("KXzuze管理系统 单机版 V1.29");
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Fill the screen even where no window manager maximises the window.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // TKXMain holds the registry of open data windows and the rights lookups that every command
    // consults.
    m_main = new TKXMain(this);
    m_main->DataBaseName = QStringLiteral("KXArchiveBookDataBase");

    auto *product = new QLabel(kProductText, this);
    product->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(product, 3);
    auto *date = new QLabel(ChineseDate(QDate::currentDate()), this);
    date->setObjectName(QStringLiteral("StatusDate"));
    statusBar()->addWidget(date, 2);
    // This label stays hidden until documents are waiting for the indexer.
    StatusDocumentIndex = new QLabel(this);
    StatusDocumentIndex->setObjectName(QStringLiteral("StatusDocumentIndex"));
    StatusDocumentIndex->hide();
    statusBar()->addPermanentWidget(StatusDocumentIndex);
    m_indexer = new DocumentIndex::TDocumentIndexer(this);
    connect(m_indexer, &DocumentIndex::TDocumentIndexer::WaitingChanged, this, &TMainForm::showWaitingDocuments);
    // Each newly queued document wakes the indexer and refreshes the waiting count in the status
    // bar.
    connect(&DocumentText::TQueueNotifier::Instance(), &DocumentText::TQueueNotifier::Queued, this, [this] {
        m_indexer->Wake();
        showWaitingDocuments(DocumentText::WaitingCount(Engine::Database()));
    });

    // buildToolBar and buildCentre read m_actions and m_backupAction, which buildMenus fills.
    // renameDetailQuery, connected below, writes to widgets created by all three.
    buildMenus();
    buildToolBar();
    buildCentre();
    RenewCaption();
    connect(&TDetailTitleNotifier::Instance(), &TDetailTitleNotifier::titleChanged, this,
            &TMainForm::renameDetailQuery);
    // These are kept as members so that RunStartupOffers skips any offer whose hook is empty.
    RunBackup = [] { BackupCommands::RunBackup(BackupCommands::TBackupStart::StartupOffer); };
    // Reuses the lending query's command (entry 3) with a factory that presets the filter, so the
    // same formName, rights key and open-window check apply.
    OpenOverdueLendings = [this](const QString &filter) {
        TMainCommand command = m_commands[3];
        command.create = [filter](QWidget *owner) -> QWidget * {
            auto *form = new TQueryArchiveLendForm(owner);
            form->Preset = filter;
            return form;
        };
        OpenDataWindow(*m_main, command, m_actions[3]);
    };
}

TMainForm::~TMainForm()
{
    // The hooks capture this window, so they are removed before the indexer stops and the window
    // is destroyed.
    TMaintenanceJob::SetQuietHooks({}, {});
    m_indexer->Stop();
    delete m_picture;
}

void TMainForm::StartDocumentIndexer()
{
    // Starts the indexer on the database file and program path, then gives TMaintenanceJob a pause
    // callback and a resume callback for it.
    m_indexer->Start(Engine::DatabaseFile(DataPath), AppPath, DocumentIndex::ReadSettings());
    TMaintenanceJob::SetQuietHooks([this] { m_indexer->Pause(); }, [this] { m_indexer->Resume(); });
    showWaitingDocuments(DocumentText::WaitingCount(Engine::Database()));
}

// A waiting count of zero hides the label instead of showing a zero.
void TMainForm::showWaitingDocuments(int waiting)
{
    StatusDocumentIndex->setText(DocumentIndex::StatusText(waiting));
    StatusDocumentIndex->setVisible(waiting > 0);
}

// Returns false when either the database connection or the manager's start fails. Every later step
// runs only after both succeed.
bool TMainForm::Create()
{
    TempPath = GetTempDir();
    TDM dm;
    {
        // Shown only while an older database is brought up to date.
        TProgressOnDemand upgrade;
        if (!dm.ConnectMainDatabase(upgrade))
            return false;
    }
    if (!m_main->Start())
        return false;
    // Attachment files whose rows went in a run that ended before it could remove them.
    AttachmentFiles::FinishRemovals();
    // What killed maintenance work left behind, unless a job runs now (from the command line).
    if (const TMaintenanceJob job(MaintenanceJob::CleanUp); job.Acquired())
        Leftovers::RemoveAll();
    CompanyName = GetSQLString(kDatabaseName, QStringLiteral("SELECT COMPANY_NAME FROM  SYS_COMPANY_TABLE "));
    RenewCaption();
    LoadTypeDigits();
    // With no stored name, the detail query is called 档案明细资料, so its caption becomes 档案明细资料查询管理.
    DetailName = GetProgramName(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("查询管理"));
    if (DetailName.isEmpty())
        DetailName = QStringLiteral("档案明细资料");
    renameDetailQuery(DetailName);
    // A stored picture whose file no longer exists is skipped, but its setting is kept.
    const QString picture = ReadSetting(SettingName::WindowPicture);
    if (!picture.isEmpty() && QFileInfo(picture).isFile())
        applyPicture(picture);
    // An empty colour setting keeps the default blue set in buildCentre.
    const QString colour = ReadIntSetting(SettingName::WindowColour);
    if (!colour.isEmpty())
        applyPanelColour(colour.toInt());
    return true;
}

void TMainForm::renameDetailQuery(const QString &title)
{
    // For the title 案卷, the caption is 案卷查询管理. Setting program as well moves the rights key along
    // with the caption, and the menu action, tool button and centre icon of entry 2 follow.
    const QString caption = title + QStringLiteral("查询管理");
    m_commands[2].caption = m_commands[2].program = caption;
    m_actions[2]->setText(caption);
    m_detailQueryTool->setToolTip(caption);
    PanelArchives->item(2)->setText(caption);
}

void TMainForm::RenewCaption() { setWindowTitle(CompanyName + QStringLiteral("zuze管理系统")); }

// A command without a factory gets a disabled action. The slot looks the command up by index only
// when triggered, so later edits to m_commands, such as the detail-query rename, take effect.
void TMainForm::addCommand(QMenu *menu, const TMainCommand &command)
{
    QAction *action = menu->addAction(command.caption);
    action->setObjectName(command.formName);
    action->setEnabled(bool(command.create));
    const int index = int(m_commands.size());
    m_commands << command;
    m_actions << action;
    connect(action, &QAction::triggered, this, [this, index] { OpenDataWindow(*m_main, m_commands[index], m_actions[index]); });
}

// m_commands holds the seven archive commands at 0–6 and the four system commands at 7–10. The
// maintenance, numbering, quit and help actions are not commands and bypass OpenDataWindow.
void TMainForm::buildMenus()
{
    QMenu *archives = menuBar()->addMenu(QStringLiteral("档案管理"));
    for (const TMainCommand &command : ArchiveCommands())
        addCommand(archives, command);

    QMenu *system = menuBar()->addMenu(QStringLiteral("系统管理"));
    for (const TMainCommand &command : SystemCommands())
        addCommand(system, command);
    auto maintenance = [this, system](const QString &caption, const char *name, void (TMainForm::*slot)()) {
        QAction *action = system->addAction(caption);
        action->setObjectName(QLatin1StringView(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_backupAction = maintenance(QStringLiteral("数据备份管理"), "N_Backup", &TMainForm::N_BackupClick);
    maintenance(QStringLiteral("数据恢复管理"), "N_Restore", &TMainForm::N_RestoreClick);
    maintenance(QStringLiteral("过时数据删除"), "N_Delete", &TMainForm::N_DeleteClick);
    maintenance(QStringLiteral("数据修复管理"), "N_Repair", &TMainForm::N_RepairClick);
    maintenance(QStringLiteral("文件完整性检查"), "N_Fixity", &TMainForm::N_FixityClick);
    QAction *numbering = system->addAction(QStringLiteral("编号方式设置修改"));
    numbering->setObjectName(QStringLiteral("N_Numbering"));
    connect(numbering, &QAction::triggered, this, &TMainForm::N_NumberingClick);
    system->addSeparator();
    QAction *quit = system->addAction(QStringLiteral("退出[T]"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助[F1]"));
    QAction *helpAction = help->addAction(QStringLiteral("帮助"));
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    connect(helpAction, &QAction::triggered, this, &TMainForm::N_HelpClick);
    connect(help->addAction(QStringLiteral("关于")), &QAction::triggered, this, &TMainForm::N_AboutClick);

    QMenu *open = menuBar()->addMenu(QString());
    m_main->SetMainMenu(open);
}

void TMainForm::buildToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    // A tool button with a target triggers it and copies its enabled state whenever the target
    // changes. Without a target, it is a plain action that the caller connects.
    auto add = [this, bar](QStyle::StandardPixmap icon, const QString &hint, QAction *target) {
        QAction *a = bar->addAction(style()->standardIcon(icon), hint);
        a->setToolTip(hint);
        if (target) {
            a->setEnabled(target->isEnabled());
            connect(a, &QAction::triggered, target, &QAction::trigger);
            connect(target, &QAction::changed, a, [a, target] { a->setEnabled(target->isEnabled()); });
        }
        return a;
    };
    // m_actions.value returns null past the end, which gives an unconnected button instead of an
    // out-of-range read.
    add(QStyle::SP_DirIcon, QStringLiteral("档案管理"), m_actions.value(1));
    // renameDetailQuery later replaces this tool tip.
    m_detailQueryTool = add(QStyle::SP_FileDialogContentsView, QStringLiteral("档案明细资料查询管理"), m_actions.value(2));
    add(QStyle::SP_FileDialogDetailedView, QStringLiteral("档案借阅记录查询管理"), m_actions.value(3));
    add(QStyle::SP_DialogSaveButton, QStringLiteral("数据备份"), m_backupAction);
    connect(add(QStyle::SP_DialogCloseButton, QStringLiteral("退出系统"), nullptr), &QAction::triggered, this,
            &QWidget::close);
}

void TMainForm::buildCentre()
{
    PanelMain = new QWidget(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    PanelMain->setAutoFillBackground(true);
    QPalette pal = PanelMain->palette();
    // This default panel colour is replaced by a stored colour in Create.
    pal.setColor(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
    PanelMain->setPalette(pal);
    Image1 = new QLabel(PanelMain);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->hide();

    PanelArchives = new QListWidget(PanelMain);
    PanelArchives->setObjectName(QStringLiteral("PanelArchives"));
    PanelArchives->setViewMode(QListView::IconMode);
    PanelArchives->setIconSize(QSize(48, 48));
    PanelArchives->setGridSize(QSize(150, 96));
    PanelArchives->setMovement(QListView::Static);
    PanelArchives->setWrapping(false);
    PanelArchives->setFlow(QListView::LeftToRight);
    // Five grid cells of 150 pixels plus 12 give a width of 762, so all five icons fit in one
    // unwrapped row.
    PanelArchives->setFixedSize(5 * 150 + 12, 110);
    PanelArchives->setToolTip(QStringLiteral("用鼠标左键双击图标"));
    const QStyle::StandardPixmap icons[] = {QStyle::SP_DirHomeIcon, QStyle::SP_DirIcon,
                                            QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogDetailedView,
                                            QStyle::SP_ArrowDown};
    // The icons stand for command entries 0–4, and each item stores its command index for
    // iconDoubleClicked.
    for (int i = 0; i < 5; ++i) {
        auto *item = new QListWidgetItem(style()->standardIcon(icons[i]), m_actions[i]->text(), PanelArchives);
        item->setData(Qt::UserRole, i);
        item->setToolTip(QStringLiteral("用鼠标左键双击图标"));
    }
    connect(PanelArchives, &QListWidget::itemDoubleClicked, this, &TMainForm::iconDoubleClicked);

    // The settings commands are reached from the centre panel's context menu.
    PanelMain->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto hidden = [this](const QString &caption, const char *name, void (TMainForm::*slot)()) {
        auto *a = new QAction(caption, PanelMain);
        a->setObjectName(QLatin1StringView(name));
        connect(a, &QAction::triggered, this, slot);
        PanelMain->addAction(a);
    };
    hidden(QStringLiteral("设置输入法"), "N_Imes", &TMainForm::SetInputMethodClick);
    hidden(QStringLiteral("改变主窗口图像"), "N_Picture", &TMainForm::ChangePictureClick);
    hidden(QStringLiteral("改变主窗口颜色"), "N_Color", &TMainForm::ChangeColorClick);
    setCentralWidget(PanelMain);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Keeps the picture filling the panel and the icon strip centred; for example, a 1024×700
    // panel puts the 762×110 strip at (131, 295).
    Image1->setGeometry(PanelMain->rect());
    PanelArchives->move((PanelMain->width() - PanelArchives->width()) / 2,
                        (PanelMain->height() - PanelArchives->height()) / 2);
}

// Returns the first command with exactly that caption, or null. Captions follow renameDetailQuery,
// so the detail query is found under its current name.
QAction *TMainForm::CommandAction(const QString &caption) const
{
    for (int i = 0; i < m_commands.size(); ++i)
        if (m_commands[i].caption == caption)
            return m_actions[i];
    return nullptr;
}

void TMainForm::RunCommand(const QString &caption)
{
    if (QAction *a = CommandAction(caption))
        a->trigger();
}

// Opens the full-text window, or leaves it open, through the normal command, then sends the words
// to each visible search window. Blank words only open the window.
void TMainForm::OpenFullText(const QString &words)
{
    RunCommand(kFullTextCommand);
    if (words.trimmed().isEmpty())
        return;
    // The window shown (one just closed may wait to be freed).
    for (TFullTextForm *form : findChildren<TFullTextForm *>()) {
        if (form->isVisible())
            form->SearchFor(words);
    }
}

// Applies the log command's gate by hand, then opens the log as a modal dialog preset to one
// archive; TKXMain does not register this dialog.
void TMainForm::OpenArchiveLog(const QString &archiveKey)
{
    if (!IsSystemUser && !m_main->HasBrowseRight(OperationLogQuery::kGroup, OperationLogQuery::kProgram, UserID)) {
        ShowInfoOn(nullptr, NoRightMessage(OperationLogQuery::kProgram));
        return;
    }
    TOperationLogForm log(this);
    log.ArchiveRecordId = archiveKey;
    ExecModal(&log);
}

void TMainForm::iconDoubleClicked(QListWidgetItem *item)
{
    // A disabled or unknown action gets a message instead.
    QAction *action = m_actions.value(item->data(Qt::UserRole).toInt());
    if (action && action->isEnabled())
        action->trigger();
    else
        ShowInfo(QStringLiteral("请先关闭打开的其它窗口"));
}

// The settings commands run only once the settings store opens, and a failure is reported here.
bool TMainForm::settingsStoreOpen()
{
    if (OpenSettingsStore())
        return true;
    ShowInfo(QStringLiteral("RUDEZOREZI键打开或建立错误"));
    return false;
}

void TMainForm::SetInputMethodClick()
{
    if (!settingsStoreOpen())
        return;
    TImesForm form(this);
    ExecModal(&form);
}

void TMainForm::applyPicture(const QString &file)
{
    // An unreadable file gives a null pixmap, which hides the label. lower() keeps the picture
    // behind the icon strip.
    QPixmap pixmap(file);
    Image1->setPixmap(pixmap);
    Image1->setGeometry(PanelMain->rect());
    Image1->setVisible(!pixmap.isNull());
    Image1->lower();
}

void TMainForm::applyPanelColour(int rgb)
{
    QPalette pal = PanelMain->palette();
    // fromRgb takes only the red, green and blue bytes of the stored value.
    pal.setColor(QPalette::Window, QColor::fromRgb(QRgb(rgb)));
    PanelMain->setPalette(pal);
}

void TMainForm::ChangePictureClick()
{
    if (!settingsStoreOpen())
        return;
    TSelectReportForm choice(this);
    choice.setWindowTitle(QStringLiteral("操作选择窗口"));
    choice.SetOptions({QStringLiteral("设置新的窗口背景图像"), QStringLiteral("清除窗口背景图像")});
    ExecModal(&choice);
    // Choice 1 sets a picture and choice 2 clears it. Any other result changes nothing.
    if (choice.Choice() == 1) {
        const QString file = Ui().chooseOpenFile(QStringLiteral("设置新的窗口背景图像"), QString(),
                                                 QStringLiteral("BMP,JPG,JPEG|*.Bmp;*.jpg;*.Jpeg"));
        if (file.isEmpty())
            return;
        if (!QFileInfo(file).isFile()) {
            ShowInfo(QStringLiteral("图像文件不存在"));
            return;
        }
        // Only the path is stored, so Create reapplies the picture only while that file still
        // exists.
        WriteSetting(SettingName::WindowPicture, file);
        applyPicture(file);
    } else if (choice.Choice() == 2) {
        DeleteSetting(SettingName::WindowPicture);
        Image1->clear();
        Image1->hide();
    }
}

void TMainForm::ChangeColorClick()
{
    if (!settingsStoreOpen())
        return;
    // The current colour is passed without its alpha byte, and a negative result means no colour
    // was chosen.
    const int colour = Ui().chooseColor(PanelMain->palette().color(QPalette::Window).rgb() & 0xFFFFFF);
    if (colour < 0)
        return;
    // The warning comes first because a background picture covers the panel colour.
    ShowInfoOn(nullptr, QStringLiteral("如果有主窗口图像，只有在\"改变主窗口图像\"菜单里清除窗口背景图像，才能看到主窗口颜色"));
    applyPanelColour(colour);
    WriteSetting(SettingName::WindowColour, QString::number(colour));
}

void TMainForm::N_HelpClick()
{
    if (const QString failure = OpenHelpFile(); !failure.isEmpty())
        ShowInfo(failure);
}

void TMainForm::N_AboutClick()
{
    QMessageBox about(QMessageBox::Information, QStringLiteral("关于"),
                      QStringLiteral("zuze管理系统\nV1.29 单机版\n\n") + CompanyName, QMessageBox::Ok, this);
    ExecModal(&about);
}

// Returns true after showing the refusal and calling ReturnToDataWindow, and returns false when no
// data window is open.
bool TMainForm::refusedWhileWindowsOpen()
{
    if (m_main->OpenCount() == 0)
        return false;
    ShowInfoOn(nullptr, QStringLiteral("请先关闭其它的窗口"));
    m_main->ReturnToDataWindow();
    return true;
}

void TMainForm::N_NumberingClick()
{
    if (!IsSystemUser) {
        ShowInfo(QStringLiteral("只有系统管理员才能有设置修改编号方式的权限"));
        return;
    }
    if (refusedWhileWindowsOpen())
        return;
    TSetAutoIDForm::Execute(this);
}

namespace {
// Backup, restore and repair of the database file are the embedded engine's; a server's are its
// administrator's for now.
bool FileMaintenanceHere()
{
    if (Engine::HasFileMaintenance())
        return true;
    ShowInfoOn(nullptr, Engine::ServerMaintenanceMessage());
    return false;
}
} // namespace

// Backup needs the browse right on (系统管理, 数据备份管理) rather than administrator status, and it is
// refused while data windows are open.
void TMainForm::N_BackupClick()
{
    const QString program = QStringLiteral("数据备份管理");
    if (!m_main->HasBrowseRight(QStringLiteral("系统管理"), program, UserID)) {
        ShowInfoOn(nullptr, NoRightMessage(program));
        return;
    }
    if (refusedWhileWindowsOpen())
        return;
    if (FileMaintenanceHere())
        BackupCommands::RunBackup(BackupCommands::TBackupStart::Menu);
}

// Restore is for administrators only.
void TMainForm::N_RestoreClick()
{
    if (!IsSystemUser) {
        ShowInfoOn(nullptr, QStringLiteral("只有系统管理员才能有恢复数据库的权限"));
        return;
    }
    if (refusedWhileWindowsOpen())
        return;
    if (FileMaintenanceHere())
        BackupCommands::RunRestore();
}

// Returns true, after showing the refusal, while any maintenance job is running.
bool TMainForm::maintenanceRuns()
{
    const QString running = TMaintenanceJob::Running();
    if (!running.isEmpty())
        ShowInfoOn(nullptr, TMaintenanceJob::RefusalFor(running));
    return !running.isEmpty();
}

// The checks run in this order: open windows, then the right, then a running job.
void TMainForm::N_DeleteClick()
{
    if (refusedWhileWindowsOpen())
        return;
    const QString program = QStringLiteral("过时数据删除");
    if (!m_main->HasBrowseRight(QStringLiteral("系统管理"), program, UserID)) {
        ShowInfoOn(nullptr, NoRightMessage(program));
        return;
    }
    if (maintenanceRuns())
        return;
    // While the delete window is open, BackupOpen makes OpenDataWindow refuse every data window,
    // and it is cleared after ExecModal returns.
    m_main->BackupOpen = true;
    TDeleteDataForm form(this);
    ExecModal(&form);
    m_main->BackupOpen = false;
}

// Repair also needs an administrator and file maintenance on this engine, and it is refused while
// a job runs.
void TMainForm::N_RepairClick()
{
    if (refusedWhileWindowsOpen())
        return;
    if (!IsSystemUser) {
        ShowInfoOn(nullptr, NoRightMessage(QStringLiteral("数据修复")));
        return;
    }
    if (!FileMaintenanceHere() || maintenanceRuns())
        return;
    TDataRebuildForm form(this);
    ExecModal(&form);
}

// The fixity check needs an administrator but runs even with data windows open.
void TMainForm::N_FixityClick()
{
    if (!IsSystemUser) {
        ShowInfoOn(nullptr, NoRightMessage(QStringLiteral("文件完整性检查")));
        return;
    }
    FixityCommands::RunCheck(this);
}

// Hashes older files first. Then it offers a backup when the hook is set, ShouldOfferBackup agrees
// for this user's backup right, and the user says yes. Last, when the lending hook is set and
// ReminderCount reports overdue lendings, it offers to open the lending query filtered to them.
void TMainForm::RunStartupOffers()
{
    FixityCommands::HashOlderFiles();
    if (RunBackup
        && StartupOffers::ShouldOfferBackup(
            m_main->HasBrowseRight(QStringLiteral("系统管理"), QStringLiteral("数据备份管理"), UserID))
        && AskYesNo(QStringLiteral("是否备份数据")))
        RunBackup();
    if (!OpenOverdueLendings)
        return;
    const int overdue = StartupOffers::ReminderCount(
        m_main->BackupOpen,
        m_main->HasBrowseRight(QStringLiteral("档案管理"), QStringLiteral("档案借阅记录查询管理"), UserID));
    if (overdue > 0 && AskYesNo(StartupOffers::ReminderQuestion(overdue)))
        OpenOverdueLendings(StartupOffers::OverdueFilter());
}

void TMainForm::showEvent(QShowEvent *event)
{
    RenewCaption();
    QMainWindow::showEvent(event);
    if (!m_offersDone && !m_offersDue) {
        // Not yet: the window manager has still to maximise the window, and the lending query
        // the reminder opens is sized and placed from it (it covered the menu). The first
        // activation comes after that; a window manager that does not activate is waited for
        // a moment.
        m_offersDue = true;
        QTimer::singleShot(1500, this, &TMainForm::runOffersWhenSettled);
    }
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The call is queued so that activation finishes first. Whichever of this call and the 1.5 s
    // timer comes second finds m_offersDone set and returns.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_offersDue)
        QTimer::singleShot(0, this, &TMainForm::runOffersWhenSettled);
}

void TMainForm::runOffersWhenSettled()
{
    // A hidden window leaves m_offersDue set, so a later activation can still run the offers.
    if (m_offersDone || !isVisible())
        return;
    m_offersDone = true;
    m_offersDue = false;
    RunStartupOffers();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // TKXMain's guard has already refused the close when data windows are open.
    QMainWindow::closeEvent(event);
}
