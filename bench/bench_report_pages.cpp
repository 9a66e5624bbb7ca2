// A 10,000-row archive list filled into the shipped archive-list template and written as a PDF,
// beside the same pages drawn by hand with QPainter: the same rows read through the same query
// (opened afresh for each), the same texts, ruling and page breaks, into the same PDF writer.
// The two take turns; each keeps its best round. Prints pages per second and processor time.
#include "data/EngineUnit.h"
#include "data/KXQueryUnit.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "printing/DefaultLayoutsLogic.h"
#include "printing/PrintRequestLogic.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeLogic.h"
#include "printing/ReportStreamLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "support/ArchiveListBench.h"
#include "support/BenchSupport.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Rounds of the alternating loop; each contender keeps the fastest of these three.
constexpr int kRounds = 3;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text asked for in 宋体 is measured and drawn with AR PL UMing CN instead, alike for the
    // template and the hand-drawn pages.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    const QStringList args = app.arguments();
    const int archives = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir temp;
    // A second argument keeps the PDFs in that folder; otherwise they go to a temporary folder
    // that is removed when main returns.
    const QString out = args.size() > 2 ? args.at(2) : temp.path();
    QTemporaryDir dir;
    // KX_SETTINGS_DIR is pointed into the throwaway folder before anything connects.
    qputenv("KX_SETTINGS_DIR", QDir(dir.path()).filePath("settings").toUtf8());
    DataPath = dir.path();
    QString error;
    // Connect, Schema::Create, the size check and FillArchives run in that order and stop at the
    // first failure; only the first two fill error.
    if (!Engine::Connect(dir.path(), &error) || !Schema::Create(Engine::Database(), &error) || archives < 1 || !FillArchives(archives)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    // Stores category 001's field definitions before openList loads them.
    FieldDefinitions::EnsureStored("001", false);
    // Each contender opens the list afresh, so that neither finds the other's rows read already.
    auto openList = [](TKXQuery &query) {
        query.SetDatabaseName(kDatabaseName);
        ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions("001", false), false);
        query.SetSql(ArchiveRegister::ListSql(ArchiveRegister::WhereCondition({}, ArchiveRegister::CategoryCondition("001")))
                     + ArchiveRegister::kDefaultSort);
        return query.OpenQuery();
    };

    int pages = 0;
    int refPages = 0;
    TTiming fill, pdf;
    auto ours = [&] {
        TKXQuery query;
        if (!openList(query))
            return;
        TQueryDataSet rows(&query);
        const TPrintRequest request = PrintRequests::ArchiveList("001", &rows);
        // Both contenders take the layout of this key; its placeholders are converted with the
        // request's single fields before building, outside the timed part.
        TReportTemplate layout = DefaultLayouts::Layout("200700000007");
        ReportRunTime::ConvertPlaceholders(layout, request.SingleFields);
        ReportRunTime::TBuildResult built;
        // Filling and PDF writing are timed apart so that each can be printed; the measurer and
        // builder are made inside the timing.
        const TTiming filled = BestTimed(1, [&] {
            TQtTextMeasurer measure;
            ReportRunTime::TReportBuilder builder(measure);
            builder.Script = request.DataSetLines;
            builder.DataSets = request.DataSets;
            // The same unit name that the hand-drawn page prints as its first title.
            builder.SetVariable("单位名称", "市档案馆");
            built = builder.Build(layout);
        });
        bool written = false;
        const TTiming drawn = BestTimed(1, [&] { written = ReportDraw::WritePdf(QDir(out).filePath("ours.pdf"), built.Pages); });
        if (!built.Ok || !written) {
            std::fprintf(stderr, "report failed\n");
            return;
        }
        pages = int(built.Pages.size());
        // Keeps the round whose fill plus PDF time is least, so fill and pdf always come from one
        // round; a fill.wall of zero means no round is kept yet.
        if (pages > 0 && (fill.wall == 0 || filled.wall + drawn.wall < fill.wall + pdf.wall)) {
            fill = filled;
            pdf = drawn;
        }
    };
    // Runs after ours in each round and needs its page count, because rows per page is the ceiling
    // of archives over pages: 10000 archives on 334 pages gives 30.
    auto byHand = [&] {
        TKXQuery query;
        if (!openList(query) || pages == 0)
            return;
        refPages = DrawArchiveListByHand(QDir(out).filePath("reference.pdf"), query, DefaultLayouts::Layout("200700000007"),
                              (archives + pages - 1) / pages);
    };
    // A huge wall time, so the first round's timing always replaces it.
    TTiming reference{1e18, 0};
    for (int round = 0; round < kRounds; ++round) {
        ours();
        const TTiming t = BestTimed(1, byHand);
        if (t.wall < reference.wall)
            reference = t;
    }
    // A page count that differs from the template's means the two did different work, so no
    // figures are printed.
    if (pages == 0 || refPages != pages)
        return 1;
    const double oursWall = fill.wall + pdf.wall;
    std::printf("%d archives, %d pages (%d rows a page); best of %d rounds in turn\n", archives, pages,
                (archives + pages - 1) / pages, kRounds);
    std::printf("template: fill %.0f ms + PDF %.0f ms = %.0f ms, %.1f pages/s (processor %.0f + %.0f ms)\n", fill.wall,
                pdf.wall, oursWall, pages * 1000.0 / oursWall, fill.cpu, pdf.cpu);
    std::printf("by hand with QPainter: %.0f ms, %.1f pages/s (processor %.0f ms)\n", reference.wall,
                refPages * 1000.0 / reference.wall, reference.cpu);
    // Above 1, the template path is the slower one; the line names 1.2 as the limit.
    std::printf("ratio (template time / by hand): x%.2f   processor time x%.2f   (target at most 1.2)\n",
                oursWall / reference.wall, (fill.cpu + pdf.cpu) / reference.cpu);
    return 0;
}
