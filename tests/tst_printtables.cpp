// The saved print tables: the template register with its files and blobs, the shipped sources,
// and "打印报表选择窗口" driven as a person would.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/ReportTemplateRowsUnit.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "printing/CreportFormUnit.h"
#include "printing/DefaultLayoutsLogic.h"
#include "printing/PreviewUnit.h"
#include "printing/PrintRequestLogic.h"
#include "printing/PrinterPaperUnit.h"
#include "printing/ReportControlUnit.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeLogic.h"
#include "printing/ReportRunTimeUnit.h"
#include "printing/ReportStreamLogic.h"
#include "printing/SelectPrintTableFormUnit.h"
#include "printing/SetPrintPaperFormUnit.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPageSize>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

namespace {

QByteArray SmallTemplate(const QString &text)
{
    TReportTemplate t;
    TReportLine line;
    TReportCell cell;
    cell.Id = t.NewId();
    cell.Width = 200;
    cell.Text = text;
    line.Cells << cell;
    t.Lines << line;
    return ReportStream::Write(t);
}

TTemplateStorage Files() { return {DataPath, QString()}; }

int Rows(const QString &where)
{
    return int(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE " + where));
}

void AddArchives(int count)
{
    for (int i = 1; i <= count; ++i)
        QVERIFY(ExecSQL(kDatabaseName, QString("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,"
                                               "ARCHIVE_ID,ARCHIVE_NAME,TEXT_FIELD1) VALUES('R%1','001','A-%2','档案%3','秘密')")
                                           .arg(QString::number(i).rightJustified(4, u'0'),
                                                QString::number(i).rightJustified(3, u'0'), QString::number(i))));
}

void Open(TKXQuery &query, const QString &sql)
{
    query.SetDatabaseName(kDatabaseName);
    query.SetSql(sql);
    QVERIFY(query.OpenQuery());
}

// A register-like query over the archives of category 001.
void OpenArchives(TKXQuery &query)
{
    Open(query, "SELECT A.*, '文书' AS ARCHIVE_TYPE_NAME FROM KX_ARCHIVE_MASTER_TABLE A ORDER BY ARCHIVE_ID");
}

QStringList PageTexts(const QByteArray &page)
{
    QStringList texts;
    for (const TReportLine &line : ReportStream::Read(page).Template.Lines) {
        for (const TReportCell &cell : line.Cells)
            texts << cell.Text;
    }
    return texts;
}

// A shipped layout filled as the selection window fills it for request; the first page's texts.
QStringList FirstPage(const QString &source, const TPrintRequest &request)
{
    TReportTemplate t = DefaultLayouts::Layout(source);
    ReportRunTime::ConvertPlaceholders(t, *request.FieldsFor(request.Type));
    TQtTextMeasurer measure;
    ReportRunTime::TReportBuilder builder(measure);
    builder.Script = request.DataSetLines;
    builder.DataSets = request.DataSets;
    builder.DefaultDataSet = request.DefaultDataSet;
    builder.SetVariable("单位名称", "市档案馆");
    const ReportRunTime::TBuildResult r = builder.Build(t);
    return r.Ok ? PageTexts(r.Pages.first()) : QStringList();
}

QString Run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The file cups-pdf wrote for a job printed since since whose text holds marker; it writes into
// the printing user's ~/PDF, a while after the job left the program. Empty when none came.
QString PrintedPdf(const QDateTime &since, const QString &marker)
{
    const QDir out(QDir::homePath() + QStringLiteral("/PDF"));
    QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired()) {
        for (const QFileInfo &f : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time)) {
            if (f.lastModified() < since.addSecs(-1))
                break;
            if (Run(QStringLiteral("pdftotext"), {f.filePath(), QStringLiteral("-")}).contains(marker))
                return f.filePath();
        }
        QTest::qWait(250);
    }
    return {};
}

// The jobs a queue of the tests' CUPS server has completed.
QStringList CompletedJobs(const QString &queue)
{
    return Run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), queue})
        .split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestPrintTables : public QObject {
    Q_OBJECT
private slots:
    void saveWritesRowAndContentTogether();
    void failedCommitKeepsTitleAndContent_data();
    void failedCommitKeepsTitleAndContent();
    void contentInATable();
    void deleteRemovesOnlyTemplateFiles();
    void shippedSourcesAreTheLayouts();
    void upgradeGivesOlderCategoriesTheirTemplates();
    void upgradeAddsTheBoxLabels();
    void defaultLayoutsFillFromTheirLists();
    void archiveListKeepsOrdinaryRowsOnOneLine();
    void selectWindowRefusals();
    void selectWindowPreviewsAndDeletes();
    void intakePrintsItsOwnRows();
    void printsOnTheSystemsPrinter();
    void printerChosenInThePrintWindow();
    void paperSizesOfThePrinter();
    void newTemplateStartsOnTheDefaultPrintersPaper();
};

void TestPrintTables::saveWritesRowAndContentTogether()
{
    TestEnv env;
    const PrintTables::TSaveResult first = PrintTables::Save(Files(), "001", "M", QString(), "目录", SmallTemplate("a"));
    QVERIFY2(first.Ok, qPrintable(first.Message));
    QCOMPARE(first.Id.size(), 12);
    QFile file(QDir(DataPath).filePath(first.Id));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), SmallTemplate("a"));
    file.close();

    // Saved again under its number: the title and content change, no second row.
    const PrintTables::TSaveResult again = PrintTables::Save(Files(), "001", "M", first.Id, "目录二", SmallTemplate("b"));
    QVERIFY(again.Ok);
    QCOMPARE(again.Id, first.Id);
    QCOMPARE(Rows("PRINT_INDEX='001'"), 1);
    QCOMPARE(PrintTables::Locate("001", "目录二")->Id, first.Id);
    QCOMPARE(PrintTables::LoadContent(Files(), first.Id).Bytes, SmallTemplate("b"));

    // A second template of the list gets its own number; a title may not repeat in the list.
    const PrintTables::TSaveResult second = PrintTables::Save(Files(), "001", "MD", QString(), "卷内", SmallTemplate("c"));
    QVERIFY(second.Ok);
    QVERIFY(second.Id != first.Id);
    const PrintTables::TSaveResult twin = PrintTables::Save(Files(), "001", "M", QString(), "卷内", SmallTemplate("d"));
    QVERIFY(!twin.Ok);
    QCOMPARE(twin.Message, QString("报表模板标题已经存在,请输入其它标题"));

    // When the content cannot be written, the row is not kept either.
    TTemplateStorage gone{QDir(env.root()).filePath("no/such/folder"), QString()};
    const PrintTables::TSaveResult failed = PrintTables::Save(gone, "002", "M", QString(), "目录", SmallTemplate("e"));
    QVERIFY(!failed.Ok);
    QCOMPARE(failed.Message, QString("报表模板保存过程发生错误"));
    QCOMPARE(Rows("PRINT_INDEX='002'"), 0);

    const PrintTables::TContent missing = PrintTables::LoadContent(Files(), "999");
    QVERIFY(!missing.Ok);
    QCOMPARE(missing.Message, "报表模版文件:" + QDir::toNativeSeparators(QDir(DataPath).filePath("999")) + "\r\n没有找到报表模版文件");
    QCOMPARE(PrintTables::LoadContent(Files(), "../Data/" + first.Id).Ok, false);
}

void TestPrintTables::failedCommitKeepsTitleAndContent_data()
{
    QTest::addColumn<bool>("stored"); // the template was saved before
    QTest::newRow("changed template") << true;
    QTest::newRow("new template") << false;
}

void TestPrintTables::failedCommitKeepsTitleAndContent()
{
    QFETCH(bool, stored);
    TestEnv env;
    QString id;
    if (stored) {
        const PrintTables::TSaveResult first = PrintTables::Save(Files(), "001", "M", QString(), "目录", SmallTemplate("a"));
        QVERIFY(first.Ok);
        id = first.Id;
    }
    const QStringList filesBefore = QDir(DataPath).entryList(QDir::Files);
    // A commit the engine refuses: a deferred foreign key, broken by a trigger on the register, is
    // only checked at COMMIT. (Each engine's own way to make a commit fail: SQLite's PRAGMA and
    // trigger, the server's trigger function.)
    const QStringList refuseCommit =
        TestEnv::OnServer()
            ? QStringList{"CREATE TABLE T_KEY(ID TEXT PRIMARY KEY)",
                          "CREATE TABLE T_REF(ID TEXT REFERENCES T_KEY(ID) DEFERRABLE INITIALLY DEFERRED)",
                          "CREATE FUNCTION T_REF_ADD() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "INSERT INTO T_REF VALUES('none'); RETURN NULL; END $$",
                          "CREATE TRIGGER T_ON_CHANGE AFTER INSERT OR UPDATE ON SYS_PRINT_NAME_TABLE FOR EACH ROW "
                          "EXECUTE FUNCTION T_REF_ADD()"}
            : QStringList{"PRAGMA foreign_keys = ON", "CREATE TABLE T_KEY(ID TEXT PRIMARY KEY)",
                          "CREATE TABLE T_REF(ID TEXT REFERENCES T_KEY(ID) DEFERRABLE INITIALLY DEFERRED)",
                          "CREATE TRIGGER T_ON_UPDATE AFTER UPDATE ON SYS_PRINT_NAME_TABLE BEGIN "
                          "INSERT INTO T_REF VALUES('none'); END",
                          "CREATE TRIGGER T_ON_INSERT AFTER INSERT ON SYS_PRINT_NAME_TABLE BEGIN "
                          "INSERT INTO T_REF VALUES('none'); END"};
    for (const QString &sql : refuseCommit)
        QVERIFY2(ExecSQL(kDatabaseName, sql), qPrintable(sql));
    const PrintTables::TSaveResult failed = PrintTables::Save(Files(), "001", "M", id, "目录二", SmallTemplate("b"));
    QVERIFY(!failed.Ok);
    QCOMPARE(failed.Message, QString("报表模板标题保存过程发生错误"));
    if (!TestEnv::OnServer())
        QVERIFY(ExecSQL(kDatabaseName, "PRAGMA foreign_keys = OFF"));
    // Title and content as they were; nothing left beside them.
    QCOMPARE(Rows("PRINT_NAME = '目录二'"), 0);
    QCOMPARE(Rows("PRINT_INDEX = '001'"), stored ? 1 : 0);
    if (stored)
        QCOMPARE(PrintTables::LoadContent(Files(), id).Bytes, SmallTemplate("a"));
    QCOMPARE(QDir(DataPath).entryList(QDir::Files), filesBefore);
}

void TestPrintTables::contentInATable()
{
    TestEnv env;
    const TTemplateStorage table{QString(), "SYS_PRINT_ARCHIVE_MASTER_TABLE"};
    const PrintTables::TSaveResult saved = PrintTables::Save(table, "001", "M", QString(), "登记表", SmallTemplate("x"));
    QVERIFY(saved.Ok);
    QCOMPARE(PrintTables::LoadContent(table, saved.Id).Bytes, SmallTemplate("x"));
    QVERIFY(!QFile::exists(QDir(DataPath).filePath(saved.Id)));
    QCOMPARE(PrintTables::Delete(table, "001", saved.Id), QString());
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE"), 0.0);
    QCOMPARE(PrintTables::LoadContent(table, saved.Id).Message, QString("数据库里没有找到报表模版文件"));
    // Only the program's content tables are written.
    QVERIFY(!PrintTables::Save({QString(), "SYS_USER_TABLE"}, "001", "M", QString(), "x", SmallTemplate("y")).Ok);
    QCOMPARE(Rows("PRINT_INDEX='001'"), 0);
}

void TestPrintTables::deleteRemovesOnlyTemplateFiles()
{
    TestEnv env;
    const QDir data(DataPath);
    for (const QString &name : {QString("T1"), QString("200700000007"), kDatabaseFileName, QString("shared")}) {
        QFile f(data.filePath(name));
        if (!f.exists()) {
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    }
    QFile outside(QDir(env.root()).filePath("outside"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QStringList ids{"T1", "200700000007", kDatabaseFileName, "../outside", "shared"};
    for (const QString &id : ids)
        QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                       "VALUES('001'," + Engine::QuotedStr(id) + ",'t','M')"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                   "VALUES('002','shared','t','M')"));
    for (const QString &id : ids)
        QCOMPARE(PrintTables::Delete(Files(), "001", id), QString());
    QCOMPARE(Rows("PRINT_INDEX='001'"), 0);
    QVERIFY(!data.exists("T1"));
    // The program's own files, files outside the folder and content another row names stay.
    QVERIFY(data.exists("200700000007"));
    QVERIFY(data.exists(kDatabaseFileName));
    QVERIFY(outside.exists());
    QVERIFY(data.exists("shared"));
}

void TestPrintTables::shippedSourcesAreTheLayouts()
{
    TestEnv env;
    QVERIFY(InstallTemplateSources(DataPath));
    for (const TDefaultTemplate &kind : DefaultTemplateKinds()) {
        QFile installed(QDir(DataPath).filePath(kind.sourceFile));
        QVERIFY2(installed.open(QIODevice::ReadOnly), qPrintable(kind.sourceFile));
        const QByteArray bytes = installed.readAll();
        // The shipped file is what the layout writes; run make_report_templates after changing one.
        QCOMPARE(bytes, ReportStream::Write(DefaultLayouts::Layout(kind.sourceFile)));
        QVERIFY(bytes.startsWith("\x57\xAA"));
    }
    // An installed source is never overwritten.
    QFile own(QDir(DataPath).filePath("200700000008"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    QVERIFY(InstallTemplateSources(DataPath));
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("mine"));
}

void TestPrintTables::upgradeGivesOlderCategoriesTheirTemplates()
{
    EMBEDDED_ONLY("databases from before the templates were shipped are embedded ones; server databases begin "
                  "at a later version");
    TestEnv env;
    for (const char *sql : {"INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) VALUES('001','文书','G001')",
                            "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) VALUES('002','会计','G001')",
                            "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) VALUES('001001','子类','001')",
                            "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) VALUES('002Q','x','自定','M')",
                            "PRAGMA user_version = 2"})
        QVERIFY(ExecSQL(kDatabaseName, sql));
    QString error;
    QVERIFY2(Schema::Upgrade(Engine::Database(), NoProgress(), &error), qPrintable(error));
    // 001 had none: all six, each with its file; 002 kept what its user made and got the box
    // labels shipped later; no rows for 001001.
    QCOMPARE(Rows("PRINT_INDEX LIKE '001%'"), 6);
    for (const char *id : {"001", "001Q", "001D", "001L", "001N", "001B"})
        QVERIFY2(QFile::exists(QDir(DataPath).filePath(id)), qPrintable(id));
    QCOMPARE(Rows("PRINT_INDEX LIKE '002%'"), 2);
    QCOMPARE(Rows("PRINT_INDEX = '002' AND PRINT_ID = '002B' AND PRINT_NAME = '档案盒标签' AND PRINT_TYPE = 'M'"), 1);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT PRINT_NAME FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID='001N'"),
             QString("档案借阅单"));
}

// A database of the version before the box labels: every first-level category gets them once,
// beside what its register list holds, unless the list already has them (by number or title) or
// holds as many templates as the print window shows.
void TestPrintTables::upgradeAddsTheBoxLabels()
{
    EMBEDDED_ONLY("the database is set back to an older version with the embedded engine's own word");
    TestEnv env;
    for (const char *code : {"001", "002", "003", "004"})
        QVERIFY(ExecSQL(kDatabaseName, QString("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) "
                                               "VALUES('%1','类别','G001')").arg(code)));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) VALUES"
                                   "('001','001','档案资料','M'), ('002','T1','档案盒标签','MD'), ('003','003B','另一个','M')"));
    for (int i = 1; i <= 8; ++i)
        QVERIFY(ExecSQL(kDatabaseName, QString("INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                               "VALUES('004','P%1','报表%1','M')").arg(i)));
    WriteTestFile(QDir(DataPath).filePath("200700000012"), "the user's own source");
    QVERIFY(ExecSQL(kDatabaseName, "PRAGMA user_version = 7"));
    QString error;
    QVERIFY2(Schema::Upgrade(Engine::Database(), NoProgress(), &error), qPrintable(error));
    QCOMPARE(Rows("PRINT_ID = '001B' AND PRINT_INDEX = '001' AND PRINT_NAME = '档案盒标签'"), 1);
    QCOMPARE(Rows("PRINT_INDEX = '001'"), 2);
    QCOMPARE(Rows("PRINT_INDEX = '002'"), 1);
    QCOMPARE(Rows("PRINT_INDEX = '003'"), 1);
    QCOMPARE(Rows("PRINT_INDEX = '004'"), 8);
    // An installed source is the user's: it is what the copy gets.
    QCOMPARE(ReadTestFile(QDir(DataPath).filePath("001B")), QByteArray("the user's own source"));
    // Once only.
    QVERIFY(ExecSQL(kDatabaseName, "DELETE FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = '001B'"));
    QVERIFY(Schema::Upgrade(Engine::Database(), NoProgress(), &error));
    QCOMPARE(Rows("PRINT_INDEX = '001'"), 1);
}

void TestPrintTables::defaultLayoutsFillFromTheirLists()
{
    TestEnv env;
    AddArchives(3);
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,"
                                   "DETAIL_ARCHIVE_ID,DETAIL_ARCHIVE_NAME,DETAIL_TEXT_NOTE) VALUES('R0001','D1','1-1','卷内一','无')"));
    TKXQuery archives, items;
    OpenArchives(archives);
    Open(items, "SELECT * FROM KX_ARCHIVE_DETAIL_TABLE");
    TQueryDataSet archiveRows(&archives), itemRows(&items);
    struct Case {
        const char *source;
        TPrintRequest request;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"200700000007", PrintRequests::ArchiveList("001", &archiveRows), {"档案目录", "A-001", "档案3", "秘密", "第 1/1 页"}},
        {"200700000009", PrintRequests::ArchiveItems("001", &archiveRows, &itemRows), {"卷内文件目录", "A-001", "档案1", "1-1", "卷内一", "无"}},
        {"200700000008", PrintRequests::DetailQuery("001", &itemRows), {"档案明细资料查询表", "1-1", "卷内一"}},
    };
    for (const Case &c : cases) {
        const QStringList texts = FirstPage(c.source, c.request);
        QVERIFY(texts.contains("市档案馆"));
        for (const QString &expected : c.expected)
            QVERIFY2(texts.contains(expected), qPrintable(QString(c.source) + ": " + expected));
        // Every placeholder of the layout found its field.
        for (const QString &text : texts)
            QVERIFY2(!text.startsWith('{') && !text.startsWith('[') && !text.startsWith('<'), qPrintable(text));
    }
}

void TestPrintTables::archiveListKeepsOrdinaryRowsOnOneLine()
{
    TestEnv env;
    // Rows as an archive keeps them: a number of 14 characters, a name of 19, a date, a grade, a
    // place and a short remark.
    for (int i = 1; i <= 60; ++i)
        QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,"
                                       "ARCHIVE_NAME,DATE_FIELD1,TEXT_FIELD1,TEXT_FIELD2,TEXT_NOTE) VALUES('R"
                                           + QString::number(i) + "','001','2024-WS-" + QString::number(100000 + i)
                                           + "','关于二〇二四年度档案整理工作安排的通知','2024-05-06','秘密',"
                                             "'3号库2排5柜','原件已移交市档案馆')"));
    TKXQuery archives;
    OpenArchives(archives);
    TQueryDataSet rows(&archives);
    const QStringList texts = FirstPage("200700000007", PrintRequests::ArchiveList("001", &rows));
    // One line a row: 21 rows on a page (a row wrapped to two lines leaves 13).
    QCOMPARE(texts.filter("2024-WS-").size(), 21);
    QVERIFY(texts.contains("原件已移交市档案馆"));
    // A number of six digits stands whole in its column.
    const TReportTemplate t = DefaultLayouts::Layout("200700000007");
    const TReportCell &number = t.Lines[4].Cells[0];
    QCOMPARE(number.Text, QString("<序号>"));
    TQtTextMeasurer measure;
    const int inside = number.Width - 2 * number.Margin;
    QCOMPARE(measure.TextHeight(number.Font, "100000", inside), measure.TextHeight(number.Font, "1", inside));
}

void TestPrintTables::selectWindowRefusals()
{
    TestEnv env;
    TPrintRequest none;
    {
        TSelectPrintTableForm form(none);
        form.show();
        QCOMPARE(env.ui.last(), QString("没有GPRINT_INDEX"));
    }
    TKXQuery archives;
    OpenArchives(archives);
    TQueryDataSet rows(&archives);
    const TPrintRequest request = PrintRequests::ArchiveList("001", &rows);
    TSelectPrintTableForm empty(request);
    empty.show();
    empty.Button_Print->click();
    QCOMPARE(env.ui.last(), QString("没有报表模版记录,不能修改报表模版"));
    empty.Button_Pre->click();
    QCOMPARE(env.ui.last(), QString("没有报表模版记录,不能预览报表"));
    empty.Button_Delete->click();
    QCOMPARE(env.ui.last(), QString("没有报表模版记录,不能删除报表模版"));

    // Nine templates: eight titles shown in type order, and no room for another.
    for (int i = 1; i <= 9; ++i)
        QVERIFY(ExecSQL(kDatabaseName, QString("INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                               "VALUES('001','P%1','报表%1','%2')")
                                           .arg(QString::number(i), i == 9 ? "M" : "MD")));
    TSelectPrintTableForm full(request);
    full.show();
    QCOMPARE(full.Titles().size(), 8);
    QCOMPARE(full.Titles().first(), QString("报表9"));
    full.button_Add->click();
    QCOMPARE(env.ui.last(), QString("不能超过10个报表"));
    // A template whose file is gone says so; without a printer, printing stops before, at the warning.
    const QString gone = "报表模版文件:" + QDir::toNativeSeparators(QDir(DataPath).filePath("P9")) + "\r\n没有找到报表模版文件";
    full.Button_Print->click();
    QCOMPARE(env.ui.last(), TReportRunTime::HasPrinter() ? gone : QString("未安装打印机"));
    full.Button_Pre->click();
    QCOMPARE(env.ui.last(), gone);
    full.CheckBox1->click();
    QCOMPARE(ReadIdSetting("整页打印"), QString("是"));
    full.CheckBox1->click();
    QCOMPARE(ReadIdSetting("整页打印"), QString("否"));
}

void TestPrintTables::selectWindowPreviewsAndDeletes()
{
    TestEnv env;
    CompanyName = "市档案馆";
    AddArchives(60);
    QVERIFY(InstallTemplateSources(DataPath));
    QVERIFY(CreateReportTemplates("001"));
    TKXQuery archives;
    OpenArchives(archives);
    archives.SetCurrentRow(5);
    TQueryDataSet rows(&archives);
    TSelectPrintTableForm form(PrintRequests::ArchiveList("001", &rows));
    form.show();
    QCOMPARE(form.Titles(), (QStringList{"档案资料", "档案盒标签"}));

    QString status, firstTitle;
    int pages = 0;
    OnNextModal([&](QDialog *d) {
        auto *preview = qobject_cast<TPreviewForm *>(d);
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QString("打印预览"));
        pages = preview->PageCount();
        preview->btnLast->click();
        status = preview->StatusLabel->text();
        preview->btnClose->click();
    });
    form.Button_Pre->click();
    QVERIFY(pages >= 2);
    QCOMPARE(status, QString("总共%1页, 第%1页").arg(pages));
    // The register still stands on the archive it stood on.
    QCOMPARE(archives.CurrentRow(), 5);

    // "修改报表" opens the designer on the chosen template; "新增报表" on an empty one.
    QString opened;
    int lines = -1;
    OnNextModal([&](QDialog *d) {
        auto *designer = qobject_cast<TCreportForm *>(d);
        QVERIFY(designer);
        opened = designer->windowTitle();
        lines = int(designer->ReportControl->Template().Lines.size());
        d->close();
    });
    form.button_Edit->click();
    QCOMPARE(opened, QString("报表设置 - 档案资料"));
    QVERIFY(lines > 3);
    OnNextModal([&](QDialog *d) {
        opened = d->windowTitle();
        lines = int(static_cast<TCreportForm *>(d)->ReportControl->Template().Lines.size());
        d->close();
    });
    form.button_Add->click();
    QCOMPARE(opened, QString("报表设置"));
    QCOMPARE(lines, 0);

    // Deleting goes by the title: every row of the list with it; the file stays.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                   "VALUES('001','X2','档案资料','MD')"));
    env.ui.answers.enqueue(true);
    form.Button_Delete->click();
    QCOMPARE(env.ui.messages.last().text, QString("请确认是否删除 ?"));
    QCOMPARE(Rows("PRINT_INDEX='001'"), 1);
    QVERIFY(QFile::exists(QDir(DataPath).filePath("001")));
    QCOMPARE(form.Titles(), QStringList{"档案盒标签"});
}

void TestPrintTables::intakePrintsItsOwnRows()
{
    TestEnv env;
    AddArchives(2);
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_TARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,"
                                   "ARCHIVE_NAME) VALUES('I1','001','IN-1','待审档案')"));
    TKXQuery archives, intake;
    OpenArchives(archives);
    Open(intake, "SELECT * FROM KX_TARCHIVE_MASTER_TABLE");
    TQueryDataSet archiveRows(&archives), intakeRows(&intake);
    TPrintRequest request = PrintRequests::IntakeList("001", &intakeRows);
    QCOMPARE(request.DataSetLines, QStringList{"SetDataSet(M,IntoArchiveForm.Query);"});
    QCOMPARE(request.Storage.Table, QString("SYS_PRINT_ARCHIVE_MASTER_TABLE"));
    // Even with the register's rows at hand under their own name, the intake prints its own.
    request.DataSets.insert("ArchiveForm.Query", &archiveRows);
    const QStringList texts = FirstPage("200700000007", request);
    QVERIFY(texts.contains("IN-1"));
    QVERIFY(!texts.contains("A-001"));
}

// "打印[F11]" prints on the system's default printer without asking; the tests' cups-pdf queue
// writes the job as a PDF file that holds the report's text.
void TestPrintTables::printsOnTheSystemsPrinter()
{
    if (!TReportRunTime::HasPrinter())
        QSKIP("needs a printer: CTest's *_printer runs give it the tests' own CUPS queue");
    TestEnv env;
    AddArchives(40);
    // Short enough for its cell; a file of an earlier run that happens to hold it is older.
    const QString marker = QStringLiteral("Q") + QString::number(QRandomGenerator::global()->bounded(10000, 99999));
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_ID = '" + marker + "' WHERE ARCHIVE_RECORD_ID = 'R0040'"));
    QVERIFY(InstallTemplateSources(DataPath));
    QVERIFY(CreateReportTemplates("001"));
    TKXQuery archives;
    OpenArchives(archives);
    TQueryDataSet rows(&archives);
    TSelectPrintTableForm form(PrintRequests::ArchiveList("001", &rows));
    form.show();
    const QDateTime since = QDateTime::currentDateTime();
    form.Button_Print->click();
    QCOMPARE(env.ui.texts(), QStringList());
    const QString pdf = PrintedPdf(since, marker);
    QVERIFY2(!pdf.isEmpty(), "cups-pdf wrote no file with the report");
    const QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char *word : {"A-001", "A-039"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
    QFile::remove(pdf);
}

// The print window's printer is the one the job goes to.
void TestPrintTables::printerChosenInThePrintWindow()
{
    if (!TReportRunTime::HasPrinter())
        QSKIP("needs a printer: CTest's *_printer runs give it the tests' own CUPS queue");
    TestEnv env;
    QVERIFY(Printers::Names().contains("Labels"));
    const int before = int(CompletedJobs("Labels").size());
    TReportTemplate page;
    TReportLine line;
    TReportCell cell;
    cell.Id = page.NewId();
    cell.Width = 300;
    cell.Text = QStringLiteral("LABELS-QUEUE");
    line.Cells << cell;
    page.Lines << line;
    TQtTextMeasurer measure;
    ReportLayout::Update(page, measure);
    QString shown;
    OnNextModal([&shown](QDialog *d) {
        auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers);
        shown = printers->currentText();
        printers->setCurrentIndex(printers->findText(QStringLiteral("Labels")));
        d->accept();
    });
    QVERIFY(TReportRunTime::PrintPages(TReportPages(QList<TReportTemplate>{page}), true));
    // The window opens on the system's default printer.
    QCOMPARE(shown, QStringLiteral("PDF"));
    QVERIFY(QTest::qWaitFor([&] { return CompletedJobs("Labels").size() > before; }, 60000));
}

// "设置标准纸张大小" offers the paper sizes of a printer of the system (the templates' standard
// sizes without one) and sets the chosen one on the template.
void TestPrintTables::paperSizesOfThePrinter()
{
    TestEnv env;
    TReportTemplate report;
    TSetPrintPaperForm form(TSetPrintPaperForm::TMode::Standard, report);
    QStringList papers;
    for (int i = 0; i < form.ComboPaper->count(); ++i)
        papers << form.ComboPaper->itemText(i);
    QCOMPARE(form.ComboPaper->currentText(), papers.value(form.ComboPaper->currentIndex()));
    if (!TReportRunTime::HasPrinter()) {
        QVERIFY(!form.ComboPrinter->isEnabled());
        QCOMPARE(form.ComboPrinter->currentText(), QString("未安装打印机"));
        QCOMPARE(papers.size(), StandardPapers().size());
        QCOMPARE(form.ComboPaper->currentText(), QString("A4 (210 x 297 毫米)"));
        return;
    }
    QCOMPARE(form.ComboPrinter->currentText(), QString("PDF"));
    // The queue's own list: far more than the six standard sizes, the template's A4 chosen.
    QVERIFY(papers.size() > 20);
    QVERIFY(form.ComboPaper->currentText().startsWith("A4 (210 x 297"));
    form.ComboPrinter->setCurrentText("Labels");
    QVERIFY(form.ComboPaper->currentText().startsWith("A4 (210 x 297"));
    form.ComboPaper->setCurrentIndex(form.ComboPaper->findText("A5 (148 x 210 毫米)"));
    QVERIFY(form.ComboPaper->currentIndex() >= 0);
    form.ComboOrientation->setCurrentIndex(1);
    form.ApplyTo(report);
    QCOMPARE(report.PaperSize, 11);
    QCOMPARE(report.Orientation, 2);
    QCOMPARE(report.PageWidth, MmToPixelsX(210));
    QCOMPARE(report.PageHeight, MmToPixelsY(148));
    // Sizes the templates' own list lacks keep their size, in print too.
    for (const auto &[name, size] : {std::pair{"Envelope DL (110 x 220 毫米)", QSize(110, 220)},
                                     std::pair{"8x10 (203 x 254 毫米)", QSize(203, 254)}}) {
        const int index = form.ComboPaper->findText(QString::fromUtf8(name));
        QVERIFY2(index >= 0, name);
        form.ComboPaper->setCurrentIndex(index);
        form.ComboOrientation->setCurrentIndex(0);
        form.ApplyTo(report);
        QCOMPARE(report.PageWidth, MmToPixelsX(size.width()));
        QCOMPARE(ReportDraw::PageLayoutOf(report).pageSize().size(QPageSize::Millimeter).toSize(), size);
    }
}

// A new template starts on the paper of the system's default printer (A4 without a printer).
void TestPrintTables::newTemplateStartsOnTheDefaultPrintersPaper()
{
    TestEnv env;
    TPrintRequest request;
    request.Index = "001";
    if (!TReportRunTime::HasPrinter()) {
        TCreportForm designer(request);
        QCOMPARE(designer.ReportControl->Template().PageWidth, 758);
        QCOMPARE(designer.ReportControl->Template().PageHeight, 1037);
        return;
    }
    // The user's default printer is the queue with A5 paper.
    qputenv("LPDEST", "Labels");
    const TReportTemplate fresh = Printers::NewTemplate();
    TCreportForm designer(request);
    const TReportTemplate shown = designer.ReportControl->Template();
    qunsetenv("LPDEST");
    QCOMPARE(fresh.PaperSize, 11);
    QCOMPARE(fresh.PageWidth, MmToPixelsX(148));
    QCOMPARE(fresh.PageHeight, MmToPixelsY(210));
    QCOMPARE(shown.PageWidth, fresh.PageWidth);
    QCOMPARE(shown.PageHeight, fresh.PageHeight);
    QCOMPARE(Printers::NewTemplate().PageWidth, 758);
}

QTEST_MAIN(TestPrintTables)
#include "tst_printtables.moc"
