// Writes the five report template sources shipped in resources/templates from their layouts.
// Run after changing printing/DefaultLayoutsLogic: make_report_templates resources/templates
#include "data/KXFun.h"
#include "data/ReportTemplateRowsUnit.h"
#include "printing/DefaultLayoutsLogic.h"
#include "printing/ReportStreamLogic.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Writes each default template kind's source file into the folder named by the only argument, from
// its layout serialized by ReportStream. The first file that cannot be saved ends the run with 1,
// leaving earlier files written; a wrong argument count gives 2.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_report_templates <folder>\n");
        return 2;
    }
    const QDir folder(args.at(1));
    for (const TDefaultTemplate &kind : DefaultTemplateKinds()) {
        const QString path = folder.filePath(kind.sourceFile);
        if (!SaveFileWhole(path, ReportStream::Write(DefaultLayouts::Layout(kind.sourceFile)))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
