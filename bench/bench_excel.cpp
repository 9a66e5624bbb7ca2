// Workbooks: 50,000 rows × 12 columns (text, dates, numbers) imported from an .xlsx into the
// filing intake (the sheet read, every value converted by its field, the rows written), and the
// same rows exported from the intake list as an .xlsx. Beside them, the reference: a plain read of
// the same sheet — its parts unzipped and their XML parsed, in the same pieces and threads as
// the reader, without building cells or touching the database.
#include "data/KXQueryUnit.h"
#include "excel/ExcelImportLogic.h"
#include "excel/KXExcelUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "records/IntoArchiveLogic.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <vector>
#include <xlsxwriter.h>

namespace {

constexpr int kRows = 50000;
constexpr int kRuns = 3;

// The columns of the sheet and the fields they go into.
const QList<TImportPair> kPairs{{"档案编号", "ARCHIVE_ID"},   {"档案名称", "ARCHIVE_NAME"},
                                {"档案日期", "DATE_FIELD1"}, {"归档日期", "DATE_FIELD2"},
                                {"页数", "NUMBER_FIELD1"},   {"份数", "NUMBER_FIELD2"},
                                {"保密等级", "TEXT_FIELD1"}, {"存放位置", "TEXT_FIELD2"},
                                {"责任者", "TEXT_FIELD3"},   {"文号", "TEXT_FIELD4"},
                                {"主题词", "TEXT_FIELD5"},   {"备注", "TEXT_NOTE"}};

// The sheet as a spreadsheet program writes it: shared strings, dates as serial numbers in a
// date format, numbers.
bool WriteSheet(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < kPairs.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kPairs.at(c).ExcelName.toUtf8().constData(), nullptr);
    for (int r = 1; r <= kRows; ++r) {
        auto text = [&](int c, const QString &value) {
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), value.toUtf8().constData(), nullptr);
        };
        text(0, QString("WS-%1").arg(r, 8, 10, QChar('0')));
        text(1, QString("第%1号关于某项工作的文件材料").arg(r));
        lxw_datetime day{2023, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(sheet, lxw_row_t(r), 2, &day, date);
        lxw_datetime filed{2024, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(sheet, lxw_row_t(r), 3, &filed, date);
        worksheet_write_number(sheet, lxw_row_t(r), 4, r % 300, nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 5, 1 + r % 5, nullptr);
        text(6, r % 3 == 0 ? "秘密" : "公开");
        text(7, QString("库房%1柜").arg(r % 50));
        text(8, QString("办公室%1").arg(r % 20));
        text(9, QString("文〔2023〕%1号").arg(r));
        text(10, QString("主题%1").arg(r % 100));
        text(11, "备注内容");
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// The reference: unzip, then parse the shared strings and the sheet's pieces side by side.
int PlainRead(const QString &path)
{
    Workbook::TXlsxParts parts;
    QString why;
    if (!Workbook::ReadXlsxParts(path, parts, &why))
        return -1;
    auto tokens = [](const QByteArray &xml, bool namespaces) {
        QXmlStreamReader reader(xml);
        reader.setNamespaceProcessing(namespaces);
        int rows = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"row")
                ++rows;
        }
        return rows;
    };
    auto strings = std::async(std::launch::async, tokens, parts.sharedStrings, true);
    std::vector<std::future<int>> pieces;
    const QList<QByteArray> cut = Workbook::RowPieces(parts.sheet, std::clamp(QThread::idealThreadCount(), 1, 4));
    for (const QByteArray &piece : cut)
        pieces.push_back(std::async(std::launch::async, tokens, piece, false));
    int rows = 0;
    for (auto &piece : pieces)
        rows += piece.get();
    strings.get();
    return rows;
}

TTiming Best(const std::function<void()> &work) { return BestTimed(kRuns, work); }

void Line(const char *what, const TTiming &ours, const TTiming &reference)
{
    std::printf("%-32s %8.1f ms %7.0f rows/s (cpu %7.1f ms)   reference %7.1f ms %7.0f rows/s (cpu %7.1f ms)   x%.2f\n",
                what, ours.wall, kRows / ours.wall * 1000, ours.cpu, reference.wall, kRows / reference.wall * 1000,
                reference.cpu, ours.wall / reference.wall);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir))
        return 1;
    const QString sheetFile = dir.filePath("import.xlsx");
    if (!WriteSheet(sheetFile))
        return 1;

    int plainRows = 0;
    const TTiming reference = Best([&] { plainRows = PlainRead(sheetFile); });
    std::printf("%d rows x %d columns, %.1f MB workbook, %d threads; best of %d runs\n\n", kRows, int(kPairs.size()),
                QFile(sheetFile).size() / 1e6, std::clamp(QThread::idealThreadCount(), 1, 4), kRuns);
    if (plainRows != kRows + 1) {
        std::fprintf(stderr, "reference read %d rows\n", plainRows);
        return 1;
    }

    // The import: read, convert, write (the category's earlier rows make way each time).
    TFieldDefinitions definitions = FieldDefinitions::Defaults("001", false);
    for (int i = 2; i <= 4; ++i) {
        TFieldDefinition d;
        d.FieldName = "TEXT_FIELD" + QString::number(i + 1);
        d.DisplayName = kPairs.at(6 + i).ExcelName;
        definitions << d;
    }
    int imported = 0;
    const TTiming import = Best([&] {
        const TWorkbookResult read = Workbook::Read(sheetFile);
        imported = TExcelImport(read.sheet, kPairs, TImportTarget::Intake("001", false, definitions)).Run().imported;
    });
    if (imported != kRows) {
        std::fprintf(stderr, "imported %d rows\n", imported);
        return 1;
    }
    Line("import .xlsx into the intake", import, reference);

    // The export: the intake list's rows, every column, to a workbook.
    TKXQuery list;
    list.SetSql("SELECT * FROM " + IntoArchive::kIntakeTable + " ORDER BY ARCHIVE_ID");
    list.OpenQuery();
    TQueryExcelRows rows(list);
    TKXExcel excel;
    excel.DataSet = &rows;
    excel.ReportName = "档案资料";
    excel.SerialNumber = true;
    TExcelFieldArray columns;
    for (const TImportPair &pair : kPairs)
        columns << TExcelFieldName{pair.FieldName, {}, pair.ExcelName};
    const QString exportFile = dir.filePath("export.xlsx");
    bool written = false;
    const TTiming exported = Best([&] { written = excel.WriteFile(exportFile, columns, {}, {}); });
    if (!written || Workbook::Read(exportFile).sheet.rowCount() != kRows) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    Line("export the intake list as .xlsx", exported, reference);
    return 0;
}
