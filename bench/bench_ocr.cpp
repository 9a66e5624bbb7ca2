// OCR of scanned pages: pages of Chinese text as a scanner at 300 dpi gives them (A4, 12-point
// "AR PL UMing CN", PNG stating its resolution), read through the program's reader program (as
// the indexer reads them) beside the tesseract command on the same pages, both with simplified
// Chinese and English and one thread (OMP_THREAD_LIMIT=1, as the indexer runs it): pages per
// minute, and the share of the characters each read. Size: bench_ocr [pages].
#include "doctext/TextReaderLogic.h"
#include "support/ArchiveText.h"
#include "support/BenchSupport.h"
#include "support/TextRecall.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

using namespace ArchiveText;

namespace {

constexpr int kDpi = 300;

struct TPage {
    QString path;
    QString text;
};

QList<TPage> MakePages(const QString &folder, int count)
{
    TTextMaker make(20240613);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(12 * kDpi / 72);
    QList<TPage> pages;
    for (int i = 0; i < count; ++i) {
        QImage image(2480, 3508, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        image.setDotsPerMeterX(qRound(kDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kDpi / 0.0254));
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        TPage page;
        for (int line = 0; line < 25; ++line) {
            const QString text = make.paragraph(32).left(32);
            p.drawText(250, 300 + line * 110, text);
            page.text += text;
        }
        p.end();
        page.path = QDir(folder).filePath(QStringLiteral("page%1.png").arg(i));
        image.save(page.path);
        pages << page;
    }
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = SizeArgument(argc, argv, 1, 12);
    QTemporaryDir dir;
    const QList<TPage> pages = MakePages(dir.path(), count);
    UseTextReader(QStringLiteral(KX_TEXT_READER));

    double oursRecall = 0, theirsRecall = 0;
    QElapsedTimer timer;
    timer.start();
    {
        DocText::TTextReader reader;
        for (const TPage &page : pages) {
            QString read;
            reader.Read({page.path, QFileInfo(page.path).fileName(), 600000, 1}, [&](int, bool, const QString &text) {
                read = text;
                return true;
            });
            oursRecall += Recall(page.text, read);
        }
    }
    const double ours = timer.nsecsElapsed() / 1e9;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    timer.restart();
    for (const TPage &page : pages) {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(QStringLiteral("tesseract"), {page.path, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("chi_sim+eng")});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "tesseract failed on %s\n", qPrintable(page.path));
            return 1;
        }
        theirsRecall += Recall(page.text, QString::fromUtf8(p.readAllStandardOutput()));
    }
    const double theirs = timer.nsecsElapsed() / 1e9;

    std::printf("%d pages, A4 at %d dpi, 25 lines of 32 characters\n", count, kDpi);
    std::printf("ours, through the reader program: %6.1f pages/min, %.1f%% of the characters read\n",
                count * 60.0 / ours, 100.0 * oursRecall / count);
    std::printf("tesseract command, a page each:   %6.1f pages/min, %.1f%% of the characters read\n",
                count * 60.0 / theirs, 100.0 * theirsRecall / count);
    std::printf("ours beside the command: x%.2f pages per minute (target at least x0.90)\n", theirs / ours);
    return 0;
}
