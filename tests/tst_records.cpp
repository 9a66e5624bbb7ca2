// The archive register on a small category tree: opening on a category with its first search and
// sort, the list of a category and everything below it, searching, adding through the editor,
// the record count, deleting an archive with everything that hangs on it (and nothing when a step
// fails), moving one archive and whole lists, and the batch refusals.
#include "app/MainFormUnit.h"
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeFormUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/ReportTemplateRowsUnit.h"
#include "data/SessionUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "maintenance/DeleteDataLogic.h"
#include "printing/PreviewUnit.h"
#include "printing/ReportStreamLogic.h"
#include "printing/SelectPrintTableFormUnit.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/ArchiveFormUnit.h"
#include "records/AttachmentLogic.h"
#include "records/EditArchivesFormUnit.h"
#include "records/RecordFieldAreaUnit.h"
#include "search/KXFindFormUnit.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

void Exec(const QString &sql)
{
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

int Count(const QString &sql) { return int(GetSQLNumber(kDatabaseName, sql)); }

void AddCategory(const QString &code, const QString &prior, const QString &name, int order = 1)
{
    Exec(QString("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) "
                 "VALUES('%1','%2','%3',%4)")
             .arg(code, prior, name, QString::number(order)));
}

void AddArchive(const QString &key, const QString &type, const QString &number, const QString &name)
{
    Exec(QString("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) "
                 "VALUES('%1','%2','%3','%4')")
             .arg(key, type, number, name));
}

QString StoredFile(const QString &key) { return AttachmentFiles::FileOf(key); }

void TouchAttachment(const QString &key)
{
    QDir().mkpath(QFileInfo(StoredFile(key)).path());
    QFile f(StoredFile(key));
    if (!f.open(QIODevice::WriteOnly))
        qFatal("attachment");
}

// An attachment row (table kind FILE or PICTURE) of an archive or an item, with its file.
void AddAttachment(const QString &table, const QString &kind, const QString &ownerColumn, const QString &owner,
                   const QString &key, const QString &title)
{
    Exec(QString("INSERT INTO %1(%2_RECORD_ID,%3,%2_TITLE_NAME) VALUES('%4','%5','%6')")
             .arg(table, kind, ownerColumn, key, owner, title));
    TouchAttachment(key);
}

// Everything that can hang on an archive: its files and pictures, an item with a file and a
// picture, a lending record.
void AddDependants(const QString &archive, const QString &tag)
{
    AddAttachment("KX_MARCHIVE_MASTER_FILE_TABLE", "FILE", "ARCHIVE_RECORD_ID", archive, "F" + tag, "合同.doc");
    AddAttachment("KX_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE", "ARCHIVE_RECORD_ID", archive, "P" + tag, "封面.jpg");
    Exec(QString("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID) "
                 "VALUES('%1','C%2','0001')")
             .arg(archive, tag));
    AddAttachment("KX_DARCHIVE_MASTER_FILE_TABLE", "FILE", "DETAIL_RECORD_ID", "C" + tag, "DF" + tag, "页.pdf");
    AddAttachment("KX_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE", "DETAIL_RECORD_ID", "C" + tag, "DP" + tag, "页.jpg");
    Exec(QString("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME) VALUES('L%1','%2','张三')")
             .arg(tag, archive));
}

const QStringList kDependantTables{"KX_MARCHIVE_MASTER_FILE_TABLE", "KX_MARCHIVE_MASTER_PICTURE_TABLE",
                                   "KX_ARCHIVE_DETAIL_TABLE", "KX_DARCHIVE_MASTER_FILE_TABLE",
                                   "KX_DARCHIVE_MASTER_PICTURE_TABLE", "KX_ARCHIVE_LEND_TABLE"};

// Rows in every dependant table, in the order above.
QList<int> DependantRows()
{
    QList<int> rows;
    for (const QString &table : kDependantTables)
        rows << Count("SELECT COUNT(*) FROM " + table);
    return rows;
}

bool Enabled(QToolButton *button) { return TKXAppForm::ActionOf(button)->isEnabled(); }

// 001 文书档案 > 001001 合同 > 001001001 采购, 001 > 001002 发文; 002 人事档案.
struct World {
    TestEnv env;
    World(bool categories = true)
    {
        env.grant(UserID, 1, 2); // "档案资料录入编辑管理"
        if (!categories)
            return;
        AddCategory("001", "G001", "文书档案", 1);
        AddCategory("001001", "001", "合同", 1);
        AddCategory("001001001", "001001", "采购", 1);
        AddCategory("001002", "001", "发文", 2);
        AddCategory("002", "G001", "人事档案", 2);
        AddArchive("K1", "001001", "WS-01", "采购合同");
        AddArchive("K2", "001001001", "WS-02", "钢材采购合同");
        AddArchive("K3", "001002", "WS-03", "年度发文");
        AddArchive("K4", "001", "WS-04", "综合");
        AddArchive("K5", "002", "RS-01", "张三档案");
    }
};

// Search dialog actions.
void AllData(QDialog *d) { static_cast<TKXFindForm *>(d)->AllDataButtonClick(); }
void Cancel(QDialog *d) { d->reject(); }
// The first sort key (the number).
void SortByFirst(QDialog *d) { static_cast<TSelectItemForm *>(d)->button_okClick(); }

// Shows the register; the root picker takes the first category, then search and sort act.
QPointer<TArchiveForm> Open(std::function<void(QDialog *)> search, bool withSort = true)
{
    OnNextModal([](QDialog *d) { static_cast<TSelectArchivesTypeRootForm *>(d)->button_okClick(); });
    OnNextModal(search);
    if (withSort)
        OnNextModal(SortByFirst);
    QPointer<TArchiveForm> w = new TArchiveForm;
    w->show();
    if (!QTest::qWaitFor([&] { return w->Opened(); }))
        qFatal("register did not open");
    return w;
}

// F10: the search dialog acts, then the sort is asked again.
void Search(TArchiveForm *w, std::function<void(QDialog *)> search)
{
    OnNextModal(search);
    OnNextModal(SortByFirst);
    QTest::keyClick(w, Qt::Key_F10);
}

void Select(TArchiveForm *w, const QString &code)
{
    for (QString prefix : {code.left(3), code.left(6)}) {
        if (QTreeWidgetItem *node = w->KXTreeView->FindNode(prefix))
            node->setExpanded(true);
    }
    w->KXTreeView->setCurrentItem(w->KXTreeView->FindNode(code));
}

QStringList Listed(TArchiveForm *w)
{
    QStringList keys;
    for (int row = 0; row < w->Query->RecordCount(); ++row)
        keys << w->Query->ValueAt(row, "ARCHIVE_RECORD_ID").toString();
    return keys;
}

bool Row(TArchiveForm *w, const QString &key)
{
    const int row = Listed(w).indexOf(key);
    return row >= 0 && w->Query->SetCurrentRow(row);
}

// Picks code in a category picker (opening its branch first).
void PickType(QDialog *d, const QString &code)
{
    auto *picker = static_cast<TSelectArchivesTypeForm *>(d);
    if (QTreeWidgetItem *top = picker->KXTreeView->FindNode(code.left(3)))
        top->setExpanded(true);
    picker->KXTreeView->setCurrentItem(picker->KXTreeView->FindNode(code));
    picker->button_okClick();
}

// Chooses option n of the batch choice.
void Choose(QDialog *d, int n)
{
    auto *choice = static_cast<TSelectItemQueryForm *>(d);
    choice->SetItemIndex(n - 1);
    choice->button_okClick();
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void opensOnCategoryAndListsBranch();
    void searchNarrowsTheList();
    void addThroughEditorAndCount();
    void emptyTreeRefusesRecords();
    void deleteRemovesEveryDependant();
    void failedCascadeStepKeepsEverything();
    void untitledAttachmentFilesGo_data();
    void untitledAttachmentFilesGo();
    void unfinishedFileRemovalEndsAtNextStart();
    void moveOneAndBatches();
    void withoutAddRightNoBatchOrMove();
    void printsThroughTheCategoryTemplates();
    void fullTextBoxHandsOverTheWords();
    void scannedNumberShowsItsArchive();
    void buttonsOpenTheArchivesWindows();
};

void TestRecords::opensOnCategoryAndListsBranch()
{
    World world;
    QPointer<TArchiveForm> w = Open(Cancel);
    // The first search cancelled: nothing shown.
    QCOMPARE(w->ConditionLabel(), QString("查找条件：不显示资料"));
    QVERIFY(w->Query->IsActive());
    QCOMPARE(w->Query->RecordCount(), 0);
    QCOMPARE(w->TopCode(), QString("001"));
    QCOMPARE(w->SortClause(), QString(" ORDER BY ARCHIVE_ID"));
    QTest::keyClick(w, Qt::Key_F6);
    QCOMPARE(world.env.ui.texts(), QStringList{"没有档案资料"});
    world.env.ui.clear();
    // The category had no definitions: the six defaults are stored and make the columns.
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = '001'"), 6);
    QStringList shown;
    for (int c = 0; c < w->DBGrid1->model()->columnCount(); ++c) {
        if (!w->DBGrid1->isColumnHidden(c))
            shown << w->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(shown.size(), 11);
    for (const char *title : {"档案类别", "档案编号", "档案名称", "档案日期", "保密等级", "存放位置", "档案备注",
                              "建档人员", "建档日期", "修改人员", "修改日期"})
        QVERIFY2(shown.contains(title), title);

    // All data of the category and below it.
    Search(w, AllData);
    QCOMPARE(w->ConditionLabel(), QString("查找条件："));
    QCOMPARE(Listed(w), (QStringList{"K1", "K2", "K3", "K4"}));
    // A category at level 2 lists itself and what is below it, not its siblings.
    Select(w, "001001");
    QCOMPARE(Listed(w), (QStringList{"K1", "K2"}));
    QCOMPARE(w->Query->FieldText("ARCHIVE_TYPE_NAME"), QString("合同"));
    Select(w, "001001001");
    QCOMPARE(Listed(w), QStringList{"K2"});
    // Another first-level category starts afresh: no search, the sort asked again.
    OnNextModal(SortByFirst);
    Select(w, "002");
    QCOMPARE(w->TopCode(), QString("002"));
    QCOMPARE(w->SearchCondition(), QString());
    QCOMPARE(Listed(w), QStringList{"K5"});
    QVERIFY(world.env.ui.messages.isEmpty());
    delete w;
}

void TestRecords::searchNarrowsTheList()
{
    World world;
    auto line = [](TKXFindForm *form, const QString &field, const QString &relation, const QString &value) {
        form->ComboBox1->setCurrentIndex(form->ComboBox1->findText(field));
        form->ComboBox2->setCurrentIndex(form->ComboBox2->findText(relation));
        form->TextEdit->setText(value);
        form->DownButtonClick();
    };
    // Opened straight on a search: names like "采购", or the number WS-03.
    QPointer<TArchiveForm> w = Open([&](QDialog *d) {
        auto *form = static_cast<TKXFindForm *>(d);
        line(form, "档案名称", "相似", "采购");
        form->OrButton->setChecked(true);
        line(form, "档案编号", "等于", "WS-03");
        form->SureButtonClick();
    });
    QCOMPARE(Listed(w), (QStringList{"K1", "K2", "K3"}));
    QVERIFY(w->ConditionLabel().startsWith("查找条件： 档案名称 相似 采购"));
    // A quote in a value is a value, not SQL.
    Search(w, [&](QDialog *d) {
        auto *form = static_cast<TKXFindForm *>(d);
        form->Clear();
        line(form, "档案名称", "等于", "x' OR '1'='1");
        form->SureButtonClick();
    });
    QCOMPARE(w->Query->RecordCount(), 0);
    QVERIFY(world.env.ui.messages.isEmpty());
    delete w;
}

void TestRecords::addThroughEditorAndCount()
{
    World world;
    SaveSetting("档案编号", "是");
    QPointer<TArchiveForm> w = Open(AllData);
    Select(w, "001002");
    QCOMPARE(w->Query->RecordCount(), 1);
    bool done = false;
    OnNextModal([&](QDialog *d) {
        auto *editor = static_cast<TEditArchivesForm *>(d);
        QCOMPARE(w->Query->state(), TKXQuery::State::Insert);
        QCOMPARE(w->Query->FieldText("ARCHIVE_ID"), WorkDate.left(4) + "000001");
        QLineEdit *name = editor->FieldArea->Input("ARCHIVE_NAME");
        name->setText("新发文");
        emit name->textEdited("新发文");
        QTest::keyClick(editor, Qt::Key_F8);
        done = w->Query->state() == TKXQuery::State::Browse;
        QTest::keyClick(editor, Qt::Key_F12);
    });
    QTest::keyClick(w, Qt::Key_F5);
    QVERIFY(done);
    // The new archive is in the list and in the count under the number column.
    QCOMPARE(w->Query->RecordCount(), 2);
    QCOMPARE(w->DBGrid1->FooterText("ARCHIVE_ID"), QString("2"));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001002' AND "
                   "ARCHIVE_NAME = '新发文' AND CREATE_NAME IS NOT NULL"),
             1);
    delete w;
}

void TestRecords::emptyTreeRefusesRecords()
{
    World world(false);
    QPointer<TArchiveForm> w = new TArchiveForm;
    w->show();
    QTRY_VERIFY(w->Opened());
    QCOMPARE(w->ConditionLabel(), QString("查找条件：不显示资料"));
    QCOMPARE(w->Query->RecordCount(), 0);
    QTest::keyClick(w, Qt::Key_F5);
    QCOMPARE(world.env.ui.last(), QString("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
    QTest::keyClick(w, Qt::Key_F8);
    QCOMPARE(world.env.ui.last(), QString("没有档案记录"));
    QTest::keyClick(w, Qt::Key_F9);
    QCOMPARE(world.env.ui.last(), QString("没有档案记录"));
    delete w;
}

void TestRecords::deleteRemovesEveryDependant()
{
    World world;
    AddDependants("K1", "1");
    AddDependants("K3", "3");
    // A file row without a title: stored before its file, its file (if any) goes with it.
    AddAttachment("KX_MARCHIVE_MASTER_FILE_TABLE", "FILE", "ARCHIVE_RECORD_ID", "K1", "F1B", "");
    // Attachments of an item deleted earlier elsewhere go along.
    AddAttachment("KX_DARCHIVE_MASTER_FILE_TABLE", "FILE", "DETAIL_RECORD_ID", "CGONE", "DFGONE", "旧.pdf");

    QPointer<TArchiveForm> w = Open(AllData);
    QVERIFY(Row(w, "K1"));
    world.env.ui.answers << false;
    QTest::keyClick(w, Qt::Key_F7);
    QCOMPARE(world.env.ui.last(), QString("请确认是否删除 ?"));
    QCOMPARE(Listed(w).size(), 4);

    QTest::keyClick(w, Qt::Key_F7); // answered yes
    QCOMPARE(Listed(w), (QStringList{"K2", "K3", "K4"}));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), 0);
    // K3 keeps one row in every dependant table; K1 has none left.
    QCOMPARE(DependantRows(), (QList<int>{1, 1, 1, 1, 1, 1}));
    for (const char *gone : {"F1", "F1B", "P1", "DF1", "DP1", "DFGONE"})
        QVERIFY2(!QFile::exists(StoredFile(gone)), gone);
    for (const char *kept : {"F3", "P3", "DF3", "DP3"})
        QVERIFY2(QFile::exists(StoredFile(kept)), kept);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_DATAFILE_REMOVE_TABLE"), 0);
    QCOMPARE(w->DBGrid1->FooterText("ARCHIVE_ID"), QString("3"));
    delete w;
}

void TestRecords::failedCascadeStepKeepsEverything()
{
    World world;
    AddDependants("K1", "1");
    QPointer<TArchiveForm> w = Open(AllData);
    // The lending records cannot be deleted: the earlier steps are undone, the files stay.
    Exec("ALTER TABLE KX_ARCHIVE_LEND_TABLE RENAME TO KX_LEND_AWAY");
    QVERIFY(Row(w, "K1"));
    QTest::keyClick(w, Qt::Key_F7);
    QCOMPARE(world.env.ui.last(), QString("该档案借阅记录删除过程发生错误"));
    QCOMPARE(Listed(w).size(), 4);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), 1);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_MARCHIVE_MASTER_FILE_TABLE"), 1);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_DETAIL_TABLE"), 1);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_DARCHIVE_MASTER_PICTURE_TABLE"), 1);
    QVERIFY(QFile::exists(StoredFile("F1")) && QFile::exists(StoredFile("DF1")));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_DATAFILE_REMOVE_TABLE"), 0);

    // The same failure in a batch deletes nothing at all.
    world.env.ui.clear();
    OnNextModal([](QDialog *d) { Choose(d, 2); });
    QTest::keyClick(w, Qt::Key_F8);
    QCOMPARE(world.env.ui.texts(), (QStringList{"档案删除时，档案的电子文件和借阅记录也同时被删除，是否开始删除 ?",
                                                "该档案借阅记录删除过程发生错误"}));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE"), 5);
    QCOMPARE(Listed(w).size(), 4);
    delete w;
}

void TestRecords::untitledAttachmentFilesGo_data()
{
    QTest::addColumn<QString>("deletion");
    QTest::newRow("the attachment") << "attachment";
    QTest::newRow("its item") << "item";
    QTest::newRow("its archive, batch") << "archives";
    QTest::newRow("outdated data") << "outdated";
}

// A new attachment row is stored untitled before its file is, and titled once the file is; a
// run that ended in between leaves an untitled row with a file, which every deletion removes.
void TestRecords::untitledAttachmentFilesGo()
{
    QFETCH(QString, deletion);
    World world;
    AddDependants("K1", "1");
    AddAttachment("KX_DARCHIVE_MASTER_FILE_TABLE", "FILE", "DETAIL_RECORD_ID", "C1", "DFNEW", "");
    QVERIFY(QFile::exists(StoredFile("DFNEW")));
    if (deletion == "attachment") {
        const TAttachmentKind kind{TAttachmentOwner::Item, TAttachmentType::File};
        TKXQuery files;
        files.SetDatabaseName(kDatabaseName);
        Attachment::SetUpQuery(files, kind, "C1");
        files.SetSql(Attachment::ListSql(kind, "C1"));
        QVERIFY(files.OpenQuery());
        int row = 0;
        while (files.ValueAt(row, "FILE_RECORD_ID").toString() != "DFNEW")
            QVERIFY(++row < files.RecordCount());
        QVERIFY(files.SetCurrentRow(row));
        QVERIFY(ArchiveCascade::DeleteCurrentAttachment(files, kind));
        QVERIFY(QFile::exists(StoredFile("DF1")));
    } else if (deletion == "item") {
        QVERIFY(ArchiveCascade::DeleteItems({"C1"}));
    } else if (deletion == "archives") {
        QVERIFY(ArchiveCascade::DeleteArchives({"K1"}));
    } else {
        QVERIFY(DeleteData::DeleteArchivesWhere("ARCHIVE_RECORD_ID = 'K1'"));
    }
    QVERIFY(!QFile::exists(StoredFile("DFNEW")));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_DATAFILE_REMOVE_TABLE"), 0);
}

void TestRecords::unfinishedFileRemovalEndsAtNextStart()
{
    World world;
    AddDependants("K1", "1");
    // A run that ended between the commit and the removal of the files: rows gone, keys noted.
    {
        Engine::TTransaction transaction;
        Exec("DELETE FROM KX_MARCHIVE_MASTER_FILE_TABLE");
        Exec("DELETE FROM KX_MARCHIVE_MASTER_PICTURE_TABLE");
        QVERIFY(AttachmentFiles::NoteRemovals({"F1", "P1"}));
        QVERIFY(transaction.commit());
    }
    // Meanwhile a new attachment was given one of those keys: its file is its own.
    Exec("INSERT INTO KX_MARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID,ARCHIVE_RECORD_ID,PICTURE_TITLE_NAME) "
         "VALUES('P1','K2','新.jpg')");
    // A deletion that was rolled back notes nothing.
    {
        Engine::TTransaction transaction;
        QVERIFY(AttachmentFiles::NoteRemovals({"DF1"}));
    }
    QVERIFY(QFile::exists(StoredFile("F1")));

    TMainForm main;
    QVERIFY(main.Create());
    QVERIFY(!QFile::exists(StoredFile("F1")));
    for (const char *kept : {"P1", "DF1", "DP1"})
        QVERIFY2(QFile::exists(StoredFile(kept)), kept);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_DATAFILE_REMOVE_TABLE"), 0);
}

void TestRecords::moveOneAndBatches()
{
    World world;
    AddDependants("K1", "1");
    QPointer<TArchiveForm> w = Open(AllData);
    QVERIFY(Enabled(w->button_save) && Enabled(w->button_cancel));

    // One archive to 001002: the row shows the new category; no edit stamps.
    QVERIFY(Row(w, "K4"));
    OnNextModal([](QDialog *d) { PickType(d, "001002"); });
    QTest::keyClick(w, Qt::Key_F9);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ARCHIVE_TYPE_ID FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K4'"),
             QString("001002"));
    QCOMPARE(w->Query->FieldText("ARCHIVE_TYPE_NAME"), QString("发文"));
    QVERIFY(w->Query->FieldText("EDIT_NAME").isEmpty());
    QVERIFY(!w->Query->BatchMode);

    // The whole list to 002, in one go; the list is read again (and is empty here).
    OnNextModal([](QDialog *d) { Choose(d, 1); });
    OnNextModal([](QDialog *d) { PickType(d, "002"); });
    QTest::keyClick(w, Qt::Key_F8);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '002'"), 5);
    QCOMPARE(w->Query->RecordCount(), 0);
    QTest::keyClick(w, Qt::Key_F8);
    QCOMPARE(world.env.ui.last(), QString("没有档案记录"));

    // The whole list of 002 deleted with what hangs on it.
    OnNextModal(SortByFirst);
    Select(w, "002");
    QCOMPARE(w->Query->RecordCount(), 5);
    OnNextModal([](QDialog *d) { Choose(d, 2); });
    QTest::keyClick(w, Qt::Key_F8);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE"), 0);
    QCOMPARE(DependantRows(), (QList<int>{0, 0, 0, 0, 0, 0}));
    QVERIFY(!QFile::exists(StoredFile("DP1")));
    QCOMPARE(w->Query->RecordCount(), 0);
    delete w;
}

void TestRecords::withoutAddRightNoBatchOrMove()
{
    World world;
    IsSystemUser = false;
    Exec("UPDATE SYS_RIGHT_TABLE SET ADD_RIGHT = '否'");
    QPointer<TArchiveForm> w = Open(AllData);
    // Batch, move and "移动" follow the add button; the field settings are the administrator's.
    for (QToolButton *button : {w->button_add, w->button_save, w->button_cancel, w->button_close})
        QVERIFY2(!Enabled(button), qPrintable(button->objectName()));
    QVERIFY(!TKXAppForm::ActionOf(w->Button_Other)->isVisible());
    QTest::keyClick(w, Qt::Key_F8);
    QTest::keyClick(w, Qt::Key_F9);
    w->button_saveClick();
    QVERIFY(world.env.ui.messages.isEmpty());
    QCOMPARE(Listed(w).size(), 4);
    w->Button_OtherClick();
    QCOMPARE(world.env.ui.texts(), QStringList{"只有系统管理员才能设置"});
    delete w;
}

namespace {
// The texts of every cell of the previewed pages.
QStringList PreviewTexts(QDialog *d)
{
    QStringList texts;
    for (const QByteArray &page : static_cast<TPreviewForm *>(d)->Pages()) {
        for (const TReportLine &line : ReportStream::Read(page).Template.Lines) {
            for (const TReportCell &cell : line.Cells)
                texts << cell.Text;
        }
    }
    return texts;
}
} // namespace

void TestRecords::printsThroughTheCategoryTemplates()
{
    World world;
    CompanyName = "市档案馆";
    QVERIFY(InstallTemplateSources(DataPath));
    QVERIFY(CreateReportTemplates("001"));
    QPointer<TArchiveForm> w = Open(AllData);
    Select(w, "001001");
    QVERIFY(Enabled(w->button_print));

    // F11: the category's templates; the preview holds every listed archive.
    QStringList texts;
    bool gridOff = false;
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TSelectPrintTableForm *>(d);
        QVERIFY(form);
        QCOMPARE(form->RadioGroup->title(), QString("设置档案资料报表(单表报表模版)"));
        QCOMPARE(form->Titles(), (QStringList{"档案资料", "档案盒标签"}));
        gridOff = !w->DBGrid1->isEnabled();
        form->Button_Pre->click();
        form->Button_Close->click();
    });
    // The preview's "导到Excel" writes the same list.
    OnNextModal([&](QDialog *d) {
        texts = PreviewTexts(d);
        auto *preview = static_cast<TPreviewForm *>(d);
        QVERIFY(preview->Button_Excel->isEnabled());
        preview->Button_Excel->click();
        d->reject();
    });
    QTest::keyClick(w, Qt::Key_F11);
    QCOMPARE(world.env.ui.opened.size(), 1);
    QCOMPARE(QFileInfo(world.env.ui.opened.first()).fileName(), QString("档案资料.xlsx"));
    const TWorkbookResult book = Workbook::Read(world.env.ui.opened.first());
    QVERIFY(book.ok);
    QStringList numbers;
    for (int r = 0; r < book.sheet.rowCount(); ++r)
        numbers << book.sheet.text(r, book.sheet.columns.indexOf("档案编号"));
    QCOMPARE(numbers, (QStringList{"WS-01", "WS-02"}));
    QDir(QFileInfo(world.env.ui.opened.first()).path()).removeRecursively();
    QVERIFY(gridOff);
    QVERIFY(w->DBGrid1->isEnabled());
    for (const char *text : {"市档案馆", "档案目录", "WS-01", "采购合同", "WS-02", "钢材采购合同", "第 1/1 页"})
        QVERIFY2(texts.contains(text), text);
    QVERIFY(!texts.contains("WS-03"));

    // The editor prints the archive it shows, and only that one.
    QVERIFY(Row(w, "K2"));
    OnNextModal([](QDialog *d) { QTest::keyClick(d, Qt::Key_F11); d->reject(); });
    OnNextModal([](QDialog *d) {
        auto *form = static_cast<TSelectPrintTableForm *>(d);
        form->Button_Pre->click();
        form->Button_Close->click();
    });
    OnNextModal([&](QDialog *d) {
        texts = PreviewTexts(d);
        d->reject();
    });
    w->DBGrid1DblClick();
    QVERIFY(texts.contains("WS-02"));
    QVERIFY(!texts.contains("WS-01"));
    QCOMPARE(w->Query->FieldText("ARCHIVE_RECORD_ID"), QString("K2"));
    delete w;
}

void TestRecords::buttonsOpenTheArchivesWindows()
{
    World world;
    QPointer<TArchiveForm> w = Open(Cancel);
    const QList<QPushButton *> buttons{w->SpeedButton1, w->SpeedButton2, w->SpeedButton3, w->SpeedButton4};
    QCOMPARE(w->SpeedButton1->text(), QString("档案明细资料"));
    // Nothing listed: each says so.
    for (QPushButton *button : buttons) {
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        button->click();
    }
    QCOMPARE(world.env.ui.texts(), QStringList({"没有档案记录不能有档案的档案明细资料", "没有档案资料,不能有档案借阅记录",
                                                "没有档案资料,不能有档案电子文档", "没有档案资料,不能有档案图片资料"}));

    // With an archive: each window opens on it, its button disabled while it is open.
    Search(w, AllData);
    QVERIFY(Row(w, "K2"));
    const QStringList captions{"档案明细资料显示窗口", "档案借阅录入编辑窗口", "档案电子文档保存浏览窗口",
                               "档案图片保存浏览窗口"};
    for (int i = 0; i < buttons.size(); ++i) {
        bool shown = false;
        OnNextModal([&, i](QDialog *d) {
            QCOMPARE(d->windowTitle(), captions[i]);
            QVERIFY(!buttons[i]->isEnabled());
            QVERIFY(d->findChild<QLabel *>()->text().startsWith("档案编号: WS-02"));
            shown = true;
            d->close();
        });
        buttons[i]->click();
        QVERIFY(shown);
        QVERIFY(buttons[i]->isEnabled());
    }
    delete w;

    // Without the currency right, lendings, files and pictures stay shut.
    Exec("UPDATE SYS_RIGHT_TABLE SET CURRENCY_RIGHT = '否'");
    w = Open(AllData);
    QVERIFY(w->SpeedButton1->isEnabled());
    for (QPushButton *button : {w->SpeedButton2, w->SpeedButton3, w->SpeedButton4})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    delete w;
}

void TestRecords::fullTextBoxHandsOverTheWords()
{
    World world;
    QPointer<TArchiveForm> w = Open(Cancel);
    QVERIFY(w->ToolBar1->isAncestorOf(w->Edit_FullText));
    QStringList asked;
    w->FullTextRequested = [&asked](const QString &words) { asked << words; };
    w->Edit_FullText->setText("采购 合同");
    QTest::keyClick(w->Edit_FullText, Qt::Key_Return);
    QCOMPARE(asked, QStringList{"采购 合同"});
    w->close();
}

// A scanner types a box label's number and Enter into the search box: the register lists that
// archive under its first-level category and stands on it, asking nothing; the box is ready for
// the next scan. Anything else is still a full-text search.
void TestRecords::scannedNumberShowsItsArchive()
{
    World world;
    QPointer<TArchiveForm> w = Open(AllData);
    QStringList asked;
    w->FullTextRequested = [&asked](const QString &words) { asked << words; };
    const auto scan = [&w](const QString &typed) {
        w->Edit_FullText->clear();
        TypeInto(w->Edit_FullText, typed);
        QTest::keyClick(w->Edit_FullText, Qt::Key_Return);
    };
    scan("RS-01");
    QCOMPARE(w->TopCode(), QString("002"));
    QCOMPARE(w->KXTreeView->SelectedNode(), w->KXTreeView->FindNode("002"));
    QCOMPARE(Listed(w), QStringList{"K5"});
    QCOMPARE(w->Query->CurrentRow(), 0);
    QCOMPARE(w->ConditionLabel(), QString("查找条件： 档案编号 等于 RS-01"));
    QCOMPARE(w->SortClause(), QString(" ORDER BY ARCHIVE_ID"));
    QCOMPARE(w->Edit_FullText->selectedText(), QString("RS-01"));
    // Back in the first category, from a category three levels down.
    scan(" WS-02 ");
    QCOMPARE(w->TopCode(), QString("001"));
    QCOMPARE(Listed(w), QStringList{"K2"});
    QCOMPARE(w->Query->ValueAt(w->Query->CurrentRow(), "ARCHIVE_RECORD_ID").toString(), QString("K2"));
    // A quote in what was typed is a value, not SQL.
    scan("WS-02' OR '1'='1");
    scan("采购");
    QCOMPARE(asked, (QStringList{"WS-02' OR '1'='1", "采购"}));
    QVERIFY(world.env.ui.messages.isEmpty());
    w->close();
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
