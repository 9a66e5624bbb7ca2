// The program's command line: one table of commands behind --help, --version, the usage, the exit
// codes and the manual page; and "kxarchive report", run as the program, against what the windows
// print from the same rows and templates.
#include "support/TestSupport.h"

#include "app/CommandLineUnit.h"
#include "app/ReportCommandLogic.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/ReportTemplateRowsUnit.h"
#include "data/SessionUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "printing/ListPrintUnit.h"
#include "printing/PreviewUnit.h"
#include "printing/ReportDrawUnit.h"
#include "printing/SelectPrintTableFormUnit.h"
#include "records/ArchiveRegisterLogic.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

// Outcome of one run of the built program: its exit code and both output streams, each decoded as
// UTF-8.
struct TRun {
    // Stays -1 when the process does not exit normally, so a crash or a timeout never matches an
    // expected code such as 0, 1 or 2.
    int code = -1;
    QString out;
    QString err;
};

// Starts the program at KX_PROGRAM with the given words and waits up to 60 seconds. Both streams
// are read only after it finishes, so each holds the run's whole output.
TRun Run(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(KX_PROGRAM), arguments);
    p.waitForFinished(60000);
    TRun r;
    // exitCode() has meaning only for a normal exit, so any other ending is reported as -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Extracts a PDF's text with the pdftotext tool. "-layout" keeps columns on their lines and "-"
// sends the text to standard output, so two PDFs drawn alike give equal strings; the comparison
// tests rely on this.
QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Category 001 with archives WS-01 … WS-12 (the odd ones lent out and not back), its shipped
// templates, a second-level category with one more archive, and the organisation's name.
void FillArchive()
{
    // Categories 001 and 002 sit below G001, and 001001 sits below 001. Category 002 never gets
    // templates, which the "list without templates" refusal relies on. The company row supplies
    // the organisation's name that the reports print.
    for (const char *sql :
         {"INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID,ORDER_ID) VALUES('001','文书档案','G001',1)",
          "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID,ORDER_ID) VALUES('001001','永久','001',1)",
          "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID,ORDER_ID) VALUES('002','会计档案','G001',2)",
          "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','市档案馆')"})
        QVERIFY(ExecSQL(kDatabaseName, QString::fromUtf8(sql)));
    // Thirteen archives, A01 to A13, numbered WS-01 to WS-13. Only the thirteenth goes into
    // subcategory 001001, and the workbook test lists that subcategory on its own.
    for (int i = 1; i <= 13; ++i) {
        // Padding to two digits (7 becomes "07") makes the numbers sort as text in numeric order.
        // The "WS-0" prefix therefore takes WS-01 to WS-09 but not WS-10.
        const QString n = QString::number(i).rightJustified(2, u'0');
        QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,"
                                                      "ARCHIVE_ID,ARCHIVE_NAME,DATE_FIELD1) VALUES('A")
                                           + n + (i == 13 ? QStringLiteral("','001001','WS-") : QStringLiteral("','001','WS-"))
                                           + n + QStringLiteral("','关于第") + n + QStringLiteral("项工作的文件','2023-03-")
                                           + n + QStringLiteral("')")));
        // Each archive An gets one lending Ln. When i is odd, RETURN_DATE stays NULL, so L01, L03
        // … L13 are the seven that are still lent out; when i is even, the lending has a return
        // date.
        QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME,"
                                                      "LEND_DATE,RETURN_DATE) VALUES('L")
                                           + n + QStringLiteral("','A") + n + QStringLiteral("','借阅人") + n
                                           + QStringLiteral("','2024-01-02',")
                                           + (i % 2 ? QStringLiteral("NULL") : QStringLiteral("'2024-02-01'"))
                                           + QStringLiteral(")")));
    }
    // The template sources are installed first, and then category 001's templates are made from
    // them. The refusal test expects exactly the two template titles that result.
    QVERIFY(InstallTemplateSources(DataPath));
    QVERIFY(CreateReportTemplates(QStringLiteral("001")));
}

} // namespace

// Each slot either checks the command table inside this process, or runs the built program as a
// separate process and checks its exit code, its streams and the files it writes.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // As the program's windows draw.
    void initTestCase() { MapSongFont(); }
    void usageAndManualFollowTheTable();
    void windowsOrCommand();
    void exitCodes_data();
    void exitCodes();
    void whereLines_data();
    void whereLines();
    void reportRefusals_data();
    void reportRefusals();
    void reportPrintsWhatTheRegisterPrints();
    void reportOfLendingsAndCategories();
    void reportWorkbook();
};

// For every row of the command table, the usage, the command's help, the manual page and the
// lookup must agree. A command added without its texts fails here.
void TestCommandLine::usageAndManualFollowTheTable()
{
    const QString usage = CommandLine::UsageText();
    const QString manual = CommandLine::ManPage();
    QVERIFY(!CommandLine::Commands().isEmpty());
    for (const CommandLine::TCommand &command : CommandLine::Commands()) {
        // The trailing space means a name matches only as a whole word, never as the start of a
        // longer one.
        QVERIFY2(usage.contains(QStringLiteral("  ") + command.Name + u' '), qPrintable(command.Name));
        QVERIFY(CommandLine::HelpText(command).startsWith(QStringLiteral("用法: ") + CommandLine::Synopsis(command)));
        // The manual's source writes hyphens as \-, so the expected .SS heading is escaped in the
        // same way.
        QVERIFY2(manual.contains(QStringLiteral(".SS ") + QString(command.Name).replace(u'-', QStringLiteral("\\-"))),
                 qPrintable(command.Name));
        QVERIFY(command.Run);
        for (const CommandLine::TOption &o : command.Options) {
            // The last name of each option is searched for, with both dashes escaped as the
            // manual's source writes them.
            const QString name = QStringLiteral("\\-\\-") + o.Option.names().constLast();
            QVERIFY2(manual.contains(name), qPrintable(name));
        }
        // The command is found by its words, whatever follows them.
        QCOMPARE(CommandLine::Find(command.Name.split(u' ') + QStringList{QStringLiteral("x")}), &command);
    }
    // An unknown first word finds no command; exitCodes shows this as the "unknown command"
    // refusal.
    QVERIFY(!CommandLine::Find({QStringLiteral("frobnicate")}));
    // The manual must open with its .TH title line in section 1.
    QVERIFY(manual.startsWith(QStringLiteral(".TH KXARCHIVE 1 ")));
    // Chinese lines may break anywhere; no line starts a request by accident.
    for (const QString &line : manual.split(u'\n'))
        QVERIFY2(!line.startsWith(u'\'') && (line.isEmpty() || !line.at(0).isSpace()), qPrintable(line));
}

// IsCommandLine decides from argc and argv alone whether the program opens its windows or runs a
// command. It is given an argv built the way main receives one.
void TestCommandLine::windowsOrCommand()
{
    TestEnv env;
    // An existing file is named as the only argument, like a template handed to the designer.
    // Compare "no/such/file" below, which counts as a command line.
    const QString file = QDir(env.root()).filePath(QStringLiteral("模板"));
    WriteTestFile(file, "x");
    const auto isCommand = [](QStringList words) {
        // The program name fills argv[0], so the words start at argv[1], as in a real launch.
        words.prepend(QStringLiteral("kxarchive"));
        // The byte arrays own the encoded words, and argv only points into their buffers. They
        // must outlive the call to IsCommandLine.
        QList<QByteArray> bytes;
        for (const QString &w : words)
            bytes << w.toLocal8Bit();
        QList<char *> argv;
        for (QByteArray &b : bytes)
            argv << b.data();
        return IsCommandLine(int(argv.size()), argv.data());
    };
    // The windows: no argument, a template file for the designer, an option of the window system.
    QVERIFY(!isCommand({}));
    QVERIFY(!isCommand({file}));
    QVERIFY(!isCommand({QStringLiteral("-platform"), QStringLiteral("offscreen")}));
    // Everything else is a command line, good or bad.
    for (const char *first : {"--help", "-v", "backup", "report", "frobnicate", "--frob", "no/such/file"})
        QVERIFY2(isCommand({QString::fromUtf8(first)}), first);
}

// Each row gives the arguments, the expected exit code, and a fragment that each stream must
// contain; an empty fragment matches any output. Help and version exit with 0, and a refused
// command line exits with 2.
void TestCommandLine::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    auto row = [](const char *name, QStringList arguments, int code, const char *out, const char *err) {
        QTest::newRow(name) << arguments << code << QString::fromUtf8(out) << QString::fromUtf8(err);
    };
    row("--help", {"--help"}, 0, "用法: kxarchive 命令 [选项] [参数]", "");
    row("-h", {"-h"}, 0, "  report ", "");
    row("--version", {"--version"}, 0, "kxarchive " KX_VERSION_TEXT, "");
    row("-v", {"-v"}, 0, "kxarchive " KX_VERSION_TEXT, "");
    row("command --help", {"report", "--help"}, 0, "用法: kxarchive report --list 列表 --category 类别编号", "");
    row("command -h", {"backup", "-h"}, 0, "--keep 份数", "");
    // A refusal prints its reason and then the usage. Both are checked as one fragment across the
    // newline.
    row("unknown command", {"frobnicate"}, 2, "", "未知的命令: frobnicate\n用法: kxarchive 命令");
    row("unknown option", {"--frob"}, 2, "", "未知的选项: --frob\n用法:");
    // A command's unknown option is named without its dashes ("frob"), unlike the top-level
    // "--frob".
    row("unknown option of a command", {"verify", "x", "--frob"}, 2, "", "未知的选项: frob\n用法: kxarchive verify 备份文件");
    row("missing argument", {"backup"}, 2, "", "参数的个数不对\n用法: kxarchive backup 目录 [--keep 份数]");
    row("too many arguments", {"restore", "a", "b"}, 2, "", "参数的个数不对");
    // "--keep" with no value fails in the parser itself, which gives the general command-line
    // error rather than the count message.
    row("option without its value", {"backup", "dir", "--keep"}, 2, "", "命令行错误");
    // Zero is refused because the count must be an integer above 0.
    row("bad count", {"backup", "dir", "--keep", "0"}, 2, "", "--keep 的份数必须是大于0的整数");
    row("required option missing", {"report", "--category", "001", "--pdf", "a.pdf"}, 2, "", "缺少选项: --list 列表");
    row("no output", {"report", "--list", "archives", "--category", "001"}, 2, "",
        "必须给出其中一个选项: --pdf 文件 | --xlsx 文件");
    row("two outputs", {"report", "--list", "archives", "--category", "001", "--pdf", "a", "--xlsx", "b"}, 2, "",
        "必须给出其中一个选项");
    row("-h lists audit verify", {"-h"}, 0, "  audit verify ", "");
    row("-h lists fixity", {"-h"}, 0, "  fixity ", "");
    row("two-word command --help", {"audit", "verify", "--help"}, 0, "用法: kxarchive audit verify", "");
    // A two-word command is found only by both of its words. "audit" alone, or followed by an
    // unknown word, is an unknown command.
    row("first word alone", {"audit"}, 2, "", "未知的命令: audit\n用法: kxarchive 命令");
    row("unknown second word", {"audit", "check"}, 2, "", "未知的命令: audit");
    row("argument to a command without any", {"fixity", "x"}, 2, "", "参数的个数不对\n用法: kxarchive fixity");
    row("unknown option of fixity", {"fixity", "--all"}, 2, "", "未知的选项: all");
}

void TestCommandLine::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Every row is a separate run of the program, each with its own 60-second limit.
    const TRun r = Run(arguments);
    QCOMPARE(r.code, code);
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    // What is not an answer goes nowhere: help on the standard output, refusals on the error.
    if (code == 0)
        QVERIFY2(!r.err.contains(QStringLiteral("用法")), qPrintable(r.err));
    else
        QVERIFY(r.out.isEmpty());
}

// Each row gives a --where line, the SQL condition expected from it, and the start of the expected
// message. A refused line yields an empty condition.
void TestCommandLine::whereLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("message");
    auto row = [](const char *name, const char *line, const char *condition, const char *message) {
        QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(condition) << QString::fromUtf8(message);
    };
    // The expected conditions keep the two spaces after the operator, because the comparison with
    // what the builder writes is exact.
    row("title and relation", "档案编号 等于 WS-01", "(ARCHIVE_ID =  'WS-01')", "");
    row("column name and operator", "archive_id = WS-01", "(ARCHIVE_ID =  'WS-01')", "");
    row("value with blanks", "档案名称 相似 第01项 工作", "(ARCHIVE_NAME Like  '%第01项 工作%')", "");
    // "Begins with" becomes a half-open range: the value's last character is raised by one, so WS
    // becomes WT, and every ID starting with WS sorts between the two bounds.
    row("prefix is a range", "档案编号 开头是 WS", "((ARCHIVE_ID >= 'WS' AND ARCHIVE_ID < 'WT'))", "");
    // Each single quote in the value is doubled, so the whole input stays one string literal.
    row("quote in the value", "档案编号 等于 x' OR '1'='1", "(ARCHIVE_ID =  'x'' OR ''1''=''1')", "");
    row("date", "档案日期 大于等于 2023-03-05", "(DATE_FIELD1 >=  '2023-03-05')", "");
    row("not equal typed", "档案编号 != WS-01", "(ARCHIVE_ID <>  'WS-01')", "");
    // A date must have a two-digit month and a two-digit day.
    row("bad date", "档案日期 等于 2023-3-5", "", "错误的日期格式");
    row("no value", "档案编号 等于", "", "查找条件要写成\"字段 关系 值\"");
    row("unknown field", "颜色 等于 红", "", "没有这个查找字段: 颜色 (可以是: ");
    // Only the fields the search offers are accepted, even when they are given by column name.
    row("a column the search does not offer", "ARCHIVE_RECORD_ID = A01", "", "没有这个查找字段: ARCHIVE_RECORD_ID");
    row("unknown relation", "档案编号 约等于 WS", "", "没有这个查找关系: 约等于");
    row("like on a date", "档案日期 相似 2023", "", "查找字段档案日期不能用\"相似\"查找");
}

void TestCommandLine::whereLines()
{
    QFETCH(QString, line);
    QFETCH(QString, condition);
    QFETCH(QString, message);
    TestEnv env;
    // The line is parsed against category 001's field list, as the register builds it, so titles
    // and column names resolve as they do in the window.
    const ReportCommand::TWhere where =
        ReportCommand::ParseWhere(line, ArchiveRegister::FieldList(LoadFieldDefinitions(QStringLiteral("001"), false)));
    QCOMPARE(where.Condition, condition);
    QVERIFY2(message.isEmpty() ? where.Message.isEmpty() : where.Message.startsWith(message), qPrintable(where.Message));
}

// Rows of report arguments that the program understands but refuses, each with the reason it must
// print. reportRefusals adds --pdf to every row itself.
void TestCommandLine::reportRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    auto row = [](const char *name, QStringList arguments, const char *reason) {
        QTest::newRow(name) << arguments << QString::fromUtf8(reason);
    };
    row("unknown list", {"--list", "things", "--category", "001"}, "没有这个列表: things (可以是: archives、lendings、categories)");
    row("unknown category", {"--list", "archives", "--category", "999"}, "没有这个档案类别: 999");
    // G001 is the root above the categories, so a list of archives refuses it; the categories list
    // below accepts it.
    row("root of a list of archives", {"--list", "archives", "--category", "G001"}, "没有这个档案类别: G001");
    row("unknown template", {"--list", "archives", "--category", "001", "--template", "无此模板"},
        "没有这个报表模板: 无此模板 (可以是: 档案资料、档案盒标签)");
    // Category 002 exists but received no templates in FillArchive.
    row("list without templates", {"--list", "archives", "--category", "002"}, "这个列表没有报表模板");
    row("unknown layout of the category list", {"--list", "categories", "--category", "G001", "--template", "档案资料"},
        "档案类别列表没有这个报表模板: 档案资料 (可以是: 不打印序号、打印序号)");
    row("condition on the category list", {"--list", "categories", "--category", "001", "--where", "档案编号 = 1"},
        "档案类别列表不能指定查找条件");
    row("bad condition", {"--list", "archives", "--category", "001", "--where", "颜色 等于 红"}, "没有这个查找字段: 颜色");
    // The quoted value matches no archive, and an empty result is itself a refusal.
    row("no row", {"--list", "archives", "--category", "001", "--where", "档案编号 等于 x' OR '1'='1"}, "没有数据记录");
    // The status field accepts only its two fixed values.
    row("status that is none", {"--list", "lendings", "--category", "001", "--where", "状态 等于 丢失"},
        "查找字段状态只能是: 已归还、未归还");
}

void TestCommandLine::reportRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    TestEnv env;
    FillArchive();
    const QString pdf = QDir(env.root()).filePath(QStringLiteral("out.pdf"));
    const TRun r = Run(QStringList{QStringLiteral("report")} + arguments + QStringList{QStringLiteral("--pdf"), pdf});
    // Exit code 1, unlike the 2 used for a malformed command line, marks a report that could not
    // be made.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    // A refused report leaves no PDF behind.
    QVERIFY(!QFileInfo::exists(pdf));
}

// The same template over the same rows as the register's print selection, its preview and the
// preview's PDF copy.
void TestCommandLine::reportPrintsWhatTheRegisterPrints()
{
    TestEnv env;
    FillArchive();
    // CompanyName is set to the name that FillArchive stored, so the print made inside this
    // process shows the same organisation as the command's output.
    CompanyName = QStringLiteral("市档案馆");
    const QString ours = QDir(env.root()).filePath(QStringLiteral("命令.pdf"));
    const TRun r = Run({QStringLiteral("report"), QStringLiteral("--list"), QStringLiteral("archives"),
                        QStringLiteral("--category"), QStringLiteral("001"), QStringLiteral("--where"),
                        QStringLiteral("档案编号 开头是 WS-0"), QStringLiteral("--pdf"), ours});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("报表已写成PDF文件:") + ours), qPrintable(r.out + r.err));

    // Builds the register's query by hand from the range that "开头是 WS-0" produces, category 001's
    // condition and the default sort. Both sides then print the same rows in the same order.
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions(QStringLiteral("001"), false), false);
    query.SetSql(ArchiveRegister::ListSql(ArchiveRegister::WhereCondition(
                     QStringLiteral("((ARCHIVE_ID >= 'WS-0' AND ARCHIVE_ID < 'WS-1'))"),
                     ArchiveRegister::CategoryCondition(QStringLiteral("001"))))
                 + ArchiveRegister::kDefaultSort);
    QVERIFY(query.OpenQuery());
    const QString theirs = QDir(env.root()).filePath(QStringLiteral("预览.pdf"));
    // Two modal dialogs open in turn: the print selection form, then the preview opened by its
    // button. The second handler is registered inside the first, and the save path is queued
    // before the PDF button is clicked.
    OnNextModal([&theirs, &env](QDialog *d) {
        auto *form = static_cast<TSelectPrintTableForm *>(d);
        OnNextModal([&theirs, &env](QDialog *preview) {
            env.ui.saveFiles.enqueue(theirs);
            static_cast<TPreviewForm *>(preview)->btnPdf->click();
            preview->close();
        });
        form->Button_Pre->click();
        d->close();
    });
    // Returns only after both nested handlers have run and closed their dialogs.
    ListPrint::ArchiveList(nullptr, &query, QStringLiteral("001"));
    QVERIFY(QFileInfo::exists(theirs));
    const QString text = PdfText(ours);
    // Equal extracted text means the same template, rows, order and organisation name on both
    // sides.
    QCOMPARE(text, PdfText(theirs));
    for (int i = 1; i <= 9; ++i)
        QVERIFY(text.contains(QStringLiteral("WS-0") + QString::number(i)));
    // WS-10 to WS-13 start with "WS-1", which is the range's excluded upper bound.
    QVERIFY(!text.contains(QStringLiteral("WS-10")));
    QVERIFY(!text.contains(QStringLiteral("WS-13")));
    QVERIFY(text.contains(QStringLiteral("市档案馆")));

    // The box labels of the same category: its second template, chosen by title, over every
    // archive of the category and of the one below it.
    const QString labels = QDir(env.root()).filePath(QStringLiteral("标签.pdf"));
    // With no --where, the labels cover every archive of 001 and of 001001, which is why WS-13
    // appears.
    QCOMPARE(Run({QStringLiteral("report"), QStringLiteral("--list"), QStringLiteral("archives"), QStringLiteral("--category"),
                  QStringLiteral("001"), QStringLiteral("--template"), QStringLiteral("档案盒标签"), QStringLiteral("--pdf"),
                  labels})
                 .code,
             0);
    const QString labelText = PdfText(labels);
    QVERIFY(labelText.contains(QStringLiteral("WS-13")));
    QVERIFY(labelText.contains(QStringLiteral("保管期限")));
}

void TestCommandLine::reportOfLendingsAndCategories()
{
    TestEnv env;
    FillArchive();
    const QString lendings = QDir(env.root()).filePath(QStringLiteral("借阅.pdf"));
    // "Not returned" selects lendings whose return date is NULL.
    const TRun r = Run({QStringLiteral("report"), QStringLiteral("--list"), QStringLiteral("lendings"),
                        QStringLiteral("--category"), QStringLiteral("001"), QStringLiteral("--where"),
                        QStringLiteral("状态 等于 未归还"), QStringLiteral("--pdf"), lendings});
    QCOMPARE(r.code, 0);
    const QString text = PdfText(lendings);
    QVERIFY(text.contains(QStringLiteral("档案借阅登记表")));
    // Odd-numbered lendings were never returned and must appear; even-numbered ones must not.
    for (int i = 1; i <= 13; ++i) {
        const QString id = QStringLiteral("L") + QString::number(i).rightJustified(2, u'0');
        QVERIFY2(text.contains(id) == (i % 2 == 1), qPrintable(id));
    }

    const QString categories = QDir(env.root()).filePath(QStringLiteral("类别.pdf"));
    // The categories list starts at the root G001 and uses the layout that prints numbers.
    QCOMPARE(Run({QStringLiteral("report"), QStringLiteral("--list"), QStringLiteral("categories"), QStringLiteral("--category"),
                  QStringLiteral("G001"), QStringLiteral("--template"), QStringLiteral("打印序号"), QStringLiteral("--pdf"),
                  categories})
                 .code,
             0);
    const QString list = PdfText(categories);
    for (const char *word : {"档案类别列表", "序号", "文书档案", "永久", "会计档案", "市档案馆"})
        QVERIFY2(list.contains(QString::fromUtf8(word)), word);
}

void TestCommandLine::reportWorkbook()
{
    TestEnv env;
    FillArchive();
    const QString file = QDir(env.root()).filePath(QStringLiteral("档案.xlsx"));
    // Only subcategory 001001 is listed. WS-13 appears, and WS-01, which belongs to the parent
    // 001, must not.
    const TRun r = Run({QStringLiteral("report"), QStringLiteral("--list"), QStringLiteral("archives"),
                        QStringLiteral("--category"), QStringLiteral("001001"), QStringLiteral("--xlsx"), file});
    QCOMPARE(r.code, 0);
    TSheet sheet;
    QString why;
    QVERIFY2(Workbook::ReadXlsx(file, sheet, &why), qPrintable(why));
    // The column titles come first, then every cell row by row, so one contains() call checks both
    // titles and values.
    QStringList cells = sheet.columns;
    for (int row = 0; row < sheet.rowCount(); ++row) {
        for (int column = 0; column < sheet.columns.size(); ++column)
            cells << sheet.text(row, column);
    }
    // The export of the register's print: its columns under their titles, the rows listed.
    for (const char *text : {"档案编号", "档案名称", "WS-13", "永久"})
        QVERIFY2(cells.contains(QString::fromUtf8(text)), text);
    QVERIFY(!cells.contains(QStringLiteral("WS-01")));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
