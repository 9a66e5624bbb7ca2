// The text of PDFs: 1,000 PDFs written by Qt (one to four pages of generated Chinese archive
// text each), read through the program's reader program (one process reading one file after
// another, every frame checked, as the indexer reads them) beside pdftotext on the same files
// (one process a file, as it is used). The extraction in this process is shown for what the
// reader program adds. Size: bench_doctext_pdf [files].
#include "doctext/TextReaderLogic.h"
#include "doctext/textreader/TextExtractUnit.h"
#include "support/ArchiveText.h"
#include "support/BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace ArchiveText;

namespace {

QStringList MakePdfs(const QString &folder, int files, int *pages)
{
    TTextMaker make(20240612);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPointSize(11);
    QStringList paths;
    *pages = 0;
    for (int f = 0; f < files; ++f) {
        const QString path = QDir(folder).filePath(QStringLiteral("doc%1.pdf").arg(f));
        QPdfWriter writer(path);
        QPainter p(&writer);
        p.setFont(font);
        const int count = 1 + make.number(4);
        for (int page = 0; page < count; ++page) {
            if (page > 0)
                writer.newPage();
            for (int line = 0; line < 30; ++line)
                p.drawText(400, 400 + line * 420, make.paragraph(36).left(38));
        }
        *pages += count;
        paths << path;
    }
    return paths;
}

struct TRun {
    double seconds = 0;
    qint64 characters = 0;
};

// Letters and digits only: the tools lay out blanks and line ends each their own way.
qint64 Letters(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text)
        n += c.isLetterOrNumber() ? 1 : 0;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int files = SizeArgument(argc, argv, 1, 1000);
    QTemporaryDir dir;
    int pages = 0;
    const QStringList paths = MakePdfs(dir.path(), files, &pages);
    UseTextReader(QStringLiteral(KX_TEXT_READER));

    TRun ours, inProcess, reference;
    QElapsedTimer timer;
    timer.start();
    {
        DocText::TTextReader reader;
        for (const QString &path : paths) {
            reader.Read({path, QFileInfo(path).fileName(), 60000, DocText::kMaxPageNumber}, [&](int, bool, const QString &text) {
                ours.characters += Letters(text);
                return true;
            });
        }
    }
    ours.seconds = timer.nsecsElapsed() / 1e9;

    struct TCount : TextExtract::TSink {
        qint64 *characters;
        void Kind(DocText::TKind) override {}
        bool Page(int, bool, const QString &text) override
        {
            *characters += Letters(text);
            return true;
        }
        void Note(int, DocText::TNote) override {}
    } count;
    count.characters = &inProcess.characters;
    timer.restart();
    for (const QString &path : paths)
        TextExtract::ExtractFile(path, QFileInfo(path).fileName(), {}, count);
    inProcess.seconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    for (const QString &path : paths) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                              QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "pdftotext failed on %s\n", qPrintable(path));
            return 1;
        }
        reference.characters += Letters(QString::fromUtf8(p.readAllStandardOutput()));
    }
    reference.seconds = timer.nsecsElapsed() / 1e9;

    std::printf("%d PDFs, %d pages\n", files, pages);
    std::printf("ours, through the reader program: %6.2f s, %9lld letters\n", ours.seconds, ours.characters);
    std::printf("ours, in this process:            %6.2f s, %9lld letters\n", inProcess.seconds, inProcess.characters);
    std::printf("pdftotext, a process a file:      %6.2f s, %9lld letters\n", reference.seconds, reference.characters);
    std::printf("ours beside pdftotext: x%.2f as fast (target at least x0.90)\n", reference.seconds / ours.seconds);
    return 0;
}
