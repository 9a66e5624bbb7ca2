// A 10,000-row archive list filled into the shipped archive-list template and written as a PDF,
// beside the same pages drawn by hand with QPainter: the same rows read through the same query,
// the same texts, ruling and page breaks, into the same PDF writer. Prints pages per second.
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

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    const QStringList args = app.arguments();
    const int archives = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir temp;
    const QString out = args.size() > 2 ? args.at(2) : temp.path();
    QTemporaryDir dir;
    qputenv("KX_SETTINGS_DIR", QDir(dir.path()).filePath("settings").toUtf8());
    DataPath = dir.path();
    QString error;
    if (!Engine::Connect(dir.path(), &error) || !Schema::Create(Engine::Database(), &error) || archives < 1 || !FillArchives(archives)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    FieldDefinitions::EnsureStored("001", false);
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions("001", false), false);
    query.SetSql(ArchiveRegister::ListSql(ArchiveRegister::WhereCondition({}, ArchiveRegister::CategoryCondition("001")))
                 + ArchiveRegister::kDefaultSort);
    if (!query.OpenQuery())
        return 1;

    TQueryDataSet rows(&query);
    const TPrintRequest request = PrintRequests::ArchiveList("001", &rows);
    TReportTemplate layout = DefaultLayouts::Layout("200700000007");
    ReportRunTime::ConvertPlaceholders(layout, request.SingleFields);

    QElapsedTimer timer;
    timer.start();
    TQtTextMeasurer measure;
    ReportRunTime::TReportBuilder builder(measure);
    builder.Script = request.DataSetLines;
    builder.DataSets = request.DataSets;
    builder.SetVariable("单位名称", "市档案馆");
    const ReportRunTime::TBuildResult built = builder.Build(layout);
    const double buildMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const bool written = ReportDraw::WritePdf(QDir(out).filePath("ours.pdf"), built.Pages);
    const double pdfMs = timer.nsecsElapsed() / 1e6;
    if (!built.Ok || !written) {
        std::fprintf(stderr, "report failed\n");
        return 1;
    }
    const int pages = int(built.Pages.size());
    const int perPage = (archives + pages - 1) / pages;

    timer.restart();
    const int refPages = DrawArchiveListByHand(QDir(out).filePath("reference.pdf"), query, DefaultLayouts::Layout("200700000007"), perPage);
    const double refMs = timer.nsecsElapsed() / 1e6;

    const double ours = buildMs + pdfMs;
    std::printf("%d archives, %d pages (%d rows a page)\n", archives, pages, perPage);
    std::printf("template: fill %.0f ms + PDF %.0f ms = %.0f ms, %.1f pages/s\n", buildMs, pdfMs, ours, pages * 1000.0 / ours);
    std::printf("by hand with QPainter: %d pages in %.0f ms, %.1f pages/s\n", refPages, refMs, refPages * 1000.0 / refMs);
    std::printf("ratio (template time / by hand): x%.2f\n", ours / refMs);
    return 0;
}
