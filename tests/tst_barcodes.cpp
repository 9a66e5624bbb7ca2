// Barcode cells: a sheet of box labels from the shipped template, rendered to PDF, rasterised and
// read back by barcode readers (zbarimg; dmtxread for Data Matrix) to the numbers printed; the
// symbols are vectors, not pictures; a text a kind cannot carry prints as text.
#include "support/TestSupport.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/ReportTemplateRowsUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "printing/PrintRequestLogic.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeUnit.h"
#include "records/ArchiveRegisterLogic.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

QString Tool(const QString &program, const QStringList &arguments, int *code = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(120000);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of pdf as PNG files at dpi.
QStringList Rasterise(const QString &pdf, int dpi)
{
    const QString prefix = pdf + QStringLiteral("-page");
    Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix});
    const QFileInfo info(prefix);
    QStringList pages;
    for (const QString &name : QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral("*.png")}, QDir::Files,
                                                                    QDir::Name))
        pages << QDir(info.absolutePath()).filePath(name);
    return pages;
}

// Every symbol zbarimg finds on the pages, one text each.
QStringList ReadSymbols(const QStringList &pages)
{
    const QString out = Tool(QStringLiteral("zbarimg"), QStringList{QStringLiteral("--raw"), QStringLiteral("-q")} + pages);
    return out.split(u'\n', Qt::SkipEmptyParts);
}

void RequireTools()
{
    for (const char *tool : {"pdftoppm", "zbarimg", "dmtxread", "pdfimages"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + QLatin1StringView(tool) + QStringLiteral(" (scripts/install-deps.sh)")));
    }
}

} // namespace

class TestBarcodes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MapSongFont(); }
    void labelSheetReadsBack();
    void everyKindReadsBack();
};

void TestBarcodes::labelSheetReadsBack()
{
    RequireTools();
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID,ORDER_ID) "
                                   "VALUES('001','文书档案','G001',1)"));
    // A category that keeps the year and the retention term, as the label names them.
    QVERIFY(FieldDefinitions::EnsureStored(QStringLiteral("001"), false));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_ARCHIVE_FIELD_TABLE(ARCHIVE_TYPE_ID,FIELD_NAME,FIELD_DISPLAY_NAME,"
                                   "FIELD_TYPE,FIELD_ORDER,FIELD_FIND_TYPE) VALUES('001','TEXT_FIELD3','年度','String',8,'T'),"
                                   "('001','TEXT_FIELD4','保管期限','String',9,'T')"));
    QStringList numbers;
    for (int i = 1; i <= 25; ++i) {
        const QString number = QStringLiteral("WS2023-") + QString::number(i * 37).rightJustified(4, u'0');
        numbers << number;
        QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,"
                                                      "ARCHIVE_ID,ARCHIVE_NAME,TEXT_FIELD3,TEXT_FIELD4) VALUES('A")
                                           + QString::number(i) + QStringLiteral("','001','") + number
                                           + QStringLiteral("','第") + QString::number(i)
                                           + QStringLiteral("盒文书','2023','永久')")));
    }
    QVERIFY(InstallTemplateSources(DataPath));

    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions(QStringLiteral("001"), false), false);
    query.SetSql(ArchiveRegister::ListSql(ArchiveRegister::CategoryCondition(QStringLiteral("001")))
                 + ArchiveRegister::kDefaultSort);
    QVERIFY(query.OpenQuery());
    TQueryDataSet rows(&query);
    const TPrintRequest request = PrintRequests::ArchiveList(QStringLiteral("001"), &rows);
    QFile source(QDir(DataPath).filePath(QStringLiteral("200700000012")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    TReportRunTime runtime;
    QVERIFY(runtime.Load(request, request.SingleFields, source.readAll()));
    QVERIFY(runtime.Build(NoProgress()));
    QVERIFY(runtime.Pages().size() >= 2);
    const QString pdf = QDir(env.root()).filePath(QStringLiteral("labels.pdf"));
    QVERIFY(ReportDraw::WritePdf(pdf, runtime.Pages()));

    // Each label: its number, name, year and term as text, and the barcode of its number.
    const QString text = Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char *word : {"第25盒文书", "2023", "永久", "保管期限"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
    QStringList read = ReadSymbols(Rasterise(pdf, 300));
    read.sort();
    QCOMPARE(read, numbers);
    // Drawn as vectors: the PDF holds no picture.
    QCOMPARE(Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts).size(), 2);
}

void TestBarcodes::everyKindReadsBack()
{
    RequireTools();
    TestEnv env;
    struct TCase {
        int Kind;
        QString Text;
    };
    const QList<TCase> cases{{bcCode128, QStringLiteral("C128-XYZ-42")},
                             {bcQrCode, QStringLiteral("档案 WS-7 二维码")},
                             {bcDataMatrix, QStringLiteral("DM-12345")},
                             {bcCode128, QStringLiteral("中文编号")}};
    // A strip of paper just large enough: the Data Matrix reader searches the whole picture.
    TReportTemplate page;
    page.SetPaper(TReportTemplate::kCustomPaper, 1, 1900, 800);
    page.SetMarginsMm(5, 5, 5, 5);
    TReportLine line;
    line.SetHeight = 220;
    for (const TCase &c : cases) {
        TReportCell cell;
        cell.Id = page.NewId();
        cell.Width = 160;
        cell.Text = c.Text;
        cell.Barcode = c.Kind;
        line.Cells << cell;
    }
    page.Lines << line;
    TQtTextMeasurer measure;
    ReportLayout::Update(page, measure);
    const QString pdf = QDir(env.root()).filePath(QStringLiteral("kinds.pdf"));
    QVERIFY(ReportDraw::WritePdf(pdf, TReportPages(QList<TReportTemplate>{page})));

    const QStringList pages = Rasterise(pdf, 200);
    QCOMPARE(pages.size(), 1);
    QStringList read = ReadSymbols(pages);
    read.sort();
    QCOMPARE(read, (QStringList{QStringLiteral("C128-XYZ-42"), QStringLiteral("档案 WS-7 二维码")}));
    int code = -1;
    const QString matrix = Tool(QStringLiteral("dmtxread"), {QStringLiteral("-N"), QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("60000"), pages.first()}, &code);
    QCOMPARE(matrix.trimmed(), QStringLiteral("DM-12345"));
    // Code 128 cannot carry Chinese: that cell prints its text, as a reader of the plain layout would.
    QVERIFY(Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("中文编号")));
    QCOMPARE(Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts).size(), 2);
}

QTEST_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
