// Writes the five report template sources shipped in resources/templates from their layouts.
// Run after changing printing/DefaultLayoutsLogic: make_report_templates resources/templates
#include "data/ReportTemplateRowsUnit.h"
#include "printing/DefaultLayoutsLogic.h"
#include "printing/ReportStreamLogic.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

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
        QSaveFile file(folder.filePath(kind.sourceFile));
        const QByteArray bytes = ReportStream::Write(DefaultLayouts::Layout(kind.sourceFile));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
