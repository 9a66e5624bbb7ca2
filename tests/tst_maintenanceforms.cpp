// The maintenance commands as the user meets them: the backup and restore commands of the main
// window, the backup offered at start-up, and the repair window.
#include "app/AppErrorUnit.h"
#include "app/CompanyFormUnit.h"
#include "app/MainFormUnit.h"
#include "controls/ErrorMsgUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "maintenance/BackupLogic.h"
#include "framework/KXMainUnit.h"
#include "maintenance/DataRebuildFormUnit.h"
#include "maintenance/LeftoversLogic.h"
#include "maintenance/MaintenanceJobLogic.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// Counts the rows of the archive master table; tests compare it before and after a restore or a
// refused job to prove whether the data changed.
int archiveCount() { return int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE")); }

// The one file of folder whose name matches pattern, or empty.
QString onlyMatch(const QString &folder, const QString &pattern)
{
    const QRegularExpression re(pattern);
    // Directories are listed as well as files because the attachment copy and the repair's safety
    // copy are folders, not files.
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    const QStringList found = all.filter(re);
    // Gives an empty string when nothing or more than one entry matches, so a duplicated backup
    // fails the test just as a missing one does.
    return found.size() == 1 ? QDir(folder).filePath(found.first()) : QString();
}

// Matches the time stamp in a backup name, such as "2024-05-06 07.08": four-digit year, two-digit
// month and day, then hour and minute joined by a dot.
const QString kStamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d");

// The titles of the modal windows work opened; each is closed again at once, so that a command
// that should have been refused fails its test instead of waiting for a person.
QStringList WindowsOpenedDuring(const std::function<void()> &work)
{
    QStringList opened;
    QTimer closer;
    // The timer fires only while work lets the event loop run, as a modal window's own loop does,
    // so each window that opens is recorded and shut within about 100 ms.
    closer.callOnTimeout([&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened << modal->windowTitle();
            modal->close();
        }
    });
    closer.start(100);
    work();
    // The timer stops when closer goes out of scope, so it cannot close windows after work has
    // returned.
    return opened;
}

} // namespace

// Each test gets a fresh environment and main window from init, and cleanup removes them, so no
// state crosses from one test into the next.
class TestMaintenanceForms : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void backupCommand();
    void backupGoesBesideTheDatabaseFolder();
    void startupOfferCannotCopyAttachmentsIntoThemselves();
    void restoreCommand();
    void failedRestoreKeepsWorking();
    void repairWindow();
    void repairListsWhatItCouldNotRepair();
    void commandsWaitWhileABackupRuns();
    void repairButtonsWaitWhileARepairRuns();
    void commandsRefusedWhileAnotherJobRuns_data();
    void commandsRefusedWhileAnotherJobRuns();
    void startClearsLeftoversUnlessAJobRuns();
    void serverEditionSaysItIsNotHere();

private:
    TestEnv *m_env = nullptr;
    TMainForm *m_main = nullptr;
    // Backup folder under the test root, with a non-ASCII name; init creates it, and tests that
    // expect nothing to be written check that it stays empty.
    QString folder() const { return QDir(m_env->root()).filePath("备份"); }
    // Expects an action of that object name on the main window; findChild gives null when there is
    // none.
    void trigger(const char *name) { m_main->findChild<QAction *>(name)->trigger(); }
};

void TestMaintenanceForms::init()
{
    // Every test except the server one runs only on the embedded engine, with the reason given to
    // EMBEDDED_ONLY.
    if (QTest::currentTestFunction() != QByteArray("serverEditionSaysItIsNotHere"))
        EMBEDDED_ONLY("the backup file, restore and repair work on the embedded database file");
    m_env = new TestEnv;
    m_env->addUser("A01", "管理员", "pw");
    // Session globals for the signed-in user; restoreCommand expects a restore to replace them.
    UserID = "A01";
    UserName = "管理员";
    // The single organisation row; backup names begin with its name, as the patterns below show.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','甲单位')"));
    m_main = new TMainForm;
    QVERIFY(m_main->Create());
    QDir().mkpath(folder());
}

void TestMaintenanceForms::cleanup()
{
    // Windows left open by a failed test are closed before the main window is deleted, so they
    // cannot leak into the next test.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != m_main && w->isVisible())
            w->close();
    delete m_main;
    delete m_env;
    m_main = nullptr;
    m_env = nullptr;
}

void TestMaintenanceForms::backupCommand()
{
    // Without the right, from the tool button as from the menu.
    QAction *tool = nullptr;
    // The button is found by its text on the toolbar, so this step goes through the toolbar's
    // action rather than the menu's object name.
    for (QAction *a : m_main->findChild<QToolBar *>("ToolBar1")->actions())
        if (a->text() == "数据备份")
            tool = a;
    QVERIFY(tool && tool->isEnabled());
    tool->trigger();
    QCOMPARE(m_env->ui.texts(), QStringList{"您没有在程序\"数据备份管理\"中的权限"});

    m_env->grant("A01", 2, 1);
    m_env->grant("A01", 1, 6);
    // With the rights granted, an open data window is still enough to refuse the backup.
    m_main->RunCommand("单位名称录入编辑");
    m_env->ui.clear();
    trigger("N_Backup");
    QCOMPARE(m_env->ui.texts(), QStringList{"请先关闭其它的窗口"});
    m_main->findChild<TCompanyForm *>()->close();
    // QTRY because the window closes through the event loop; the backup waits until the count of
    // open windows reaches zero.
    QTRY_COMPARE(m_main->KXMain()->OpenCount(), 0);

    m_env->addArchives(1, 5);
    // The stored folder ends in a slash, exactly as the first question shows it.
    WriteSetting("KXBArchivesData", folder() + '/');
    const QString attachments = QDir(AppPath).filePath("DataFile");
    QDir().mkpath(attachments);
    WriteTestFile(QDir(attachments).filePath("F0001"), "scan");
    m_env->ui.clear();
    tool->trigger();
    const QString file = onlyMatch(folder(), "^甲单位zuze单机版" + kStamp + "备份文件$");
    QVERIFY(!file.isEmpty());
    // Three messages in order: confirm the folder, confirm the attachments, then the success
    // message that names the file.
    QCOMPARE(m_env->ui.texts(), QStringList({"是否备份文件保存到:\r" + folder() + "/ ?", "是否备份电子文件 ?",
                                             "数据库成功备份到：" + file}));
    QCOMPARE(m_env->ui.messages.last().kind, TUiSeam::Kind::Done);
    const QString copy = onlyMatch(folder(), "^甲单位zuze单机版" + kStamp + "电子文档备份文件$");
    QVERIFY(QFileInfo::exists(QDir(copy).filePath("F0001")));
    QString error;
    QVERIFY2(BackupLogic::VerifyBackup(file, NoProgress(), &error), qPrintable(error));
}

void TestMaintenanceForms::backupGoesBesideTheDatabaseFolder()
{
    m_env->grant("A01", 2, 1);
    // The stored folder is the database folder itself; the backup lands in AppPath instead, and
    // the database folder holds nothing but its database file.
    WriteSetting("KXBArchivesData", DataPath + '/');
    trigger("N_Backup");
    const QString file = onlyMatch(AppPath, "^甲单位zuze单机版" + kStamp + "备份文件$");
    QVERIFY(!file.isEmpty());
    QCOMPARE(m_env->ui.last(), "数据库成功备份到：" + file);
    QCOMPARE(QDir(DataPath).entryList(QDir::Files), QStringList{"KXArchive.sqlite"});
}

void TestMaintenanceForms::startupOfferCannotCopyAttachmentsIntoThemselves()
{
    // Offered to a user who may back up; with no stored folder one is asked for. The chosen folder
    // lies in the attachment folder, which cannot be copied into itself.
    m_env->grant("A01", 2, 1);
    const QString attachments = QDir(AppPath).filePath("DataFile");
    QDir().mkpath(attachments);
    WriteTestFile(QDir(attachments).filePath("F0001"), "scan");
    // The queued answer is taken by the folder chooser, which is asked because no folder is stored
    // yet.
    m_env->ui.folders.enqueue(attachments + '/');
    m_main->RunStartupOffers();
    const QString file = onlyMatch(attachments, "^甲单位zuze单机版" + kStamp + "备份文件$");
    QVERIFY(!file.isEmpty());
    QCOMPARE(m_env->ui.texts(),
             QStringList({"是否备份数据 ?", "必须选择数据备份保存位置", "是否备份电子文件 ?",
                          "数据库成功备份到：" + file
                              + "\r\nzuze单机版电子文档需要手工备份,如果要备份电子文档请将软件安装目录下的DataFile目录下的文件复制到其他地方保存起来"}));
    // The files still wait for a hand: a notice, not a success.
    QCOMPARE(m_env->ui.messages.last().kind, TUiSeam::Kind::Info);
    // No subfolder appears in the attachment folder, so the attachment copy was not made there.
    QCOMPARE(QDir(attachments).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    // The chosen folder is stored for the next backup.
    QCOMPARE(ReadSetting("KXBArchivesData"), attachments + '/');
}

void TestMaintenanceForms::restoreCommand()
{
    IsSystemUser = false;
    trigger("N_Restore");
    QCOMPARE(m_env->ui.texts(), QStringList{"只有系统管理员才能有恢复数据库的权限"});
    IsSystemUser = true;

    m_env->addArchives(1, 3);
    const QString file = QDir(folder()).filePath("甲单位zuze单机版2024-05-06 07.08备份文件");
    // The backup holds 3 rows; 4 more are added after it (7 in all), so a good restore brings the
    // count back from 7 to 3.
    QVERIFY(BackupLogic::BackupDatabase(file, 0, NoProgress()).ok);
    m_env->addArchives(10, 4);
    // Cancelled at the file chooser: nothing happens, the database stays connected. The chooser
    // opened where the backups are written (the home folder while none is stored).
    m_env->ui.clear();
    // The openFiles queue is empty here, so the chooser counts as cancelled.
    trigger("N_Restore");
    QVERIFY(m_env->ui.messages.isEmpty());
    QCOMPARE(m_env->ui.openDir, QDir::homePath());
    WriteSetting("KXBArchivesData", folder() + '/');
    trigger("N_Restore");
    QCOMPARE(m_env->ui.openDir, folder() + '/');
    // Both cancelled attempts left the 7 rows in place.
    QCOMPARE(archiveCount(), 7);

    m_env->ui.openFiles.enqueue(file);
    trigger("N_Restore");
    QCOMPARE(m_env->ui.texts(),
             QStringList({"如果进行恢复操作，备份文件以后进行的数据库操作的数据会丢失，\r\n是否用文件：\"" + file + "\" 恢复数据库 ?",
                          "备份的数据库文件已成功恢复,请关闭软件再打开软件\r\nzuze电子文档需要手工恢复,如果要恢复档案电子文档请将备份的档案电子文档复制到软件安装目录下的DataFile目录里"}));
    QCOMPARE(m_env->ui.messages.last().kind, TUiSeam::Kind::Done);
    // After a restore the session user becomes the fixed value compared here, and the system-user
    // flag is cleared.
    QCOMPARE(UserID, QString("XWBVosqlt.Ydzqp"));
    QCOMPARE(UserName, QString("XWBVosqlt.Ydzqp"));
    QVERIFY(!IsSystemUser);
    // Guarded work is refused until the program starts again.
    m_env->ui.clear();
    m_main->RunCommand("单位名称录入编辑");
    QCOMPARE(m_env->ui.texts(), QStringList{"您没有在程序\"单位名称录入编辑\"中的权限"});
    // The restore brought back the 3 rows held in the backup.
    QCOMPARE(archiveCount(), 3);
}

void TestMaintenanceForms::failedRestoreKeepsWorking()
{
    m_env->addArchives(1, 3);
    const QString file = QDir(folder()).filePath("坏的备份文件");
    WriteTestFile(file, "hello, not a backup");
    m_env->ui.openFiles.enqueue(file);
    trigger("N_Restore");
    // mid(1) skips the confirmation question; the bad file then gives two messages.
    QCOMPARE(m_env->ui.texts().mid(1), QStringList({"无效的备份文件", "备份的数据库文件恢复失败"}));
    QCOMPARE(m_env->ui.messages[1].kind, TUiSeam::Kind::Error);
    // A failed restore keeps the signed-in session and the data.
    QCOMPARE(UserID, QString("A01"));
    QCOMPARE(archiveCount(), 3);
}

void TestMaintenanceForms::repairWindow()
{
    IsSystemUser = false;
    trigger("N_Repair");
    QCOMPARE(m_env->ui.texts(), QStringList{"您没有在程序\"数据修复\"中的权限"});
    IsSystemUser = true;
    m_env->ui.clear();

    bool checked = false;
    // The handler runs inside the repair window's modal loop; checked proves it actually ran.
    OnNextModal([&](QDialog *dialog) {
        auto *form = qobject_cast<TDataRebuildForm *>(dialog);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("数据修复管理窗口"));
        QVERIFY(form->Label_Notice->isVisible());
        QVERIFY(!form->ProgressBar1->isVisible());
        // Cancelling the folder choice changes nothing.
        form->button_repair->click();
        QCOMPARE(m_env->ui.texts(), QStringList{"修复前需要备份一下数据库文件,请选择保存备份文件的位置"});
        QVERIFY(QDir(folder()).isEmpty());

        m_env->ui.clear();
        m_env->ui.folders.enqueue(folder() + '/');
        form->button_repair->click();
        // The safety copy is a folder that holds the database file.
        const QString copy = onlyMatch(folder(), "^zuze管理系统数据修复前" + kStamp + "备份文件$");
        QVERIFY(QFileInfo::exists(QDir(copy).filePath("KXArchive.sqlite")));
        QCOMPARE(m_env->ui.texts(), QStringList({"修复前需要备份一下数据库文件,请选择保存备份文件的位置",
                                                 "数据库文件成功备份到：" + copy, "数据库文件修复完成"}));
        QCOMPARE(m_env->ui.messages.at(1).kind, TUiSeam::Kind::Done);
        QCOMPARE(m_env->ui.messages.last().kind, TUiSeam::Kind::Done);
        QVERIFY(form->ProgressBar1->isVisible());
        QVERIFY(!form->Label_Notice->isVisible());
        checked = true;
        // Closing ends the modal loop, so the trigger below returns.
        form->button_close->click();
    });
    trigger("N_Repair");
    QVERIFY(checked);
}

void TestMaintenanceForms::repairListsWhatItCouldNotRepair()
{
    m_env->addArchives(1, 3000);
    // One damaged page among 3000 rows; the repair keeps the rows it can read.
    m_env->damagePage("KX_ARCHIVE_MASTER_TABLE", 30);
    m_env->ui.folders.enqueue(folder() + '/');
    QString listed;
    OnNextModal([&](QDialog *dialog) {
        // Set up before the click, because the list of problems opens modally while the repair is
        // still running.
        OnNextModal([&](QDialog *messages) {
            auto *form = qobject_cast<TErrorMsgForm *>(messages);
            QVERIFY(form);
            QCOMPARE(form->windowTitle(), QString("信息显示窗口"));
            listed = form->Memo->toPlainText();
            messages->reject();
        });
        dialog->findChild<QPushButton *>("button_repair")->click();
        dialog->reject();
    });
    trigger("N_Repair");
    // The table was kept with the rows that could be read; the others are in the safety copy.
    const QString copy = onlyMatch(folder(), "^zuze管理系统数据修复前" + kStamp + "备份文件$");
    QVERIFY(QFileInfo::exists(QDir(copy).filePath("KXArchive.sqlite")));
    QCOMPARE(listed, "KX_ARCHIVE_MASTER_TABLE 数据文件已修复,但有损坏的数据行不能读出而丢失(保存了"
                         + QString::number(archiveCount()) + "行)\n丢失的数据行在修复前的备份里：" + copy + "\n"
                         + QString(51, '-'));
    // Lost rows mean no completion message is shown.
    QVERIFY(!m_env->ui.texts().contains("数据库文件修复完成"));
    QVERIFY(Engine::Verify());
    // More than 2900 of the 3000 rows survive the damage to one page.
    QVERIFY(archiveCount() > 2900);
}

void TestMaintenanceForms::commandsWaitWhileABackupRuns()
{
    m_env->grant("A01", 2, 1);
    m_env->grant("A01", 2, 2);
    m_env->addArchives(1, 50);
    WriteSetting("KXBArchivesData", folder() + '/');
    // The progress window lets the menu work on while the backup runs.
    QStringList during;
    QStringList opened;
    // Fires once the event loop runs, which happens while the backup's progress window processes
    // events; before marks where the new messages begin.
    QTimer::singleShot(0, m_main, [&] {
        const qsizetype before = m_env->ui.messages.size();
        opened = WindowsOpenedDuring([this] {
            for (const char *name : {"N_Backup", "N_Restore", "N_Delete", "N_Repair"})
                trigger(name);
            m_main->RunCommand("单位名称录入编辑");
        });
        during = m_env->ui.texts().mid(before);
    });
    trigger("N_Backup");
    QCOMPARE(opened, QStringList());
    // Five refusals: the four actions and the command run by name.
    QCOMPARE(during, QStringList(5, "正在进行数据备份,请等它完成后再操作"));
    const QString file = onlyMatch(folder(), "^甲单位zuze单机版" + kStamp + "备份文件$");
    QVERIFY(!file.isEmpty());
    QCOMPARE(m_env->ui.last(), "数据库成功备份到：" + file);
    QCOMPARE(m_main->KXMain()->OpenCount(), 0);
    QString error;
    QVERIFY2(BackupLogic::VerifyBackup(file, NoProgress(), &error), qPrintable(error));
}

void TestMaintenanceForms::repairButtonsWaitWhileARepairRuns()
{
    m_env->ui.folders.enqueue(folder() + '/');
    bool stayedOpen = false;
    OnNextModal([&](QDialog *dialog) {
        auto *form = qobject_cast<TDataRebuildForm *>(dialog);
        QVERIFY(form);
        // Both buttons, pressed while the repair runs.
        QTimer::singleShot(0, form, [&stayedOpen, form] {
            form->button_repair->click();
            form->button_close->click();
            stayedOpen = form->isVisible();
        });
        // The outer clicks start the repair, and the close goes through once the repair has
        // finished.
        form->button_repair->click();
        form->button_close->click();
    });
    trigger("N_Repair");
    QVERIFY(stayedOpen);
    const QString copy = onlyMatch(folder(), "^zuze管理系统数据修复前" + kStamp + "备份文件$");
    // The two refusals come between the backup message and the completion message.
    QCOMPARE(m_env->ui.texts(), QStringList({"修复前需要备份一下数据库文件,请选择保存备份文件的位置", "数据库文件成功备份到：" + copy,
                                             "正在进行数据修复,请等它完成后再操作", "正在进行数据修复,请等它完成后再操作",
                                             "数据库文件修复完成"}));
}

void TestMaintenanceForms::commandsRefusedWhileAnotherJobRuns_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("texts");
    const QString refusal = "正在进行命令行的数据备份,请等它完成后再操作";
    QTest::newRow("数据备份管理") << "N_Backup" << QStringList{refusal};
    QTest::newRow("数据恢复管理") << "N_Restore" << QStringList{refusal};
    QTest::newRow("过时数据删除") << "N_Delete" << QStringList{refusal};
    QTest::newRow("数据修复管理") << "N_Repair" << QStringList{refusal};
    // An empty command stands for the offer at start-up, which asks its question first and only
    // then refuses.
    QTest::newRow("the backup offered at start-up") << "" << QStringList{"是否备份数据 ?", refusal};
}

void TestMaintenanceForms::commandsRefusedWhileAnotherJobRuns()
{
    QFETCH(QString, command);
    QFETCH(QStringList, texts);
    m_env->grant("A01", 2, 1);
    m_env->grant("A01", 2, 2);
    WriteSetting("KXBArchivesData", folder() + '/');
    m_env->addArchives(1, 3);
    // As the command line's lock looks from here (tst_maintenance holds it from another process).
    const TMaintenanceJob elsewhere(MaintenanceJob::CommandBackup);
    QVERIFY(elsewhere.Acquired());
    const QStringList opened = WindowsOpenedDuring([&] {
        if (command.isEmpty())
            m_main->RunStartupOffers();
        else
            trigger(qPrintable(command));
    });
    QCOMPARE(opened, QStringList());
    QCOMPARE(m_env->ui.texts(), texts);
    // Hidden entries are listed too, so even a hidden temporary file would fail the check.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(archiveCount(), 3);
}

void TestMaintenanceForms::startClearsLeftoversUnlessAJobRuns()
{
    WriteSetting("KXBArchivesData", folder() + '/');
    auto leave = [](const QString &where, const QString &prefix) {
        // The XXXXXX template gives a unique name, and turning off auto-removal keeps the folder
        // after the lambda returns.
        QTemporaryDir made(QDir(where).filePath(prefix + "XXXXXX"));
        made.setAutoRemove(false);
        WriteTestFile(QDir(made.path()).filePath("KXArchive.sqlite"), "a copy");
        return made.path();
    };
    // One leftover of each kind: the restore's beside the database, the snapshot's and the
    // verify's in the backup folder.
    const QStringList left{leave(DataPath, Leftovers::kRestorePrefix), leave(folder(), Leftovers::kSnapshotPrefix),
                           leave(folder(), Leftovers::kVerifyPrefix)};
    // A new main window is created, which is the step this test expects to clear leftovers.
    auto startAgain = [this] {
        delete m_main;
        m_main = new TMainForm;
        QVERIFY(m_main->Create());
    };
    {
        // A job that runs now (from the command line) keeps its files.
        const TMaintenanceJob running(MaintenanceJob::CommandBackup);
        // While the lock is held, every leftover survives the start.
        startAgain();
        for (const QString &path : left)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
    // The lock is released at the end of the block above, so this start removes all three.
    startAgain();
    for (const QString &path : left)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
}

// On a server the commands say where its backups and repairs are made, and start nothing.
void TestMaintenanceForms::serverEditionSaysItIsNotHere()
{
    if (!TestEnv::OnServer())
        QSKIP("server only: the embedded engine's commands are checked above");
    m_env->grant("A01", 2, 1);
    IsSystemUser = true;
    const QString message = "服务器数据库的数据备份、恢复、修复和压缩在服务器版中暂不提供,请由服务器管理员在服务器上进行";
    for (const char *command : {"N_Backup", "N_Restore", "N_Repair"}) {
        m_env->ui.clear();
        trigger(command);
        QCOMPARE(m_env->ui.texts(), QStringList{message});
    }
    QVERIFY(QDir(folder()).isEmpty());
}

int main(int argc, char *argv[])
{
    TKXApplication app(argc, argv);
    TestMaintenanceForms test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_maintenanceforms.moc"
