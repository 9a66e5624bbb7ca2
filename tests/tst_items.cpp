// The items of an archive: numbered within their archive, entered in the item editor, walked
// archive by archive, deleted one by one or all together with their files and pictures (all or
// nothing), and the read-only archive view.
#include "controls/KXDBEditUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/NumberingLogic.h"
#include "excel/SelectArchivesDetailExcelIntoFormUnit.h"
#include "printing/SelectPrintTableFormUnit.h"
#include "records/ArchiveDetailLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/EditArchivesDetailFormUnit.h"
#include "records/RecordFieldAreaUnit.h"
#include "records/SelectArchivesDetailFormUnit.h"
#include "records/ShowArchivesFormUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Any failed statement aborts the whole run and prints the statement, so a broken setup step shows
// at once instead of as a later wrong count.
void Exec(const QString &sql)
{
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

// The value goes through GetSQLNumber and is truncated to int, which is enough for the COUNT(*)
// checks.
int Count(const QString &sql) { return int(GetSQLNumber(kDatabaseName, sql)); }

// Every archive is put under category 001001 with DATE_FIELD1 set to 2020-05-06, the value that
// archiveViewIsReadOnly reads back from the view's date input.
void AddArchive(const QString &key, const QString &number, const QString &name)
{
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,DATE_FIELD1) "
         "VALUES(" + Engine::QuotedStr(key) + ",'001001'," + Engine::QuotedStr(number) + "," + Engine::QuotedStr(name)
         + ",'2020-05-06')");
}

// The item's name is "页" followed by its number, e.g. number 0007 gives the name 页0007.
void AddItem(const QString &archive, const QString &key, const QString &number)
{
    Exec("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID,DETAIL_ARCHIVE_NAME) "
         "VALUES(" + Engine::QuotedStr(archive) + "," + Engine::QuotedStr(key) + "," + Engine::QuotedStr(number)
         + ",'页" + number + "')");
}

// A file and a picture of an item, rows and disk files.
void AddItemAttachments(const QString &item)
{
    // Each kind adds one row to its own table (KX_DARCHIVE_MASTER_FILE_TABLE or
    // KX_DARCHIVE_MASTER_PICTURE_TABLE) and one empty file on disk, so each item gets two stored
    // files.
    for (const QString &kind : {QString("FILE"), QString("PICTURE")}) {
        // The key is the kind's first letter plus the item key, e.g. item C2 gives FC2 and PC2, so
        // the file and picture keys of one item never clash.
        const QString key = kind.left(1) + item;
        Exec("INSERT INTO KX_DARCHIVE_MASTER_" + kind + "_TABLE(" + kind + "_RECORD_ID,DETAIL_RECORD_ID," + kind
             + "_TITLE_NAME) VALUES('" + key + "','" + item + "','扫描.jpg')");
        // The folder is created first, because opening the file for writing would fail in a folder
        // that is missing.
        const QString path = AttachmentFiles::FileOf(key);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("attachment");
    }
}

// Counts only the plain files directly in DataFile under AppPath, e.g. four items with attachments
// give 8.
int StoredFiles() { return int(QDir(QDir(AppPath).filePath("DataFile")).entryList(QDir::Files).size()); }

// Archives K1, K2, K3 under 001 > 001001, and the register's query over them in number order.
struct World {
    // Set up before the rows below are inserted, since they go through kDatabaseName.
    TestEnv env;
    // Starts on K1, the lowest number, which WithItems shows first and the walk test starts from.
    TKXQuery archives;
    // autoNumber stores "是" or "否" under "档案明细编号"; only numbersRunWithinTheArchive passes true.
    explicit World(bool autoNumber)
    {
        env.grant(UserID, 1, 2);
        // 001 sits under G001 and 001001 under 001, so every archive falls under the top code 001
        // that WithItems and the view use.
        Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES"
             "('001','G001','文书档案',1),('001001','001','合同',1)");
        SaveSetting("档案明细编号", autoNumber ? "是" : "否");
        AddArchive("K1", "WS-01", "采购合同");
        AddArchive("K2", "WS-02", "销售合同");
        AddArchive("K3", "WS-03", "租赁合同");
        archives.SetDatabaseName(kDatabaseName);
        ArchiveRegister::SetUpQuery(archives, {}, false);
        // "1 = 1" lists every archive, sorted by kDefaultSort.
        archives.SetSql(ArchiveRegister::ListSql("1 = 1") + ArchiveRegister::kDefaultSort);
        if (!archives.OpenQuery())
            qFatal("archives");
    }
    // Key of the archive query's current record, which the items window's navigation buttons move.
    QString CurrentArchive() const { return archives.FieldText("ARCHIVE_RECORD_ID"); }
};

// Every right is on; printsAndImportsForTheArchive turns Add off to see the buttons that depend on
// it.
TRightSet AllRights()
{
    TRightSet r;
    r.Add = r.Edit = r.Delete = r.Browse = r.Print = r.Verify = r.Currency = r.Found = true;
    return r;
}

// Shows the items window of the world's current archive; steps run in it, then it is closed.
void WithItems(World &w, const std::function<void(TSelectArchivesDetailForm &)> &steps,
               const TRightSet &rights = AllRights())
{
    TSelectArchivesDetailForm items;
    // The window follows the world's archive query through its key, number and name fields; with
    // the two titles its Label240 reads e.g. "档案编号: WS-01  档案名称: 采购合同".
    items.Master = TRecordMaster(&w.archives, "ARCHIVE_RECORD_ID", "ARCHIVE_ID", "ARCHIVE_NAME");
    items.TopCode = "001";
    items.NumberTitle = "档案编号";
    items.NameTitle = "档案名称";
    items.SetGivenRights(rights);
    // The callback is registered before ExecModal, which blocks until the dialog closes; closing
    // it after the steps lets ExecModal return, and without that close the test would hang.
    OnNextModal([&](QDialog *) {
        steps(items);
        items.close();
    });
    ExecModal(&items);
}

// Reads DETAIL_ARCHIVE_ID row by row in the query's current order, so the comparisons also check
// the order.
QStringList ItemNumbers(TKXQuery *q)
{
    QStringList numbers;
    for (int row = 0; row < q->RecordCount(); ++row)
        numbers << q->ValueAt(row, "DETAIL_ARCHIVE_ID").toString();
    return numbers;
}

void Type(QLineEdit *edit, const QString &text)
{
    // setText alone does not emit textEdited, which Qt sends only for user edits; emitting it by
    // hand makes listeners react as if the text had been typed.
    edit->setText(text);
    emit edit->textEdited(text);
}

} // namespace

class TestItems : public QObject {
    Q_OBJECT
private slots:
    void numbersRunWithinTheArchive();
    void itemsAreEnteredInTheItemEditor();
    void walkMovesThroughTheArchives();
    void batchDeleteIsAllOrNothing();
    void archiveViewIsReadOnly();
    void printsAndImportsForTheArchive();
};

// Runs with auto numbering on and uses its own item query instead of the window.
void TestItems::numbersRunWithinTheArchive()
{
    World w(true);
    // K2 already holds 0007, so K2's next number is 0008, while K1 still starts at 0001.
    AddItem("K2", "C1", "0007");
    TKXQuery items;
    items.SetDatabaseName(kDatabaseName);
    // The first seven characters of WorkDate with the dash removed, so a date of the form
    // YYYY-MM-DD gives YYYYMM.
    items.YearMonth = WorkDate.left(7).remove('-');
    ArchiveDetail::SetUpQuery(items, LoadFieldDefinitions("001", true), true, "资料编号", "K1");
    items.SetSql(ArchiveDetail::ListSql("K1", ArchiveDetail::kDefaultSort));
    QVERIFY(items.OpenQuery());
    // The number is generated by AppendRecord for the archive set just before it and is read
    // before the save.
    auto add = [&items](const QString &archive) {
        Numbering::SetDetailArchive(items, archive);
        items.AppendRecord();
        const QString number = items.FieldText("DETAIL_ARCHIVE_ID");
        items.SetFieldText("ARCHIVE_RECORD_ID", archive);
        items.SaveRecord();
        return number;
    };
    // "0001" first, another archive's items do not count.
    QCOMPARE(add("K1"), QString("0001"));
    QCOMPARE(add("K1"), QString("0002"));
    QCOMPARE(add("K1"), QString("0003"));
    QCOMPARE(add("K2"), QString("0008"));
    // The highest plus one: a gap stays, the highest number is taken again once it is gone.
    Exec("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'K1' AND DETAIL_ARCHIVE_ID = '0002'");
    QCOMPARE(add("K1"), QString("0004"));
    Exec("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'K1' AND DETAIL_ARCHIVE_ID = '0004'");
    QCOMPARE(add("K1"), QString("0004"));
    // A number typed twice within one archive is refused; in another archive it is not.
    Numbering::SetDetailArchive(items, "K1");
    items.AppendRecord();
    items.SetFieldText("DETAIL_ARCHIVE_ID", "0001");
    items.SetFieldText("ARCHIVE_RECORD_ID", "K1");
    // The scope is set again after the key is filled in, before the check data is read and
    // changed.
    Numbering::SetDetailArchive(items, "K1");
    TCheckDataArray checks = items.CheckData();
    // The first check is changed on a copy and written back through SetCheckData, so that this
    // save keeps the typed 0001 and meets the duplicate check.
    checks.first().NoRegenerate = true;
    items.SetCheckData(checks);
    QVERIFY(!items.SaveRecord());
    QCOMPARE(w.env.ui.last(), QString("资料编号重复"));
    // The same unsaved record moves to K3, where 0001 is still free, so the save succeeds and 0001
    // ends up in K1 and in K3.
    items.SetFieldText("ARCHIVE_RECORD_ID", "K3");
    Numbering::SetDetailArchive(items, "K3");
    QVERIFY(items.SaveRecord());
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_ID = '0001'"), 2);
}

void TestItems::itemsAreEnteredInTheItemEditor()
{
    // Numbering is off here, so every number is typed.
    World w(false);
    bool done = false;
    WithItems(w, [&](TSelectArchivesDetailForm &items) {
        QCOMPARE(items.windowTitle(), QString("档案明细资料显示窗口"));
        QCOMPARE(items.Label240->text(), QString("档案编号: WS-01  档案名称: 采购合同"));
        // The default item definitions are stored on first use.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = '001'"), 3);
        // K1 has no items yet, so editing and attaching files only show a message.
        items.button_editClick();
        QCOMPARE(w.env.ui.last(), QString("没有档案明细资料"));
        items.button_FileClick();
        QCOMPARE(w.env.ui.last(), QString("没有档案明细资料,不能有档案明细资料电子文档"));

        // Registered before button_addClick at the end of this block, which opens this editor
        // modally and returns once it closes.
        OnNextModal([&](QDialog *dialog) {
            auto *editor = static_cast<TEditArchivesDetailForm *>(dialog);
            QCOMPARE(editor->windowTitle(), QString("档案明细资料录入编辑窗口"));
            QCOMPARE(editor->Button_Copy->text(), QString("档案明细资料复制"));
            QCOMPARE(items.Query->state(), TKXQuery::State::Insert);
            // Only the number is required; the name may stay empty.
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(w.env.ui.last(), QString("必须输入资料编号"));
            Type(editor->FieldArea->Input("DETAIL_ARCHIVE_ID"), "A-1");
            Type(editor->FieldArea->Input("DETAIL_TEXT_NOTE"), "首页");
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(items.Query->state(), TKXQuery::State::Browse);
            // The copy takes the fields, not the number, key or stamps.
            editor->Button_CopyClick();
            QCOMPARE(items.Query->state(), TKXQuery::State::Insert);
            QVERIFY(items.Query->FieldText("DETAIL_ARCHIVE_ID").isEmpty());
            QCOMPARE(items.Query->FieldText("DETAIL_TEXT_NOTE"), QString("首页"));
            Type(editor->FieldArea->Input("DETAIL_ARCHIVE_ID"), "A-1");
            QTest::keyClick(editor, Qt::Key_F8);
            // A-1 is already in K1, so the copied record is refused until it gets A-2.
            QCOMPARE(w.env.ui.last(), QString("资料编号重复"));
            Type(editor->FieldArea->Input("DETAIL_ARCHIVE_ID"), "A-2");
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(items.Query->state(), TKXQuery::State::Browse);
            editor->close();
        });
        items.button_addClick();
        QCOMPARE(ItemNumbers(items.Query), QStringList({"A-1", "A-2"}));
        done = true;
    });
    QVERIFY(done);
    // Both saved rows carry the note and the user's name in CREATE_NAME, and each has its own
    // DETAIL_RECORD_ID.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'K1' AND "
                   "DETAIL_TEXT_NOTE = '首页' AND CREATE_NAME = " + Engine::QuotedStr(UserName)),
             2);
    QCOMPARE(Count("SELECT COUNT(DISTINCT DETAIL_RECORD_ID) FROM KX_ARCHIVE_DETAIL_TABLE"), 2);
}

void TestItems::walkMovesThroughTheArchives()
{
    World w(false);
    // K1 holds one item, K2 two, K3 none.
    AddItem("K1", "C11", "0001");
    AddItem("K2", "C21", "0001");
    AddItem("K2", "C22", "0002");
    bool done = false;
    WithItems(w, [&](TSelectArchivesDetailForm &items) {
        QCOMPARE(ItemNumbers(items.Query), QStringList({"0001"}));
        // Moving the archive query also reloads the item list and the label for the new archive.
        items.button1_next->click();
        QCOMPARE(w.CurrentArchive(), QString("K2"));
        QCOMPARE(items.Label240->text(), QString("档案编号: WS-02  档案名称: 销售合同"));
        QCOMPARE(ItemNumbers(items.Query), QStringList({"0001", "0002"}));
        items.button1_last->click();
        QCOMPARE(w.CurrentArchive(), QString("K3"));
        // Jumping to the last archive with the last button shows no message.
        QVERIFY(w.env.ui.messages.isEmpty());
        // At the end the archive stays and the user is told.
        items.button1_next->click();
        QCOMPARE(w.CurrentArchive(), QString("K3"));
        QCOMPARE(w.env.ui.last(), QString("已到最后一个纪录"));
        // K3 has no items, so the list is empty.
        QCOMPARE(items.Query->RecordCount(), 0);
        items.button1_first->click();
        QCOMPARE(w.CurrentArchive(), QString("K1"));
        // Going back from the first archive shows "已到第一个纪录" and stays on K1.
        items.button1_prior->click();
        QCOMPARE(w.env.ui.last(), QString("已到第一个纪录"));
        QCOMPARE(ItemNumbers(items.Query), QStringList({"0001"}));
        // New items go to the archive shown.
        items.button1_next->click();
        // The duplicate check's SqlTail names the archive now shown, so the number check of a new
        // item is limited to K2.
        QVERIFY(items.Query->CheckData().first().SqlTail.contains("'K2'"));
        done = true;
    });
    QVERIFY(done);
}

void TestItems::batchDeleteIsAllOrNothing()
{
    World w(false);
    // Items C1, C2 and C3 get the numbers 0001 to 0003 from the last character of their keys.
    for (const QString item : {"C1", "C2", "C3"}) {
        AddItem("K1", item, "000" + item.right(1));
        AddItemAttachments(item);
    }
    // K2's item C9 brings the totals to four file rows, four picture rows and eight stored files.
    AddItem("K2", "C9", "0001");
    AddItemAttachments("C9");
    // The second item's picture row cannot be deleted.
    QVERIFY(RefuseChanges("KEEP_PICTURE", "DELETE", "KX_DARCHIVE_MASTER_PICTURE_TABLE", "OLD.DETAIL_RECORD_ID = 'C2'"));
    bool done = false;
    WithItems(w, [&](TSelectArchivesDetailForm &items) {
        // The queued answer says yes to the confirmation question.
        w.env.ui.answers << true;
        items.Button_AllDeleteClick();
        QCOMPARE(w.env.ui.texts(),
                 QStringList({"该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细 ?",
                              "数据删除过程发生错误"}));
        // After the failure nothing is gone: all three items, every row and all eight disk files
        // remain.
        QCOMPARE(items.Query->RecordCount(), 3);
        QCOMPARE(Count("SELECT COUNT(*) FROM KX_DARCHIVE_MASTER_FILE_TABLE"), 4);
        QCOMPARE(Count("SELECT COUNT(*) FROM KX_DARCHIVE_MASTER_PICTURE_TABLE"), 4);
        QCOMPARE(StoredFiles(), 8);

        // With the refusal removed and the messages cleared, the same delete runs through.
        QVERIFY(AllowChanges("KEEP_PICTURE", "KX_DARCHIVE_MASTER_PICTURE_TABLE"));
        w.env.ui.clear();
        w.env.ui.answers << true;
        items.Button_AllDeleteClick();
        QCOMPARE(w.env.ui.last(), QString("数据删除完成"));
        QCOMPARE(w.env.ui.messages.last().kind, TUiSeam::Kind::Done);
        QCOMPARE(items.Query->RecordCount(), 0);
        done = true;
    });
    QVERIFY(done);
    // The other archive's item keeps its attachments.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_DETAIL_TABLE"), 1);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_DARCHIVE_MASTER_FILE_TABLE WHERE DETAIL_RECORD_ID = 'C9'"), 1);
    QCOMPARE(StoredFiles(), 2);

    // One item: after the question, its row, attachments and files.
    AddItem("K1", "C4", "0004");
    AddItemAttachments("C4");
    WithItems(w, [&](TSelectArchivesDetailForm &items) {
        // The first answer is no and keeps C4, the second is yes and deletes it.
        w.env.ui.answers << false << true;
        items.button_deleteClick();
        QCOMPARE(items.Query->RecordCount(), 1);
        items.button_deleteClick();
        QCOMPARE(items.Query->RecordCount(), 0);
    });
    // Only C9's picture row remains, and C4's two files are gone from disk.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_DARCHIVE_MASTER_PICTURE_TABLE"), 1);
    QCOMPARE(StoredFiles(), 2);
}

void TestItems::archiveViewIsReadOnly()
{
    World w(false);
    // Field definitions for 001 are stored before the view opens.
    FieldDefinitions::EnsureStored("001", false);
    bool done = false;
    TShowArchivesForm view;
    view.ArchiveKey = "K2";
    view.RootCode = "001";
    // Without the currency right the file and picture buttons start disabled.
    view.CurrencyRight = false;
    OnNextModal([&](QDialog *) {
        QCOMPARE(view.windowTitle(), QString("档案资料显示窗口"));
        QCOMPARE(view.FieldArea->Input("ARCHIVE_NAME")->text(), QString("销售合同"));
        // Dates in plain edits, nothing editable, no buttons in the inputs.
        QLineEdit *date = view.FieldArea->Input("DATE_FIELD1");
        // The date input is a TKXDBEdit, checked with qobject_cast.
        QVERIFY(qobject_cast<TKXDBEdit *>(date));
        QCOMPARE(date->text(), QString("2020-05-06"));
        QVERIFY(date->isReadOnly());
        QVERIFY(view.FieldArea->Input("ARCHIVE_NAME")->isReadOnly());
        QVERIFY(view.FieldArea->findChildren<TKXDBComboEdit *>().isEmpty());
        // Files and pictures need the currency right.
        QVERIFY(!view.Button_File->isEnabled());
        QVERIFY(!view.Button_Picture->isEnabled());
        view.close();
        done = true;
    });
    ExecModal(&view);
    QVERIFY(done);

    // An archive that no longer exists: nothing to attach to.
    TShowArchivesForm gone;
    gone.ArchiveKey = "K9";
    gone.RootCode = "001";
    gone.CurrencyRight = true;
    OnNextModal([&](QDialog *) {
        QVERIFY(gone.Button_File->isEnabled());
        gone.Button_FileClick();
        gone.Button_PictureClick();
        gone.close();
    });
    ExecModal(&gone);
    QCOMPARE(w.env.ui.texts(), QStringList({"没有档案资料,不能有档案电子文档", "没有档案资料,不能有档案图片资料"}));
}

void TestItems::printsAndImportsForTheArchive()
{
    World w(false);
    AddItem("K1", "C1", "0001");
    bool asked = false;
    WithItems(w, [&](TSelectArchivesDetailForm &items) {
        // F11 below opens the print table chooser; the grid is disabled while that dialog is open
        // and enabled again after it closes.
        QVERIFY(items.Button_Print->isEnabled());
        OnNextModal([&](QDialog *d) {
            auto *form = qobject_cast<TSelectPrintTableForm *>(d);
            QVERIFY(form);
            QCOMPARE(form->RadioGroup->title(), QString("设置档案明细资料报表(主从报表模版)"));
            QVERIFY(!items.DBGrid->isEnabled());
            asked = true;
            form->Button_Close->click();
        });
        QTest::keyClick(&items, Qt::Key_F11);
        QVERIFY(items.DBGrid->isEnabled());
        // Items from a workbook, into this archive.
        OnNextModal([&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QString("档案明细资料从Excel文件导入窗口"));
            // The import window receives the key of the archive shown, K1.
            QCOMPARE(static_cast<TSelectArchivesDetailExcelIntoForm *>(d)->ArchiveKey, QString("K1"));
            QVERIFY(!items.DBGrid->isEnabled());
            d->close();
        });
        // button_find is labelled "导入Excel" in this window and opens the import instead of a
        // search.
        QCOMPARE(items.button_find->text(), QString("导入Excel"));
        items.button_find->click();
        QVERIFY(items.DBGrid->isEnabled());
    });
    QVERIFY(asked);
    // Without the add right there is no import (nor "批量删除").
    TRightSet browseOnly = AllRights();
    // With only Add off, both import and batch delete are disabled.
    browseOnly.Add = false;
    WithItems(w, [&](TSelectArchivesDetailForm &items) {
        QVERIFY(!items.button_find->isEnabled());
        QVERIFY(!items.Button_AllDelete->isEnabled());
    }, browseOnly);
}

QTEST_MAIN(TestItems)
#include "tst_items.moc"
