// 1,000 box labels with the barcode of each number, from the shipped label template into a PDF
// file; the processor time beside the same sheet with the barcode cells printed as text (what the
// barcodes cost). The goal: under 2 s of processor time.
#include "data/EngineUnit.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "printing/DefaultLayoutsLogic.h"
#include "printing/PrintRequestLogic.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "support/ArchiveListBench.h"
#include "support/BenchSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // The offscreen platform is set only when the caller has not chosen a platform, so the run
    // needs no display. It must come before QGuiApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    MapSongFont();
    const QStringList args = app.arguments();
    // The first argument sets the label count, so "bench_labels 500" gives 500. A non-numeric
    // argument turns into 0, which the labels < 1 test below rejects.
    const int labels = args.size() > 1 ? args.at(1).toInt() : 1000;
    QTemporaryDir dir;
    // The || order means FillArchives runs only after the world has opened and the count has been
    // found positive.
    if (!OpenBenchWorld(dir) || labels < 1 || !FillArchives(labels))
        return 1;
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions(QStringLiteral("001"), false), false);
    query.SetSql(ArchiveRegister::ListSql(ArchiveRegister::CategoryCondition(QStringLiteral("001")))
                 + ArchiveRegister::kDefaultSort);
    if (!query.OpenQuery())
        return 1;
    // rows wraps the open query, and request is built on &rows. Both must stay alive until both
    // sheet calls have finished.
    TQueryDataSet rows(&query);
    const TPrintRequest request = PrintRequests::ArchiveList(QStringLiteral("001"), &rows);

    // The sheet of labels, with its barcodes or with them as text.
    const auto sheet = [&](bool barcodes, const QString &file, int *pages) {
        // The template is loaded afresh on each call. This way stripping the barcodes for the text
        // sheet cannot touch the barcode sheet, whichever runs first.
        TReportTemplate layout = DefaultLayouts::Layout(QStringLiteral("200700000012"));
        for (TReportLine &line : layout.Lines) {
            for (TReportCell &cell : line.Cells)
                cell.Barcode = barcodes ? cell.Barcode : int(bcNone);
        }
        // Placeholders are converted before BestTimed, so the timing covers only measuring,
        // building and writing the PDF.
        ReportRunTime::ConvertPlaceholders(layout, request.SingleFields);
        return BestTimed(3, [&] {
            TQtTextMeasurer measure;
            ReportRunTime::TReportBuilder builder(measure);
            builder.Script = request.DataSetLines;
            builder.DataSets = request.DataSets;
            // A failed build or a failed PDF write leaves the page count at 0, which main treats
            // as a failure.
            const ReportRunTime::TBuildResult built = builder.Build(layout);
            *pages = built.Ok && ReportDraw::WritePdf(QDir(dir.path()).filePath(file), built.Pages) ? int(built.Pages.size()) : 0;
        });
    };
    int pages = 0, textPages = 0;
    const TTiming ours = sheet(true, QStringLiteral("labels.pdf"), &pages);
    const TTiming text = sheet(false, QStringLiteral("text.pdf"), &textPages);
    // The two sheets must both produce pages, and the same number of them. Otherwise the ratio
    // would not compare like with like, and the run exits with 1.
    if (pages == 0 || textPages != pages)
        return 1;
    std::printf("%d labels on %d pages\n", labels, pages);
    std::printf("with barcodes: %.0f ms, processor %.0f ms (goal: under 2000 ms)\n", ours.wall, ours.cpu);
    std::printf("as text:       %.0f ms, processor %.0f ms\n", text.wall, text.cpu);
    // This ratio is processor time only; 1500 ms with barcodes against 500 ms as text prints
    // x3.00.
    std::printf("ratio (barcodes / text, processor): x%.2f\n", ours.cpu / text.cpu);
    return 0;
}
