// Workbooks in and out: the first sheet of workbooks written by a spreadsheet program (.xlsx,
// .xls) and of .csv files in UTF-8 and GBK; a package built here by hand for what those files do
// not show (the 1904 base, inline and rich strings, booleans, a sheet order of its own, prefixed
// element names); damaged and hostile files; serial dates; and the export read back by the reader.
#include "excel/KXExcelUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <zip.h>

namespace {

QString Fixture(const QString &name) { return QStringLiteral(KX_FIXTURES "/excel/") + name; }

// A package of the given parts, written with libzip.
void WritePackage(const QString &path, const QList<std::pair<QString, QByteArray>> &parts)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(zip);
    for (const auto &[name, data] : parts) {
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        QVERIFY(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(zip), 0);
}

QByteArray WorkbookXml(const QByteArray &sheets, bool date1904)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           + QByteArray(date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>" + sheets + "</sheets></workbook>";
}

const QByteArray kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"/xl/worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"strings.xml\"/>"
    "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

const QByteArray kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts><numFmt numFmtId=\"170\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"171\" formatCode=\"0.00E+00\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"14\"/><xf numFmtId=\"171\"/>"
    "<xf numFmtId=\"22\"/></cellXfs></styleSheet>";

const QByteArray kStrings =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>名称</t></si><si><t>日期</t></si>"
    "<si><r><t>东京</t></r><r><t>档案</t></r><rPh sb=\"0\" eb=\"2\"><t>とうきょう</t></rPh></si></sst>";

// The second sheet is listed first in the workbook: it is the one read. Its element names carry
// a prefix; a row without cells and a row far below make rows of the sheet.
const QByteArray kFirstSheet =
    "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
    "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\" t=\"s\"><x:v>1</x:v></x:c>"
    "<x:c r=\"D1\" t=\"inlineStr\"><x:is><x:t>数</x:t></x:is></x:c></x:row>"
    "<x:row r=\"2\"><x:c r=\"A2\" t=\"s\"><x:v>2</x:v></x:c><x:c r=\"B2\" s=\"1\"><x:v>0</x:v></x:c>"
    "<x:c r=\"C2\" t=\"b\"><x:v>1</x:v></x:c><x:c r=\"D2\" s=\"3\"><x:v>1234.5</x:v></x:c></x:row>"
    "<x:row r=\"3\"/>"
    "<x:row r=\"5\"><x:c r=\"A5\" t=\"inlineStr\"><x:is><x:r><x:t>甲</x:t></x:r><x:r><x:t>乙</x:t></x:r></x:is></x:c>"
    "<x:c r=\"B5\" s=\"4\"><x:v>43585.5</x:v></x:c><x:c r=\"C5\" t=\"str\"><x:f>A5</x:f><x:v>甲乙</x:v></x:c></x:row>"
    "</x:sheetData></x:worksheet>";

const QByteArray kOtherSheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>别的表</t></is></c></row></sheetData></worksheet>";

QString CellTexts(const TSheet &sheet, int row)
{
    QStringList texts;
    for (int c = 0; c < sheet.cellCount(row); ++c)
        texts << sheet.text(row, c);
    return texts.join(u'|');
}

// The most address space the process has held so far (memory asked for, touched or not).
qint64 PeakAddressSpaceKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').constFirst().toLongLong();
    }
    return 0;
}

// An export's rows from a list of texts per row.
class ListRows : public TExcelRows {
public:
    QStringList fields;
    QList<QStringList> rows;
    QMap<QString, TExcelKind> kinds; // text unless listed
    bool open = true;
    TExcelKind Kind(const QString &name) const override { return kinds.value(name, TExcelKind::Text); }
    bool IsOpen() const override { return open; }
    int RowCount() const override { return int(rows.size()); }
    QStringList Texts(int row, const QStringList &names) const override
    {
        QStringList texts;
        for (const QString &name : names)
            texts << rows.at(row).value(fields.indexOf(name));
        return texts;
    }
};

// A desktop without a spreadsheet program; with fullDisk, files stop growing past 1 KB once the
// user has chosen where to keep one, as on a full disk.
class NoDesktopUi : public RecordingUi {
public:
    bool fullDisk = false;
    bool openWithDesktop(const QString &path) override
    {
        opened << path;
        return false;
    }
    QString chooseSaveFile(const QString &caption, const QString &proposed, const QString &filter) override
    {
        if (fullDisk) {
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_limit);
            const rlimit full{1024, m_limit.rlim_max};
            setrlimit(RLIMIT_FSIZE, &full);
        }
        return RecordingUi::chooseSaveFile(caption, proposed, filter);
    }
    void restoreDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_limit);
        fullDisk = false;
    }

private:
    rlimit m_limit{};
};

} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    void readsWorkbooksOfASpreadsheetProgram_data();
    void readsWorkbooksOfASpreadsheetProgram();
    void oneColumnSheet();
    void handBuiltPackage();
    void largePartsReadAsTheyCome_data();
    void largePartsReadAsTheyCome();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void hostileSheets();
    void serialDates_data();
    void serialDates();
    void exportReadsBack();
    void exportTextRuleAndRefusals();
    void exportCellsByFieldKind();
    void sheetNames_data();
    void sheetNames();
    void exportOpensOrAsksWhereToKeep();
};

void TestWorkbook::readsWorkbooksOfASpreadsheetProgram_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("typed"); // dates and numbers come as such, not as text
    QTest::newRow("xlsx") << "archives.xlsx" << true;
    QTest::newRow("xls") << "archives.xls" << true;
    QTest::newRow("csv utf-8") << "archives-utf8.csv" << false;
    QTest::newRow("csv gbk") << "archives-gbk.csv" << false;
}

void TestWorkbook::readsWorkbooksOfASpreadsheetProgram()
{
    QFETCH(QString, file);
    QFETCH(bool, typed);
    const TWorkbookResult r = Workbook::Read(Fixture(file));
    QVERIFY(r.ok);
    const TSheet &s = r.sheet;
    QCOMPARE(s.columns, (QStringList{"档案编号", "档案名称", "档案日期", "页数", "保密等级", "备注"}));
    // Six data rows, the empty third one among them, numbered as the spreadsheet numbers them.
    QCOMPARE(s.rowCount(), 6);
    QCOMPARE(s.sheetRow(2), 4);
    QCOMPARE(s.cellCount(2), 0);
    QCOMPARE(CellTexts(s, 0), QString("WS-001|采购合同|2023-05-01|12|秘密|第一份"));
    QCOMPARE(CellTexts(s, 1), QString("WS-002|年度报告|2023-12-31|3.5"));
    // An empty cell between filled ones.
    QCOMPARE(s.cell(3, 3).kind, TCellKind::Empty);
    QCOMPARE(s.cell(3, 4).text, QString("公开"));
    QCOMPARE(s.cell(4, 2).text, QString("明年"));
    QCOMPARE(s.cell(0, 2).kind, typed ? TCellKind::Date : TCellKind::Text);
    QCOMPARE(s.cell(1, 3).kind, typed ? TCellKind::Number : TCellKind::Text);
    if (typed)
        QCOMPARE(s.cell(1, 3).number, 3.5);
}

void TestWorkbook::oneColumnSheet()
{
    const TWorkbookResult r = Workbook::Read(Fixture("onecolumn.xlsx"));
    QVERIFY(r.ok);
    QCOMPARE(r.sheet.columns, QStringList{"档案名称"});
    QCOMPARE(r.sheet.rowCount(), 4);
    QCOMPARE(r.sheet.cell(3, 0).text, QString("第三份"));
    // A second cell that is not there reads as empty.
    QCOMPARE(r.sheet.cell(0, 1).kind, TCellKind::Empty);
}

void TestWorkbook::handBuiltPackage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("手工.xlsx");
    WritePackage(path, {{"xl/workbook.xml", WorkbookXml("<sheet name=\"甲\" sheetId=\"2\" r:id=\"rId2\"/>"
                                                        "<sheet name=\"乙\" sheetId=\"1\" r:id=\"rId1\"/>",
                                                        true)},
                        {"xl/_rels/workbook.xml.rels", kRels},
                        {"xl/styles.xml", kStyles},
                        {"xl/strings.xml", kStrings},
                        {"xl/worksheets/sheet1.xml", kOtherSheet},
                        {"xl/worksheets/sheet2.xml", kFirstSheet}});
    const TWorkbookResult r = Workbook::Read(path);
    QVERIFY2(r.ok, qPrintable(r.message));
    const TSheet &s = r.sheet;
    QVERIFY(s.date1904);
    // An empty heading is named after its column.
    QCOMPARE(s.columns, (QStringList{"名称", "日期", "F3", "数"}));
    // Serial 0 of the 1904 base in a Chinese date format; the phonetic guide is no text.
    QCOMPARE(CellTexts(s, 0), QString("东京档案|1904-01-01|TRUE|1234.5"));
    QCOMPARE(s.cell(0, 1).kind, TCellKind::Date);
    QCOMPARE(s.cell(0, 2).kind, TCellKind::Bool);
    // Scientific notation is a number, not a date.
    QCOMPARE(s.cell(0, 3).kind, TCellKind::Number);
    QCOMPARE(s.rowCount(), 4);
    QCOMPARE(s.sheetRow(3), 5);
    QCOMPARE(CellTexts(s, 3), QString("甲乙|2023-05-01 12:00:00|甲乙"));
    QCOMPARE(s.cell(3, 1).kind, TCellKind::DateTime);
}

void TestWorkbook::largePartsReadAsTheyCome_data()
{
    QTest::addColumn<QByteArray>("prefix"); // of the element names
    QTest::addColumn<bool>("utf16");         // the parts in UTF-16, which cannot be cut by their bytes
    QTest::addColumn<bool>("cutShort");      // the sheet part ends inside its rows
    QTest::newRow("plain names") << QByteArray() << false << false;
    QTest::newRow("prefixed names") << QByteArray("x:") << false << false;
    QTest::newRow("UTF-16") << QByteArray() << true << false;
    QTest::newRow("sheet cut short") << QByteArray("x:") << false << true;
}

void TestWorkbook::largePartsReadAsTheyCome()
{
    QFETCH(QByteArray, prefix);
    QFETCH(bool, utf16);
    QFETCH(bool, cutShort);
    // Parts of a few MB: the reader takes them in many pieces, strings and rows alike.
    constexpr int kRows = 30000;
    const QByteArray ns = "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray xmlns = prefix.isEmpty() ? "xmlns" + ns : "xmlns:" + prefix.chopped(1) + ns;
    const QByteArray p = prefix;
    QByteArray strings = "<" + p + "sst " + xmlns + ">";
    QByteArray rows = "<" + p + "worksheet " + xmlns + "><" + p + "sheetData>";
    for (int i = 1; i <= kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        strings += "<" + p + "si><" + p + "r><" + p + "t>文本</" + p + "t></" + p + "r><" + p + "r><" + p + "t>" + n + "</" + p
                   + "t></" + p + "r></" + p + "si>";
        rows += "<" + p + "row r=\"" + n + "\"><" + p + "c r=\"A" + n + "\" t=\"s\"><" + p + "v>" + QByteArray::number(i - 1)
                + "</" + p + "v></" + p + "c><" + p + "c r=\"B" + n + "\"><" + p + "v>" + n + "</" + p + "v></" + p + "c><" + p
                + "c r=\"C" + n + "\" t=\"inlineStr\"><" + p + "is><" + p + "t>行" + n + "</" + p + "t></" + p + "is></" + p
                + "c></" + p + "row>";
    }
    strings += "</" + p + "sst>";
    rows += "</" + p + "sheetData><" + p + "rowBreaks count=\"0\"/></" + p + "worksheet>";
    if (cutShort)
        rows.chop(rows.size() - rows.lastIndexOf("<" + p + "row "));
    auto encoded = [utf16](const QByteArray &xml) {
        if (!utf16)
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
        const QString text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + QString::fromUtf8(xml);
        return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("大.xlsx");
    WritePackage(path, {{"xl/workbook.xml", WorkbookXml("<sheet name=\"甲\" sheetId=\"1\" r:id=\"rId1\"/>", false)},
                        {"xl/_rels/workbook.xml.rels", kRels},
                        {"xl/styles.xml", kStyles},
                        {"xl/strings.xml", encoded(strings)},
                        {"xl/worksheets/sheet1.xml", encoded(rows)}});
    const TWorkbookResult r = Workbook::Read(path);
    QCOMPARE(r.ok, !cutShort);
    if (cutShort)
        return;
    const TSheet &s = r.sheet;
    QCOMPARE(s.columns, (QStringList{"文本1", "1", "行1"}));
    QCOMPARE(s.rowCount(), kRows - 1);
    for (int row = 0; row < s.rowCount(); ++row) {
        const QString n = QString::number(row + 2);
        QCOMPARE(s.sheetRow(row), row + 2);
        QCOMPARE(CellTexts(s, row), "文本" + n + "|" + n + "|行" + n);
    }
}

void TestWorkbook::damagedFilesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: a fixture cut short
    QTest::newRow("text named xlsx") << "假.xlsx" << QByteArray("这不是工作簿");
    QTest::newRow("text named xls") << "假.xls" << QByteArray("这不是工作簿, 也不是旧的工作簿");
    QTest::newRow("xlsx cut short") << "断.xlsx" << QByteArray();
    QTest::newRow("csv in no known encoding") << "乱.csv" << QByteArray("\x81\x30\xff\xfe\x00\x01", 6);
    QTest::newRow("word document") << "文件.doc" << QByteArray("anything");
}

void TestWorkbook::damagedFilesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (content.isEmpty()) {
        QFile fixture(Fixture("archives.xlsx"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        content = fixture.readAll().left(3000);
    }
    f.write(content);
    f.close();
    const TWorkbookResult r = Workbook::Read(path);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, "Excel文件:" + path + "\r\n" + "该文件打开过程发生错误,数据不能导入");
    QCOMPARE(r.sheet.rowCount(), 0);
}

void TestWorkbook::hostileSheets()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("坏.xlsx");
    auto read = [&](const QByteArray &rows) {
        WritePackage(path, {{"xl/workbook.xml", WorkbookXml("<sheet name=\"甲\" sheetId=\"1\" r:id=\"rId1\"/>", false)},
                            {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
        return Workbook::Read(path);
    };
    // A sheet without rows is read whole: damage in it is seen.
    QVERIFY(read("").ok);
    QVERIFY(!read("&undeclared;").ok);

    // One wide row, then many of one cell: each row takes the room it needs, not the widest
    // row's (16384 cells of 40 bytes; a million such rows would ask for 655 GB).
    const qint64 before = PeakAddressSpaceKb();
    const TWorkbookResult narrow = read("<row><c r=\"XFD1\"><v>1</v></c></row>"
                                        + QByteArray("<row><c><v>1</v></c></row>").repeated(1500));
    const qint64 grown = PeakAddressSpaceKb() - before;
    QVERIFY(narrow.ok);
    QCOMPARE(narrow.sheet.rowCount(), 1500);
    QVERIFY2(grown < 200 * 1024, qPrintable(QString::number(grown) + " KB"));
}

void TestWorkbook::serialDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("date"); // empty: no date
    QTest::newRow("first day") << 1.0 << false << "1900-01-01";
    QTest::newRow("before the day that never was") << 59.0 << false << "1900-02-28";
    QTest::newRow("after it") << 61.0 << false << "1900-03-01";
    QTest::newRow("time of day ignored") << 45047.75 << false << "2023-05-01";
    QTest::newRow("1904 base") << 43585.0 << true << "2023-05-01";
    QTest::newRow("1904 day zero") << 0.0 << true << "1904-01-01";
    QTest::newRow("zero") << 0.0 << false << "";
    QTest::newRow("negative") << -3.0 << false << "";
    QTest::newRow("past 9999") << 3e6 << false << "";
}

void TestWorkbook::serialDates()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QString, date);
    const QDate d = Workbook::SerialDate(serial, date1904);
    QCOMPARE(d.isValid() ? d.toString(Qt::ISODate) : QString(), date);
}

void TestWorkbook::exportReadsBack()
{
    TestEnv env(false);
    QTemporaryDir dir;
    ListRows rows;
    rows.fields = {"ARCHIVE_ID", "ARCHIVE_NAME", "NUMBER_FIELD1"};
    rows.kinds = {{"NUMBER_FIELD1", TExcelKind::Number}};
    // Enough rows for the reader to cut the sheet into pieces.
    for (int i = 0; i < 6000; ++i)
        rows.rows << QStringList{QString("WS-%1").arg(i, 5, 10, QChar('0')), "名称 " + QString::number(i),
                                 QString::number(i * 0.5)};
    TKXExcel excel;
    excel.DataSet = &rows;
    excel.ReportName = "档案资料";
    excel.SerialNumber = true;
    const QString file = dir.filePath("导出.xlsx");
    // Titles: one with a label (two rows), one without; the headings go below both.
    QVERIFY(excel.WriteFile(file,
                            {{"ARCHIVE_ID", {}, "档案编号"}, {"", {}, "略过"}, {"ARCHIVE_NAME", {}, "档案名称"},
                             {"NUMBER_FIELD1", {}, "页数"}},
                            {{"WS-00001", {}, "档案编号:"}, {"采购", {}, ""}}, {{"合计", {}, ""}, {"6000", {}, "份数"}}));

    const TWorkbookResult r = Workbook::Read(file);
    QVERIFY2(r.ok, qPrintable(r.message));
    const TSheet &s = r.sheet;
    // The first row is read as headings: the title row.
    QCOMPARE(s.columns, (QStringList{"档案编号:", "采购", "F3", "F4", "F5"}));
    QCOMPARE(CellTexts(s, 0), QString("WS-00001"));
    QCOMPARE(CellTexts(s, 1), QString("序号|档案编号||档案名称|页数"));
    QCOMPARE(CellTexts(s, 2), QString("1|WS-00000||名称 0|0"));
    QCOMPARE(CellTexts(s, 6001), QString("6000|WS-05999||名称 5999|2999.5"));
    QCOMPARE(s.cell(6001, 4).kind, TCellKind::Number);
    // Footers start in the second column, a label above its text.
    QCOMPARE(CellTexts(s, 6002), QString("|合计|份数"));
    QCOMPARE(CellTexts(s, 6003), QString("||6000"));
    QCOMPARE(s.rowCount(), 6004);
}

void TestWorkbook::exportTextRuleAndRefusals()
{
    TestEnv env(false);
    QTemporaryDir dir;
    ListRows rows;
    rows.fields = {"V"};
    // A text field: 12 digits and 9 characters without "." in cells formatted as text, the others
    // in plain cells; all stay text, leading zeros kept.
    rows.rows = {{"123456789012"}, {"123456789"}, {"12345.678"}, {"42"}, {"00123"}};
    TKXExcel excel;
    excel.DataSet = &rows;
    excel.ReportName = "数值";
    const QString file = dir.filePath("数值.xlsx");
    QVERIFY(excel.WriteFile(file, {{"V", {}, "值"}}, {}, {}));
    const TWorkbookResult r = Workbook::Read(file);
    QVERIFY(r.ok);
    QList<TCellKind> kinds;
    QStringList texts;
    for (int i = 0; i < 5; ++i) {
        kinds << r.sheet.cell(i, 0).kind;
        texts << r.sheet.text(i, 0);
    }
    QCOMPARE(texts, (QStringList{"123456789012", "123456789", "12345.678", "42", "00123"}));
    QCOMPARE(kinds, (QList<TCellKind>{TCellKind::Text, TCellKind::Text, TCellKind::Text, TCellKind::Text,
                                      TCellKind::Text}));
    // The text cells carry the text format "@".
    Workbook::TXlsxParts parts;
    QString why;
    QVERIFY(Workbook::ReadXlsxParts(file, parts, &why));
    const QRegularExpression textStyle("<c r=\"A2\" s=\"(\\d+)\"");
    const auto m = textStyle.match(QString::fromUtf8(parts.sheet));
    QVERIFY(m.hasMatch());
    QVERIFY(!QString::fromUtf8(parts.sheet).contains(QRegularExpression("<c r=\"A4\" s=")));
    const QStringList xfs = QString::fromUtf8(parts.styles).section("<cellXfs", 1).split("<xf ");
    QVERIFY(xfs.value(m.captured(1).toInt() + 1).contains("numFmtId=\"49\""));

    // The checks, in their order.
    env.ui.clear();
    TKXExcel none;
    QVERIFY(!none.Export({{"V", {}, "值"}}, {}, {}));
    none.DataSet = &rows;
    rows.open = false;
    QVERIFY(!none.Export({{"V", {}, "值"}}, {}, {}));
    rows.open = true;
    none.ReportName = "  ";
    QVERIFY(!none.Export({{"V", {}, "值"}}, {}, {}));
    ListRows empty;
    none.DataSet = &empty;
    none.ReportName = "空";
    QVERIFY(!none.Export({{"V", {}, "值"}}, {}, {}));
    QCOMPARE(env.ui.texts(), (QStringList{"没有数据源", "没有数据源", "没有报表名称", "没有数据"}));
    QVERIFY(env.ui.opened.isEmpty());
}

void TestWorkbook::exportCellsByFieldKind()
{
    TestEnv env(false);
    QTemporaryDir dir;
    ListRows rows;
    rows.fields = {"D", "N", "T"};
    rows.kinds = {{"D", TExcelKind::Date}, {"N", TExcelKind::Number}};
    rows.rows = {{"2023-05-01", "12345678901.5", "  二级类别  "}, {"2024-02-29", "42", "42"}, {"明年", "十页", "甲"}};
    TKXExcel excel;
    excel.DataSet = &rows;
    excel.ReportName = "类别";
    const QString file = dir.filePath("类别.xlsx");
    QVERIFY(excel.WriteFile(file, {{"D", {}, "日期"}, {"N", {}, "页数"}, {"T", {}, "类别"}}, {}, {}));
    const TWorkbookResult r = Workbook::Read(file);
    QVERIFY(r.ok);
    const TSheet &s = r.sheet;
    // Dates in date cells, numbers in number cells, text as text with its indent; a value that
    // is not of its field's kind stays text.
    QCOMPARE(CellTexts(s, 0), QString("2023-05-01|12345678901.5|  二级类别"));
    QCOMPARE(CellTexts(s, 1), QString("2024-02-29|42|42"));
    QCOMPARE(CellTexts(s, 2), QString("明年|十页|甲"));
    QList<TCellKind> kinds;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            kinds << s.cell(row, column).kind;
    }
    QCOMPARE(kinds, (QList<TCellKind>{TCellKind::Date, TCellKind::Number, TCellKind::Text, TCellKind::Date,
                                      TCellKind::Number, TCellKind::Text, TCellKind::Text, TCellKind::Text,
                                      TCellKind::Text}));
    QCOMPARE(s.cell(0, 1).number, 12345678901.5);
}

void TestWorkbook::sheetNames_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("plain") << "档案资料" << "档案资料";
    QTest::newRow("forbidden characters") << "2023/05 [文书]:*?\\" << "2023_05 _文书_____";
    QTest::newRow("apostrophes at the ends") << "'引用'" << "_引用_";
    QTest::newRow("cut to 31") << QString(40, QChar(u'档')) << QString(31, QChar(u'档'));
    QTest::newRow("blanks around") << "  目录  " << "目录";
}

void TestWorkbook::sheetNames()
{
    QFETCH(QString, report);
    QFETCH(QString, sheet);
    QCOMPARE(TKXExcel::SheetName(report), sheet);
}

void TestWorkbook::exportOpensOrAsksWhereToKeep()
{
    TestEnv env(false);
    ListRows rows;
    rows.fields = {"V"};
    rows.rows = {{"甲"}, {"乙"}};
    TKXExcel excel;
    excel.DataSet = &rows;
    excel.ReportName = "名单/2023";

    // The desktop opens the workbook from a folder only this user can read.
    QVERIFY(excel.Export({{"V", {}, "名字"}}, {}, {}));
    QCOMPARE(env.ui.opened.size(), 1);
    const QString opened = env.ui.opened.first();
    QCOMPARE(QFileInfo(opened).fileName(), QString("名单_2023.xlsx"));
    QCOMPARE(QFile::permissions(QFileInfo(opened).path()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(Workbook::Read(opened).sheet.cell(1, 0).text, QString("乙"));
    QDir(QFileInfo(opened).path()).removeRecursively();

    // Without a program for it the user is told so and chooses where to keep it; declining the
    // offer or the save dialog keeps nothing.
    NoDesktopUi ui;
    TUiSeam *previous = SetUi(&ui);
    QTemporaryDir dir;
    const QString kept = dir.filePath("名单.xlsx");
    ui.saveFiles << kept << QString();
    QVERIFY(excel.Export({{"V", {}, "名字"}}, {}, {}));
    QCOMPARE(Workbook::Read(kept).sheet.cell(0, 0).text, QString("甲"));
    const QString offer = "本机没有可以打开此类文件(.xlsx)的程序。\r\n是否将文件另存到您选择的位置 ?";
    QCOMPARE(ui.texts(), QStringList({offer, "文件已保存到：" + kept}));
    QCOMPARE(ui.messages.last().kind, TUiSeam::Kind::Done);
    ui.clear();
    QVERIFY(!excel.Export({{"V", {}, "名字"}}, {}, {}));
    ui.answers << false;
    QVERIFY(!excel.Export({{"V", {}, "名字"}}, {}, {}));
    QCOMPARE(ui.texts(), QStringList({offer, offer}));
    for (const QString &path : ui.opened)
        QVERIFY(!QFile::exists(path));

    // The disk fills up while the workbook is copied over a file the user chose: that file stays
    // as it was.
    WriteTestFile(kept, "旧的名单");
    ui.clear();
    ui.saveFiles << kept;
    ui.fullDisk = true;
    QVERIFY(!excel.Export({{"V", {}, "名字"}}, {}, {}));
    ui.restoreDisk();
    QCOMPARE(ui.texts(), QStringList({offer, "文件保存过程发生错误：" + kept}));
    QCOMPARE(ReadTestFile(kept), QByteArray("旧的名单"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"名单.xlsx"});
    SetUi(previous);
}

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
