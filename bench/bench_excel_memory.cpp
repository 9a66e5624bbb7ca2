// Memory of an .xlsx import: a workbook of 50,000 rows x 12 columns read and its rows written
// into the intake. Each contender runs in a process of its own, which reports its resident size
// before the work and its peak during it. Beside ours, the reference: a plain streaming read of
// the same workbook (the shared strings and the sheet inflated piece by piece into
// QXmlStreamReader, nothing kept) in the same kind of process, with the same database open.
#include "excel/ExcelImportLogic.h"
#include "excel/WorkbookReaderUnit.h"
#include "support/BenchSupport.h"
#include "support/ExcelBenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <zip.h>

namespace {

constexpr int kRows = 50000;

// A value of /proc/self/status in KiB.
qint64 statusKiB(const char *name)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Elements named element in a part of the package, parsed as it is inflated.
int countStreamed(zip_t *zip, const char *part, const char *element)
{
    zip_file_t *file = zip_fopen(zip, part, 0);
    if (!file)
        return -1;
    QXmlStreamReader xml;
    char buffer[1 << 16];
    int count = 0;
    for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;) {
        xml.addData(QByteArray(buffer, qsizetype(n)));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1StringView(element))
                ++count;
        }
    }
    zip_fclose(file);
    return count;
}

int plainStreamingRead(const QString &path)
{
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!zip)
        return -1;
    countStreamed(zip, "xl/sharedStrings.xml", "si");
    const int rows = countStreamed(zip, "xl/worksheets/sheet1.xml", "row");
    zip_discard(zip);
    return rows;
}

// The child: one contender in a fresh process.
int measure(const QString &what, const QString &path)
{
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir))
        return 1;
    const qint64 before = statusKiB("VmRSS:");
    // The peak counts from here.
    QFile reset("/proc/self/clear_refs");
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    int rows = 0;
    if (what == u"import") {
        const TWorkbookResult read = Workbook::Read(path);
        rows = TExcelImport(read.sheet, kImportPairs, ImportIntakeTarget()).Run().imported;
    } else {
        rows = plainStreamingRead(path) - 1;
    }
    std::printf("%lld %lld %d\n", before, statusKiB("VmHWM:"), rows);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3)
        return measure(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    const QString book = dir.filePath("import.xlsx");
    if (!WriteImportWorkbook(book, kRows))
        return 1;
    std::printf("%d rows x %d columns, %.1f MB workbook; resident size in MiB\n", kRows, int(kImportPairs.size()),
                QFile(book).size() / 1e6);
    double peaks[2] = {0, 0};
    const char *names[] = {"plain streaming read (reference)", "import into the intake (ours)"};
    for (int i = 0; i < 2; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {i == 0 ? "reference" : "import", book});
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3 || figures[2].toInt() != kRows) {
            std::fprintf(stderr, "%s failed: %s\n", names[i], child.readAllStandardError().constData());
            return 1;
        }
        peaks[i] = figures[1].toDouble() / 1024;
        std::printf("  %-34s before %6.1f   peak %6.1f   growth %6.1f\n", names[i], figures[0].toDouble() / 1024,
                    peaks[i], peaks[i] - figures[0].toDouble() / 1024);
    }
    std::printf("  ratio of the peaks (ours / reference) %.2f   (target: ours at most 64 MiB)\n", peaks[1] / peaks[0]);
    return 0;
}
