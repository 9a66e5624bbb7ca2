// Deleting outdated data: the rows and files each choice removes and keeps, a failure half-way
// leaving everything, the orphans cleared; the windows as the user meets them.
#include "app/MainFormUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "framework/KXMainUnit.h"
#include "maintenance/DeleteArchivesFormUnit.h"
#include "maintenance/DeleteDataLogic.h"
#include "maintenance/DeleteFormUnit.h"
#include "maintenance/YearFormUnit.h"
#include "search/KXFindFormUnit.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <thread>

namespace {

// qFatal ends the whole run, so a broken setup statement stops at once instead of failing later
// checks.
void Exec(const QString &sql)
{
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

// Truncated to int; the test tables hold only a few rows.
int Count(const QString &table) { return int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM " + table)); }

QString FileOf(const QString &key) { return AttachmentFiles::FileOf(key); }

void Attach(const QString &table, const QString &kind, const QString &ownerColumn, const QString &owner,
            const QString &key, bool withFile)
{
    // kind is the column prefix, such as FILE or PICTURE, giving FILE_RECORD_ID and
    // FILE_TITLE_NAME. A non-empty title marks the row as having a stored file.
    Exec("INSERT INTO " + table + "(" + kind + "_RECORD_ID," + ownerColumn + "," + kind + "_TITLE_NAME) VALUES('" + key
         + "','" + owner + "','" + (withFile ? "页.pdf" : "") + "')");
    if (withFile) {
        // The attachment folder may not exist yet in a fresh environment, so it is created before
        // the first file is written.
        QDir().mkpath(QDir(AppPath).filePath("DataFile"));
        WriteTestFile(FileOf(key), "scan");
    }
}

// An archive with a file and a picture without content, an item with a file and a picture, and
// three lendings: returned in 2003, out since 2003, returned in 2004.
void AddArchive(const QString &key, const QString &type, const QString &name)
{
    // ARCHIVE_ID is the key with N in front, for example NA1 for key A1.
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) VALUES('" + key
         + "','" + type + "','N" + key + "','" + name + "')");
    Attach("KX_MARCHIVE_MASTER_FILE_TABLE", "FILE", "ARCHIVE_RECORD_ID", key, "F" + key, true);
    Attach("KX_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE", "ARCHIVE_RECORD_ID", key, "P" + key, false);
    Exec("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID) VALUES('" + key
         + "','D" + key + "','0001')");
    // Item rows are keyed from the archive key: for A1 the item is DA1, its file DFA1 and its
    // picture DPA1, and both item attachments get files.
    Attach("KX_DARCHIVE_MASTER_FILE_TABLE", "FILE", "DETAIL_RECORD_ID", "D" + key, "DF" + key, true);
    Attach("KX_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE", "DETAIL_RECORD_ID", "D" + key, "DP" + key, true);
    Exec("INSERT INTO KX_DARCHIVE_DETAIL_FILE_TABLE(FILE_RECORD_ID) VALUES('DF" + key + "')");
    // Lending ids are R03, O03 or R04 plus the archive key. Only R03 rows are returned within
    // 2003; O03 has no return date and R04 falls in 2004.
    Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_DATE,RETURN_DATE) VALUES"
         "('R03" + key + "','" + key + "','2003-03-01','2003-04-01'),"
         "('O03" + key + "','" + key + "','2003-12-30',NULL),"
         "('R04" + key + "','" + key + "','2004-01-05','2004-02-01')");
}

// Column order of Counts; the data rows in archivesOfACondition_data and orphansAreCleared list
// their numbers in this order.
const QStringList kTables{"KX_ARCHIVE_MASTER_TABLE",          "KX_MARCHIVE_MASTER_FILE_TABLE",
                          "KX_MARCHIVE_MASTER_PICTURE_TABLE", "KX_ARCHIVE_DETAIL_TABLE",
                          "KX_DARCHIVE_MASTER_FILE_TABLE",    "KX_DARCHIVE_MASTER_PICTURE_TABLE",
                          "KX_ARCHIVE_LEND_TABLE",            "KX_DARCHIVE_DETAIL_FILE_TABLE"};

// Rows of every table above, then the files in the attachment folder.
QList<int> Counts()
{
    QList<int> counts;
    for (const QString &table : kTables)
        counts << Count(table);
    // The ninth number counts files only, not folders. With World's three archives it starts at 9:
    // the F, DF and DP file of each.
    counts << int(QDir(QDir(AppPath).filePath("DataFile")).entryList(QDir::Files).size());
    return counts;
}

// A1 and A2 in 文书档案 (001, A2 one level down), A3 in 人事档案 (002).
struct World {
    TestEnv env;
    World()
    {
        // Types 001 and 002 sit under G001, and 001001 sits under 001, so a condition for category
        // 001 reaches both A1 and A2.
        Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES"
             "('001','G001','文书档案',1),('001001','001','合同',1),('002','G001','人事档案',2)");
        AddArchive("A1", "001", "年度总结");
        AddArchive("A2", "001001", "采购合同");
        AddArchive("A3", "002", "张三档案");
    }
};

// Makes every deletion from a table fail, as a full disk would half-way through a run.
void BreakDeletesOf(const QString &table)
{
    // RefuseChanges receives a label, the statement kind and the table. Deletions then fail only
    // on that table, so a run breaks after touching other tables.
    QVERIFY(RefuseChanges("broken", "DELETE", table));
}

QStringList LendIds()
{
    QStringList ids;
    // Sorted so the comparison does not depend on the order rows come back in.
    auto q = OpenSQL(kDatabaseName, "SELECT LEND_ID FROM KX_ARCHIVE_LEND_TABLE ORDER BY LEND_ID");
    while (q->next())
        ids << q->value(0).toString();
    return ids;
}

} // namespace

class TestDeleteData : public QObject {
    Q_OBJECT
private slots:
    void yearRefusals_data();
    void yearRefusals();
    void returnedLendingsOfAYear();
    void archivesOfACondition_data();
    void archivesOfACondition();
    void everything();
    void everythingKilledWhileItsFilesGo();
    // Runs only in the child process that the test above starts.
    void childDeletesEverything();
    void failureHalfWayLeavesEverything_data();
    void failureHalfWayLeavesEverything();
    void orphansAreCleared();
    void menuCommandGuards();
    void yearWindowAndBackupOffer();
    void archivesWindow();
};

void TestDeleteData::yearRefusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "  " << "必须输入删除数据的年份";
    QTest::newRow("three digits") << "203" << "错误的年份,正确的年份如2000年是:\"2000\"";
    QTest::newRow("five digits") << "20031" << "错误的年份,正确的年份如2000年是:\"2000\"";
    QTest::newRow("sign") << "+203" << "错误的年份,正确的年份如2000年是:\"2000\"";
    QTest::newRow("year") << "2003" << "";
}

void TestDeleteData::yearRefusals()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // An empty result means the typed year is accepted; any other text is the refusal shown to the
    // user.
    QCOMPARE(DeleteData::YearRefusal(typed), message);
}

void TestDeleteData::returnedLendingsOfAYear()
{
    World world;
    // Each archive loses only its R03 row; O03 is still out and R04 was returned in 2004, so six
    // of the nine rows stay.
    QVERIFY(DeleteData::DeleteReturnedLendings(2003));
    QCOMPARE(LendIds(), QStringList({"O03A1", "O03A2", "O03A3", "R04A1", "R04A2", "R04A3"}));
    QCOMPARE(Count("KX_ARCHIVE_MASTER_TABLE"), 3);
}

void TestDeleteData::archivesOfACondition_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QList<int>>("after");
    // Each archive has 1 file row, 1 picture row, 1 item, 1 item file, 1 item picture, 3 lendings,
    // 1 content row and 3 stored files.
    QTest::newRow("category, no search") << TypeCodeConditionOf("001") << QList<int>{1, 1, 1, 1, 1, 1, 3, 1, 3};
    // Only A2's name contains 合同, and it lies under 001, so a third of every count goes.
    QTest::newRow("category and name")
        << "(ARCHIVE_NAME LIKE '%合同%') AND " + TypeCodeConditionOf("001") << QList<int>{2, 2, 2, 2, 2, 2, 6, 2, 6};
    // No ARCHIVE_RECORD_ID equals that literal, so the condition matches nothing and every count
    // stays as it was.
    QTest::newRow("nothing") << "ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'" << QList<int>{3, 3, 3, 3, 3, 3, 9, 3, 9};
}

void TestDeleteData::archivesOfACondition()
{
    QFETCH(QString, condition);
    QFETCH(QList<int>, after);
    World world;
    // Start point: 3 of each row kind, 9 lendings and 9 files.
    QCOMPARE(Counts(), (QList<int>{3, 3, 3, 3, 3, 3, 9, 3, 9}));
    QVERIFY(DeleteData::DeleteArchivesWhere(condition));
    QCOMPARE(Counts(), after);
    // What stays keeps its files; 人事档案 is never touched.
    for (const char *key : {"FA3", "DFA3", "DPA3"})
        QVERIFY(QFile::exists(FileOf(key)));
}

void TestDeleteData::everything()
{
    World world;
    // This table is outside kTables, so it is checked separately below.
    Exec("INSERT INTO KX_DARCHIVE_DETAIL_PICTURE_TABLE(PICTURE_RECORD_ID) VALUES('DPA1')");
    QVERIFY(DeleteData::DeleteEverything());
    QCOMPARE(Counts(), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(Count("KX_DARCHIVE_DETAIL_PICTURE_TABLE"), 0);
    // Deleting everything removes the attachment folder itself, not only its files.
    QVERIFY(!QFileInfo::exists(QDir(AppPath).filePath("DataFile")));
    // Categories and definitions are not archive data.
    QCOMPARE(Count("KX_ARCHIVE_TYPE_TABLE"), 3);
}

namespace {
// Carries the parent's environment root to the child; the child test skips when the variable is
// absent.
const char *kChildRoot = "KX_TEST_DELETE_ROOT";
}

void TestDeleteData::everythingKilledWhileItsFilesGo()
{
    // A run the watcher in the child was too late for is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        World world;
        {
            // Files enough that their removal takes a while.
            Engine::TTransaction transaction;
            // Queries the engine's open database inside the transaction, so the 1000 rows are
            // committed together.
            QSqlQuery q(Engine::Database());
            q.prepare("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME) "
                      "VALUES(?,'A1','页.pdf')");
            for (int i = 0; i < 1000; ++i) {
                // Each call to exec binds one new value, giving keys FX0 to FX999 with one file
                // each under the attachment folder.
                q.addBindValue("FX" + QString::number(i));
                QVERIFY(q.exec());
                QFile file(FileOf("FX" + QString::number(i)));
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write("scan") == 4);
            }
            QVERIFY(transaction.commit());
        }
        // Closes the connection so the child can open the same database; the parent connects again
        // once the child has ended.
        Engine::Disconnect();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildRoot, world.env.root());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The test function's name as argument makes QTest run only childDeletesEverything in the
        // child.
        child.start(QCoreApplication::applicationFilePath(), {"childDeletesEverything"});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY(Engine::Connect(DataPath));
        // CrashExit is the sign the kill came; a normal exit means the deletion finished first.
        if (child.exitStatus() != QProcess::CrashExit)
            continue;
        // The rows went with the commit; some files were still there when the run was killed.
        const QList<int> after = Counts();
        // All eight tables are empty, so the database work committed before the files were
        // touched.
        QCOMPARE(after.mid(0, 8), QList<int>(8, 0));
        QVERIFY(after.last() > 0);
        // The next start finishes what the run noted.
        AttachmentFiles::FinishRemovals();
        QCOMPARE(Counts().last(), 0);
        return;
    }
    QFAIL("the run was never killed while its files went");
}

void TestDeleteData::childDeletesEverything()
{
    const QString root = qEnvironmentVariable(kChildRoot);
    if (root.isEmpty())
        QSKIP("runs in the child process only");
    // Points the program's paths at the parent's environment before connecting.
    AppPath = root;
    DataPath = QDir(root).filePath("Data");
    QVERIFY(Engine::Connect(DataPath));
    const QString folder = QDir(AppPath).filePath("DataFile");
    // File count before anything is deleted; the watcher compares against it.
    const qsizetype files = QDir(folder).entryList(QDir::Files).size();
    // Killed, as by kill -9, as soon as the first file has gone.
    std::thread([folder, files] {
        for (;;)
            if (QDir(folder).entryList(QDir::Files).size() < files)
                std::raise(SIGKILL);
    }).detach();
    // The result is ignored, because the process is meant to die inside this call.
    DeleteData::DeleteEverything();
}

void TestDeleteData::failureHalfWayLeavesEverything_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("brokenTable");
    QTest::newRow("lendings of a year") << 0 << "KX_ARCHIVE_LEND_TABLE";
    QTest::newRow("archives, lendings last") << 1 << "KX_ARCHIVE_LEND_TABLE";
    // Item pictures are deleted part-way through an archive deletion, so this row breaks the run
    // in the middle rather than at its last step.
    QTest::newRow("archives, item pictures") << 1 << "KX_DARCHIVE_MASTER_PICTURE_TABLE";
    QTest::newRow("everything, lendings last") << 2 << "KX_ARCHIVE_LEND_TABLE";
}

void TestDeleteData::failureHalfWayLeavesEverything()
{
    QFETCH(int, choice);
    QFETCH(QString, brokenTable);
    World world;
    const QList<int> before = Counts();
    BreakDeletesOf(brokenTable);
    bool deleted = true;
    switch (choice) {
    case 0: deleted = DeleteData::DeleteReturnedLendings(2003); break;
    case 1: deleted = DeleteData::DeleteArchivesWhere(TypeCodeConditionOf("001")); break;
    default: deleted = DeleteData::DeleteEverything(); break;
    }
    // The run must report failure. Every count, files included, must match before, and no
    // transaction may be left open.
    QVERIFY(!deleted);
    QCOMPARE(Counts(), before);
    QVERIFY(!Engine::InTransaction());
}

void TestDeleteData::orphansAreCleared()
{
    World world;
    // Left by an older run that stopped half-way: rows whose owner is gone, and their files.
    Exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'");
    Exec("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'DA2'");
    // DF-gone and DP-gone have no matching file or picture row; DPA3 does have one and must stay.
    Exec("INSERT INTO KX_DARCHIVE_DETAIL_FILE_TABLE(FILE_RECORD_ID) VALUES('DF-gone')");
    Exec("INSERT INTO KX_DARCHIVE_DETAIL_PICTURE_TABLE(PICTURE_RECORD_ID) VALUES('DPA3'),('DP-gone')");
    // A key that is no plain name never leads outside the folder.
    Attach("KX_MARCHIVE_MASTER_FILE_TABLE", "FILE", "ARCHIVE_RECORD_ID", "A-gone", "../outside", false);
    Exec("UPDATE KX_MARCHIVE_MASTER_FILE_TABLE SET FILE_TITLE_NAME = 'x.doc' WHERE FILE_RECORD_ID = '../outside'");
    WriteTestFile(QDir(AppPath).filePath("outside"), "keep");

    // The condition matches no archive, so whatever this run removes can only be orphans.
    QVERIFY(DeleteData::DeleteArchivesWhere("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'"));
    // A2 and A3 with what is theirs; A2's item files went with the item.
    QCOMPARE(Counts(), (QList<int>{2, 2, 2, 1, 1, 1, 6, 1, 4}));
    QCOMPARE(Count("KX_DARCHIVE_DETAIL_PICTURE_TABLE"), 1);
    for (const char *key : {"FA1", "DFA1", "DPA1", "DFA2", "DPA2"})
        QVERIFY2(!QFile::exists(FileOf(key)), qPrintable(key));
    // The file outside the attachment folder must keep its content.
    QCOMPARE(ReadTestFile(QDir(AppPath).filePath("outside")), QByteArray("keep"));
}

void TestDeleteData::menuCommandGuards()
{
    World world;
    // The last argument is passed as false; the first trigger below expects the refusal message
    // for this user.
    world.env.addUser("U1", "用户", "pw", false);
    UserID = "U1";
    TMainForm main;
    QVERIFY(main.Create());
    QAction *command = main.findChild<QAction *>("N_Delete");
    QVERIFY(command && command->isEnabled());
    QCOMPARE(command->text(), QString("过时数据删除"));
    command->trigger();
    QCOMPARE(world.env.ui.texts(), QStringList{"您没有在程序\"过时数据删除\"中的权限"});

    // The numbers passed to grant are used as given; after it, the command opens the choice window
    // instead of refusing.
    world.env.grant("U1", 2, 2);
    world.env.ui.clear();
    bool sawGuard = false;
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TDeleteDataForm *>(d);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("数据删除选择窗口"));
        // Read while the choice window is open, so it records that BackupOpen is set during the
        // window; after it closes, the flag is cleared again.
        sawGuard = main.KXMain()->BackupOpen;
        form->Button_ok->click();
        // Pressing OK with no option chosen shows a message and leaves the window open.
        QCOMPARE(world.env.ui.texts(), QStringList{"必须选择删除选项"});
        form->Button_Close->click();
    });
    command->trigger();
    QVERIFY(sawGuard);
    QVERIFY(!main.KXMain()->BackupOpen);
}

void TestDeleteData::yearWindowAndBackupOffer()
{
    EMBEDDED_ONLY("the backup offered before a deletion is of the embedded database file (archivesWindow "
                  "deletes on both)");
    World world;
    const QString folder = QDir(world.env.root()).filePath("备份");
    QDir().mkpath(folder);
    // The trailing slash appears as given in the backup folder question checked below.
    WriteSetting("KXBArchivesData", folder + '/');
    TDeleteDataForm form;
    // Option 0 of the choice window is the year deletion of returned lendings.
    form.RadioGroup1Items->button(0)->setChecked(true);

    OnNextModal([&](QDialog *d) {
        auto *year = qobject_cast<TYearForm *>(d);
        QVERIFY(year);
        QCOMPARE(year->windowTitle(), QString("删除年份输入窗口"));
        year->YearEdit->setText("203");
        year->Button_ok->click();
        QCOMPARE(world.env.ui.last(), QString("错误的年份,正确的年份如2000年是:\"2000\""));
        // After the refusal, focus goes back to the year box so the user can correct it.
        QCOMPARE(year->focusWidget(), year->YearEdit);
        year->YearEdit->setText("2003");
        year->Button_ok->click();
    });
    world.env.ui.clear();
    // Yes to the backup (and to the folder), no to copying the attachment files.
    world.env.ui.answers << true << true << false;
    form.Button_ok->click();
    const QStringList texts = world.env.ui.texts();
    // Seven messages: the year refusal, the note about lendings still out, the three backup
    // questions, the backup report and the success message.
    QCOMPARE(texts.size(), 7);
    QCOMPARE(texts.mid(0, 5), QStringList({"错误的年份,正确的年份如2000年是:\"2000\"",
                                           "如果借出的档案未归还，该档案借阅纪录就不能删除", "删除数据前是否先备份数据 ?",
                                           "是否备份文件保存到:\r" + folder + "/ ?", "是否备份电子文件 ?"}));
    QVERIFY(texts[5].startsWith("数据库成功备份到："));
    QCOMPARE(texts[6], QString("数据成功删除"));
    QCOMPARE(world.env.ui.messages.last().kind, TUiSeam::Kind::Done);
    // The three returned-in-2003 lendings are gone, leaving 6 of 9, and the backup folder now
    // holds one file.
    QCOMPARE(Count("KX_ARCHIVE_LEND_TABLE"), 6);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);

    // The window keeps the year typed; a backup that fails deletes nothing.
    Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_DATE,RETURN_DATE) "
         "VALUES('R03X','A1','2003-05-01','2003-05-02')");
    // A folder that does not exist, so the backup cannot be written there.
    WriteSetting("KXBArchivesData", QDir(world.env.root()).filePath("无此目录") + '/');
    OnNextModal([](QDialog *d) {
        auto *year = qobject_cast<TYearForm *>(d);
        QCOMPARE(year->YearEdit->text(), QString("2003"));
        year->Button_ok->click();
    });
    world.env.ui.clear();
    world.env.ui.answers << true << false;
    form.Button_ok->click();
    QVERIFY(!world.env.ui.texts().contains("数据成功删除"));
    // The extra lending plus the six kept rows gives 7, so nothing was deleted after the failed
    // backup.
    QCOMPARE(Count("KX_ARCHIVE_LEND_TABLE"), 7);
}

void TestDeleteData::archivesWindow()
{
    World world;
    TDeleteDataForm form;
    // Option 1 of the choice window lists archives by category and search, then deletes them.
    form.RadioGroup1Items->button(1)->setChecked(true);
    // Each helper stands in for the user in one window of the flow: pick the first category,
    // search names similar to 合同, and accept the first sort item.
    auto pickFirst = [](QDialog *d) { static_cast<TSelectArchivesTypeRootForm *>(d)->button_okClick(); };
    auto sortByFirst = [](QDialog *d) { static_cast<TSelectItemForm *>(d)->button_okClick(); };
    auto searchName = [](QDialog *d) {
        auto *find = static_cast<TKXFindForm *>(d);
        find->ComboBox1->setCurrentIndex(find->ComboBox1->findText("档案名称"));
        find->ComboBox2->setCurrentIndex(find->ComboBox2->findText("相似"));
        find->TextEdit->setText("合同");
        find->DownButtonClick();
        find->SureButtonClick();
    };
    OnNextModal([&](QDialog *d) {
        auto *list = qobject_cast<TDeleteArchivesForm *>(d);
        QVERIFY(list);
        // The title and the query are filled in after the window opens, so these checks wait with
        // QTRY.
        QTRY_COMPARE(list->windowTitle(), QString("文书档案档案删除窗口"));
        QTRY_VERIFY(list->Query->IsActive());
        QCOMPARE(list->Query->RecordCount(), 1);
        QCOMPARE(list->Query->FieldText("ARCHIVE_RECORD_ID"), QString("A2"));
        QCOMPARE(list->Label24->text(), QString("查找条件： 档案名称 相似 合同"));
        list->button_Ok->click();
    });
    OnNextModal(pickFirst);
    OnNextModal(searchName);
    OnNextModal(sortByFirst);
    // Yes to the deletion question and no to the backup; on a server there is no backup question
    // to answer.
    world.env.ui.answers << true << false;
    form.Button_ok->click();
    // The backup before it is offered where the program makes backups (not on a server).
    QStringList expected{"是否要删除这些档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,"
                         "在删除了不该删除的资料有用刚做的数据备份恢复) ?",
                         "删除数据前是否先备份数据 ?", "数据成功删除"};
    if (TestEnv::OnServer())
        expected.removeAt(1);
    QCOMPARE(world.env.ui.texts(), expected);
    QCOMPARE(Count("KX_ARCHIVE_MASTER_TABLE"), 2);
    // Only A2 matched, so 2 archives remain and its item file is removed from disk.
    QVERIFY(!QFile::exists(FileOf("DFA2")));

    // Cancelling the search lists nothing, and 删除 says so.
    OnNextModal([&](QDialog *d) {
        auto *list = static_cast<TDeleteArchivesForm *>(d);
        QTRY_VERIFY(list->Query->IsActive());
        QCOMPARE(list->Query->RecordCount(), 0);
        world.env.ui.clear();
        list->button_Ok->click();
        QCOMPARE(world.env.ui.texts(), QStringList{"没有要被删除的档案记录"});
        list->button_close->click();
    });
    OnNextModal(pickFirst);
    // Rejecting the search window leaves the list empty, and OK then only reports that there is
    // nothing to delete.
    OnNextModal([](QDialog *d) { d->reject(); });
    OnNextModal(sortByFirst);
    form.Button_ok->click();
    // The count is unchanged from the first pass.
    QCOMPARE(Count("KX_ARCHIVE_MASTER_TABLE"), 2);
}

QTEST_MAIN(TestDeleteData)
#include "tst_deletedata.moc"
