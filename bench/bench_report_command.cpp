// "kxarchive report --pdf" of 10,000 archives, run as a script runs it, beside the preview's PDF
// of the same template over the same rows (the selection window's path: the template loaded into
// the runtime, the pages built, the PDF written in the program's own process), and beside the
// same pages drawn straight with QPainter. Prints the times, pages per second and the ratios.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/ReportTemplateRowsUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "printing/PrintRequestLogic.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeUnit.h"
#include "printing/ReportStreamLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "support/ArchiveListBench.h"
#include "support/BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <sys/resource.h>

namespace {

double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    MapSongFont();
    const QStringList args = app.arguments();
    const int archives = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir) || archives < 1 || !FillArchives(archives))
        return 1;
    // The program finds this data folder as its own.
    Engine::SetAliasPath(DataPath);
    CompanyName = QStringLiteral("市档案馆");
    ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','市档案馆')");
    if (!InstallTemplateSources(DataPath) || !CreateReportTemplates(QStringLiteral("001")))
        return 1;
    const QDir out(dir.path());

    // Ours: the command, a process of its own from start to end.
    QElapsedTimer timer;
    const double cpuBefore = ChildrenCpuMs();
    timer.start();
    QProcess command;
    command.start(QStringLiteral(KX_PROGRAM), {QStringLiteral("report"), QStringLiteral("--list"), QStringLiteral("archives"),
                                               QStringLiteral("--category"), QStringLiteral("001"), QStringLiteral("--pdf"),
                                               out.filePath(QStringLiteral("command.pdf"))});
    command.waitForFinished(-1);
    const double commandMs = timer.nsecsElapsed() / 1e6;
    const double commandCpu = ChildrenCpuMs() - cpuBefore;
    if (command.exitCode() != 0) {
        std::fprintf(stderr, "report failed: %s\n", command.readAllStandardError().constData());
        return 1;
    }

    // The preview's PDF: the same template over the register's rows, in this process.
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions(QStringLiteral("001"), false), false);
    query.SetSql(ArchiveRegister::ListSql(ArchiveRegister::CategoryCondition(QStringLiteral("001")))
                 + ArchiveRegister::kDefaultSort);
    QFile source(QDir(DataPath).filePath(QStringLiteral("001")));
    if (!query.OpenQuery() || !source.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray content = source.readAll();
    TQueryDataSet rows(&query);
    const TPrintRequest request = PrintRequests::ArchiveList(QStringLiteral("001"), &rows);
    int pages = 0;
    const TTiming preview = BestTimed(1, [&] {
        TReportRunTime runtime;
        if (runtime.Load(request, request.SingleFields, content) && runtime.Build(NoProgress())
            && ReportDraw::WritePdf(out.filePath(QStringLiteral("preview.pdf")), runtime.Pages()))
            pages = int(runtime.Pages().size());
    });
    if (pages == 0)
        return 1;

    // Plain QPainter: the same pages drawn by hand.
    int handPages = 0;
    const TTiming hand = BestTimed(1, [&] {
        handPages = DrawArchiveListByHand(out.filePath(QStringLiteral("hand.pdf")), query,
                                          ReportStream::Read(content).Template, (archives + pages - 1) / pages);
    });

    std::printf("%d archives, %d pages\n", archives, pages);
    std::printf("report --pdf (a process):  %.0f ms (processor %.0f ms), %.1f pages/s\n", commandMs, commandCpu,
                pages * 1000.0 / commandMs);
    std::printf("the preview's PDF:         %.0f ms (processor %.0f ms), %.1f pages/s\n", preview.wall, preview.cpu,
                pages * 1000.0 / preview.wall);
    std::printf("by hand with QPainter:     %.0f ms (processor %.0f ms), %.1f pages/s (%d pages)\n", hand.wall, hand.cpu,
                handPages * 1000.0 / hand.wall, handPages);
    std::printf("ratio report --pdf / preview: x%.2f\n", commandMs / preview.wall);
    std::printf("ratio report --pdf / by hand: x%.2f\n", commandMs / hand.wall);
    return 0;
}
