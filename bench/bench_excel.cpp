// Workbooks: 50,000 rows × 12 columns (text, dates, numbers) imported from an .xlsx into the
// filing intake (the sheet read, every value converted by its field, the rows written), and the
// same rows exported from the intake list as an .xlsx. Beside them, the reference: a plain read of
// the same sheet — its parts unzipped and their XML parsed, the sheet in as many pieces as the
// reader has threads, side by side, without building cells or touching the database.
#include "data/KXQueryUnit.h"
#include "excel/ExcelImportLogic.h"
#include "excel/KXExcelUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "records/IntoArchiveLogic.h"
#include "support/BenchSupport.h"
#include "support/ExcelBenchSupport.h"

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

namespace {

constexpr int kRows = 50000;
constexpr int kRuns = 3;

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
    if (!WriteImportWorkbook(sheetFile, kRows))
        return 1;

    int plainRows = 0;
    const TTiming reference = Best([&] { plainRows = PlainRead(sheetFile); });
    std::printf("%d rows x %d columns, %.1f MB workbook, %d threads; best of %d runs\n\n", kRows, int(kImportPairs.size()),
                QFile(sheetFile).size() / 1e6, std::clamp(QThread::idealThreadCount(), 1, 4), kRuns);
    if (plainRows != kRows + 1) {
        std::fprintf(stderr, "reference read %d rows\n", plainRows);
        return 1;
    }

    // The import: read, convert, write (the category's earlier rows make way each time).
    const TImportTarget target = ImportIntakeTarget();
    int imported = 0;
    const TTiming import = Best([&] {
        const TWorkbookResult read = Workbook::Read(sheetFile);
        imported = TExcelImport(read.sheet, kImportPairs, target).Run().imported;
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
    for (const TImportPair &pair : kImportPairs)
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
