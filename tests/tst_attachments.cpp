// Attached files and pictures: storing a file under the row's key, replacing it without losing
// the old one on failure, the order within the owner, saving out and opening through the
// program's private temporary folder, pictures' formats and their place in the viewer, and a
// large file copied with the progress window while the screen stays alive.
#include "controls/KXComboEditUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/AttachmentFilesUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/AttachmentCommandsUnit.h"
#include "records/AttachmentLogic.h"
#include "records/EditAttachmentFormUnit.h"
#include "records/PictureViewLogic.h"
#include "records/SelectAttachmentFormUnit.h"
#include "records/ShowPictureFormUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr TAttachmentKind kArchiveFiles{TAttachmentOwner::Archive, TAttachmentType::File};
constexpr TAttachmentKind kArchivePictures{TAttachmentOwner::Archive, TAttachmentType::Picture};

void Exec(const QString &sql)
{
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

QString Value(const QString &sql) { return GetSQLString(kDatabaseName, sql); }

QString Write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    WriteTestFile(path, content);
    return path;
}

// Archive K1 and the register's query on it.
struct World {
    TestEnv env;
    TKXQuery archives;
    World()
    {
        Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) "
             "VALUES('K1','001','WS-01','采购合同')");
        archives.SetDatabaseName(kDatabaseName);
        ArchiveRegister::SetUpQuery(archives, {}, false);
        archives.SetSql(ArchiveRegister::ListSql("1 = 1"));
        if (!archives.OpenQuery())
            qFatal("archives");
    }
    QString Source(const QString &name, const QByteArray &content) { return Write(env.root() + "/in/" + name, content); }
};

// The list window of the archive's attachments of kind; steps run in it.
template <typename Window> void WithList(World &w, const std::function<void(Window &)> &steps)
{
    Window list;
    list.Master = TRecordMaster(&w.archives, "ARCHIVE_RECORD_ID", "ARCHIVE_ID", "ARCHIVE_NAME");
    list.NumberTitle = "档案编号";
    list.NameTitle = "档案名称";
    list.SetAddRight(true);
    OnNextModal([&](QDialog *) {
        steps(list);
        list.close();
    });
    ExecModal(&list);
}

// The editor the list opens; steps run in it, and it is closed (a row left open is given up).
void InEditor(const std::function<void(TEditAttachmentForm &)> &steps)
{
    OnNextModal([steps](QDialog *d) {
        auto *editor = static_cast<TEditAttachmentForm *>(d);
        steps(*editor);
        if (editor->DataSet()->IsEditing())
            editor->DataSet()->CancelRecord();
        editor->close();
    });
}

// The attachments of kind of archive K1, as a list window reads them.
bool OpenRows(TKXQuery &rows, const TAttachmentKind &kind)
{
    rows.SetDatabaseName(kDatabaseName);
    Attachment::SetUpQuery(rows, kind, "K1");
    rows.SetSql(Attachment::ListSql(kind, "K1"));
    return rows.OpenQuery();
}

// Counts what a copy reports.
class CountingProgress : public TProgress {
public:
    qint64 maximum = 0, position = 0;
    int steps = 0;
    void SetCaption(const QString &) override {}
    void SetMaximum(qint64 m) override { maximum = m; }
    void SetPosition(qint64 p) override
    {
        position = p;
        ++steps;
    }
    bool StopPressed() override { return false; }
};

} // namespace

class TestAttachments : public QObject {
    Q_OBJECT
private slots:
    void storedUnderKeyAndReplacedSafely();
    void orderWithinTheOwner();
    void exportAndOpenThroughPrivateFolder();
    void picturesAreCheckedAndShown();
    void pictureFit_data();
    void pictureFit();
    void largeFileKeepsTheScreenAlive();
};

void TestAttachments::storedUnderKeyAndReplacedSafely()
{
    World w;
    const QString first = w.Source("合同.doc", "first");
    const QString second = w.Source("新合同.doc", "second");
    const QString unreadable = w.env.root() + "/in"; // a folder: reading it fails
    QString key;
    WithList<TSelectArchivesMasterFileForm>(w, [&](TSelectArchivesMasterFileForm &list) {
        QCOMPARE(list.windowTitle(), QString("档案电子文档保存浏览窗口"));
        QCOMPARE(list.Label1->text(), QString("档案编号: WS-01  档案名称: 采购合同"));
        // A new row: the file chosen is stored under the row's key, the title is its name.
        InEditor([&](TEditAttachmentForm &editor) {
            QCOMPARE(editor.windowTitle(), QString("档案电子文档保存窗口"));
            QTest::keyClick(&editor, Qt::Key_F8);
            QCOMPARE(w.env.ui.last(), QString("必须选择要保存的电子文档"));
            w.env.ui.openFiles << first;
            editor.KXDBComboEdit1ButtonClick();
            key = list.Query->FieldText("FILE_RECORD_ID");
            QVERIFY(key.startsWith('A'));
            QCOMPARE(ReadTestFile(AttachmentFiles::FileOf(key)), QByteArray("first"));
            QCOMPARE(editor.KXDBComboEdit1->text(), QString("合同.doc"));
            // The content is stored: the row can only be saved now.
            QVERIFY(!editor.button_cancel->isEnabled());
            QTest::keyClick(&editor, Qt::Key_F8);
            QCOMPARE(list.Query->state(), TKXQuery::State::Browse);
        });
        list.button_addClick();

        // Replacing fails: the old content, title and row stay.
        InEditor([&](TEditAttachmentForm &editor) {
            w.env.ui.answers << true;
            w.env.ui.openFiles << unreadable;
            editor.KXDBComboEdit1ButtonClick();
            QCOMPARE(w.env.ui.texts().mid(w.env.ui.texts().size() - 2),
                     QStringList({"以前保存的电子文档\"合同.doc\"将被新选的电子文档替换，是否继续 ?", "电子文档保存过程发生错误"}));
            QCOMPARE(w.env.ui.messages.last().kind, TUiSeam::Kind::Error);
            QCOMPARE(ReadTestFile(AttachmentFiles::FileOf(key)), QByteArray("first"));
            QCOMPARE(editor.KXDBComboEdit1->text(), QString("合同.doc"));
            // Declining the question changes nothing either.
            w.env.ui.answers << false;
            editor.KXDBComboEdit1ButtonClick();
            // Replaced: same key, new content, new title; nothing left beside it.
            w.env.ui.answers << true;
            w.env.ui.openFiles << second;
            editor.KXDBComboEdit1ButtonClick();
            QTest::keyClick(&editor, Qt::Key_F8);
        });
        list.button_editClick();
        QCOMPARE(list.Query->RecordCount(), 1);

        // A new row whose content cannot be stored goes again.
        InEditor([&](TEditAttachmentForm &editor) {
            w.env.ui.openFiles << unreadable;
            editor.KXDBComboEdit1ButtonClick();
            QVERIFY(!editor.DataSet()->IsEditing());
        });
        list.button_addClick();
        QCOMPARE(list.Query->RecordCount(), 1);
    });
    QCOMPARE(Value("SELECT FILE_RECORD_ID || FILE_TITLE_NAME FROM KX_MARCHIVE_MASTER_FILE_TABLE"), key + "新合同.doc");
    QCOMPARE(ReadTestFile(AttachmentFiles::FileOf(key)), QByteArray("second"));
    QCOMPARE(QDir(QDir(AppPath).filePath("DataFile")).entryList(QDir::Files), QStringList{key});

    // Deleted: the row after the question, the file after the commit.
    WithList<TSelectArchivesMasterFileForm>(w, [&](TSelectArchivesMasterFileForm &list) {
        w.env.ui.answers << true;
        list.button_deleteClick();
        QCOMPARE(list.Query->RecordCount(), 0);
    });
    QVERIFY(!QFile::exists(AttachmentFiles::FileOf(key)));
}

void TestAttachments::orderWithinTheOwner()
{
    World w;
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_ID) VALUES('K2','WS-02')");
    Exec("INSERT INTO KX_MARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID,ARCHIVE_RECORD_ID,PICTURE_ORDER) "
         "VALUES('BX','K2',9)");
    TKXQuery q;
    QVERIFY(OpenRows(q, kArchivePictures));
    auto add = [&q] {
        q.AppendRecord();
        const QString order = q.FieldText("PICTURE_ORDER");
        q.SetFieldText("PICTURE_TITLE_NAME", "p.jpg");
        q.SaveRecord();
        return order;
    };
    QCOMPARE(add(), QString("1"));
    QCOMPARE(add(), QString("2"));
    QCOMPARE(q.FieldText("ARCHIVE_RECORD_ID"), QString("K1"));
    QVERIFY(q.FieldText("PICTURE_RECORD_ID").startsWith('B'));
    // The highest gone, its number comes again.
    q.NoDeleteConfirm = true;
    QVERIFY(q.DeleteRecord());
    QCOMPARE(add(), QString("2"));
}

void TestAttachments::exportAndOpenThroughPrivateFolder()
{
    World w;
    Exec("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME,FILE_ORDER) VALUES"
         "('A1','K1','..\\..\\报告.txt',1), ('A2','K1','报告.txt',2), ('A3','K1','',3), ('A4','K1','丢失.txt',4)");
    Write(AttachmentFiles::FileOf("A1"), "one");
    Write(AttachmentFiles::FileOf("A2"), "two");
    const QString target = w.env.root() + "/out/报告.txt";
    Write(target, "old");
    WithList<TSelectArchivesMasterFileForm>(w, [&](TSelectArchivesMasterFileForm &list) {
        // Opened: a copy under its file name in the program's own folder, which only this user reads.
        list.Query->SetCurrentRow(0);
        AttachmentCommands::Browse(&list, kArchiveFiles, list.Query);
        QCOMPARE(w.env.ui.opened.size(), 1);
        const QFileInfo copy(w.env.ui.opened.first());
        QCOMPARE(copy.fileName(), QString("报告.txt"));
        QCOMPARE(copy.absolutePath(), PrivateTempFolder());
        QVERIFY(copy.absolutePath() != QDir::tempPath());
        QCOMPARE(QFile::permissions(copy.absolutePath()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{});
        QCOMPARE(ReadTestFile(copy.filePath()), QByteArray("one"));
        // Another row of the same name replaces the copy.
        list.Query->SetCurrentRow(1);
        AttachmentCommands::Browse(&list, kArchiveFiles, list.Query);
        QCOMPARE(w.env.ui.opened.last(), copy.filePath());
        QCOMPARE(ReadTestFile(copy.filePath()), QByteArray("two"));

        // Saved elsewhere through the choice window: option 1.
        w.env.ui.saveFiles << target;
        OnNextModal([](QDialog *d) {
            auto *choice = static_cast<TSelectItemQueryForm *>(d);
            choice->SetItemIndex(0);
            choice->button_okClick();
        });
        list.button_findClick();
        QCOMPARE(w.env.ui.last(), "电子文档成功导出到：" + QDir::toNativeSeparators(target));
        QCOMPARE(w.env.ui.messages.last().kind, TUiSeam::Kind::Done);
        QCOMPARE(ReadTestFile(target), QByteArray("two"));

        // No program on this desktop opens the kind: the user is told and may keep a copy.
        w.env.ui.clear();
        w.env.ui.desktopOpens = false;
        const QString kept = w.env.root() + "/副本.txt";
        w.env.ui.saveFiles << kept;
        AttachmentCommands::Browse(&list, kArchiveFiles, list.Query);
        QCOMPARE(w.env.ui.texts(), QStringList({"本机没有可以打开此类文件(.txt)的程序。\r\n是否将文件另存到您选择的位置 ?",
                                                "电子文档成功导出到：" + QDir::toNativeSeparators(kept)}));
        QCOMPARE(ReadTestFile(kept), QByteArray("two"));
        w.env.ui.clear();
        w.env.ui.answers << false;
        AttachmentCommands::Browse(&list, kArchiveFiles, list.Query);
        QCOMPARE(w.env.ui.messages.size(), 1);
        w.env.ui.desktopOpens = true;

        // A row without content does nothing; one whose file is gone says so and stays.
        w.env.ui.clear();
        list.Query->SetCurrentRow(2);
        list.button_findClick();
        QVERIFY(w.env.ui.messages.isEmpty());
        list.Query->SetCurrentRow(3);
        AttachmentCommands::Browse(&list, kArchiveFiles, list.Query);
        w.env.ui.saveFiles << target;
        AttachmentCommands::Export(kArchiveFiles, list.Query, true);
        QCOMPARE(w.env.ui.texts(), QStringList({"\"丢失.txt\"电子文档不存在", "\"丢失.txt\"电子文档不存在"}));
        QCOMPARE(list.Query->RecordCount(), 4);
        QCOMPARE(ReadTestFile(target), QByteArray("two"));
    });
}

void TestAttachments::picturesAreCheckedAndShown()
{
    World w;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString jpeg = w.env.root() + "/in/scan.jpeg";
    QDir().mkpath(QFileInfo(jpeg).path());
    QVERIFY(image.save(jpeg, "JPEG"));
    const QString png = w.Source("scan.png", "png");
    const QString broken = w.Source("broken.JPG", "not a picture");
    WithList<TSelectArchiveMasterPictureForm>(w, [&](TSelectArchiveMasterPictureForm &list) {
        QCOMPARE(list.windowTitle(), QString("档案图片保存浏览窗口"));
        InEditor([&](TEditAttachmentForm &editor) {
            QCOMPARE(editor.windowTitle(), QString("档案图片保存窗口"));
            // Another format is refused before anything is stored.
            w.env.ui.openFiles << png;
            editor.KXDBComboEdit1ButtonClick();
            QCOMPARE(w.env.ui.last(), QString("图片格式必须是: BMP 、JPG 或 JPEG 格式"));
            QCOMPARE(editor.DataSet()->state(), TKXQuery::State::Insert);
            w.env.ui.openFiles << jpeg;
            editor.KXDBComboEdit1ButtonClick();
            QTest::keyClick(&editor, Qt::Key_F8);
        });
        list.button_addClick();
        InEditor([&](TEditAttachmentForm &editor) {
            w.env.ui.openFiles << broken;
            editor.KXDBComboEdit1ButtonClick();
            QTest::keyClick(&editor, Qt::Key_F8);
        });
        list.button_addClick();
        QCOMPARE(list.Query->RecordCount(), 2);

        // Shown in the viewer, centred in its panel.
        list.Query->SetCurrentRow(0);
        bool shown = false;
        OnNextModal([&](QDialog *d) {
            auto *viewer = static_cast<TShowPictureForm *>(d);
            QCOMPARE(viewer->windowTitle(), QString("图片显示窗口"));
            QCOMPARE(viewer->Image1->size(), QSize(40, 20));
            QCOMPARE(viewer->Image1->pos(),
                     PictureView::Position(QSize(40, 20), viewer->Panel1->size()));
            shown = true;
            viewer->close();
        });
        AttachmentCommands::Browse(&list, kArchivePictures, list.Query);
        QVERIFY(shown);
        // A picture that cannot be read: two messages, no viewer.
        w.env.ui.clear();
        list.Query->SetCurrentRow(1);
        AttachmentCommands::Browse(&list, kArchivePictures, list.Query);
        QCOMPARE(w.env.ui.texts(), QStringList({"图形文件装载过程发生错误", "图片文件打开错误"}));
    });
    // A row without a picture says so.
    Exec("UPDATE KX_MARCHIVE_MASTER_PICTURE_TABLE SET PICTURE_TITLE_NAME = NULL");
    w.archives.Refresh();
    WithList<TSelectArchiveMasterPictureForm>(w, [&](TSelectArchiveMasterPictureForm &list) {
        w.env.ui.clear();
        list.button_findClick();
        QCOMPARE(w.env.ui.texts(), QStringList{"没有保存的图片"});
    });
}

void TestAttachments::pictureFit_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QPoint>("at");
    // In a panel of 1000 by 800, of which 770 are usable in height.
    QTest::newRow("too wide") << QSize(2000, 600) << QSize(1000, 300) << QPoint(0, 235);
    QTest::newRow("too tall") << QSize(600, 1540) << QSize(300, 770) << QPoint(350, 0);
    QTest::newRow("wide, fits in height once narrowed") << QSize(2000, 1000) << QSize(1000, 500) << QPoint(0, 135);
    QTest::newRow("both, height decides") << QSize(2000, 3080) << QSize(500, 770) << QPoint(250, 0);
    QTest::newRow("fits") << QSize(900, 700) << QSize(900, 700) << QPoint(50, 35);
    QTest::newRow("halves to even") << QSize(2000, 1001) << QSize(1000, 500) << QPoint(0, 135);
    QTest::newRow("odd gap, halves to even") << QSize(999, 769) << QSize(999, 769) << QPoint(0, 0);
}

void TestAttachments::pictureFit()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    QFETCH(QPoint, at);
    const QSize panel(1000, 800);
    QCOMPARE(PictureView::FittedSize(picture, panel), shown);
    QCOMPARE(PictureView::Position(shown, panel), at);
}

void TestAttachments::largeFileKeepsTheScreenAlive()
{
    World w;
    // 200 MB, made on the spot (sparse where the file system allows).
    const QString big = w.env.root() + "/in/scan.tif";
    QDir().mkpath(QFileInfo(big).path());
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(200) << 20));
        f.seek(f.size() - 3);
        f.write("end");
    }
    CountingProgress counted;
    QVERIFY(Attachment::Store(kArchiveFiles, big, "A9", counted).Ok);
    QCOMPARE(counted.maximum, qint64(200) << 20);
    QCOMPARE(counted.position, counted.maximum);
    QVERIFY(counted.steps >= 100);
    QCOMPARE(QFileInfo(AttachmentFiles::FileOf("A9")).size(), qint64(200) << 20);

    // Opened with the progress window: timers keep firing while it copies.
    Exec("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME) "
         "VALUES('A9','K1','scan.tif')");
    TKXQuery rows;
    QVERIFY(OpenRows(rows, kArchiveFiles));
    // A timer looks at the progress window while the copy runs.
    QList<int> seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&seen] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *form = qobject_cast<TThreadForm *>(top); form && form->isVisible())
                seen << form->ProgressBar1->value() * 100 / qMax(1, form->ProgressBar1->maximum());
        }
    });
    timer.start(1);
    AttachmentCommands::Browse(nullptr, kArchiveFiles, &rows);
    timer.stop();
    QCOMPARE(w.env.ui.opened.size(), 1);
    QCOMPARE(QFileInfo(w.env.ui.opened.first()).size(), qint64(200) << 20);
    const bool midway = std::any_of(seen.begin(), seen.end(), [](int percent) { return percent > 0 && percent < 100; });
    QVERIFY2(midway, "the screen was not served while the file was copied");
    QFile::remove(w.env.ui.opened.first());
}

QTEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
