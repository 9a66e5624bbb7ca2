// Legacy .xls: 20,000 rows × 12 columns (text, dates, numbers) read through the reader program
// (kxarchive-xls: a process of its own, the cells handed over in frames and checked), beside the
// reference: the same FreeXL reading in this process into the same sheet, as the program read
// .xls files before. The workbook is written by python3-xlwt, a writer of its own.
#include "excel/WorkbookReaderUnit.h"
#include "excel/xlsreader/FreeXlSheetUnit.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRows = 20000;
constexpr int kRuns = 5;

// Headings as the import bench's; per row two dates, two numbers and eight texts.
const char *kWriter = R"(
import datetime, sys, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('档案')
date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
heads = ['档案编号', '档案名称', '档案日期', '归档日期', '页数', '份数', '保密等级', '存放位置', '责任者', '文号', '主题词', '备注']
for c, h in enumerate(heads):
    sheet.write(0, c, h)
rows = int(sys.argv[2])
for r in range(1, rows + 1):
    sheet.write(r, 0, 'WS-%08d' % r)
    sheet.write(r, 1, '第%d号关于某项工作的文件材料' % r)
    sheet.write(r, 2, datetime.date(2023, 1 + r % 12, 1 + r % 28), date)
    sheet.write(r, 3, datetime.date(2024, 1 + r % 12, 1 + r % 28), date)
    sheet.write(r, 4, r % 300)
    sheet.write(r, 5, 1 + r % 5 + 0.5)
    sheet.write(r, 6, '秘密' if r % 3 == 0 else '公开')
    sheet.write(r, 7, '库房%d柜' % (r % 50))
    sheet.write(r, 8, '办公室%d' % (r % 20))
    sheet.write(r, 9, '文〔2023〕%d号' % r)
    sheet.write(r, 10, '主题%d' % (r % 100))
    sheet.write(r, 11, '备注内容')
book.save(sys.argv[1])
)";

QString Fingerprint(const TSheet &s)
{
    QString text = s.columns.join(u'|');
    for (int r = 0; r < s.rowCount(); ++r) {
        for (int c = 0; c < s.cellCount(r); ++c)
            text += s.text(r, c) + u'|';
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Workbook::TXlsReaderCommand command;
    command.Program = QStringLiteral(KX_XLS_READER);
    Workbook::SetXlsReaderCommand(command);
    QTemporaryDir dir;
    const QString file = dir.filePath("import.xls");
    QProcess writer;
    writer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kWriter), file,
                                                      QString::number(kRows)});
    if (!writer.waitForFinished(120000) || writer.exitCode() != 0) {
        std::fprintf(stderr, "writing the workbook needs python3-xlwt: %s\n", writer.readAllStandardError().constData());
        return 1;
    }

    TSheet reference;
    const TTiming inProcess = BestTimed(kRuns, [&] {
        QString why;
        Workbook::ReadFreeXlSheet(QFile::encodeName(file), reference, &why);
    });
    TSheet ours;
    const TTiming child = BestTimed(kRuns, [&] { ours = Workbook::Read(file).sheet; });
    if (ours.rowCount() != kRows || Fingerprint(ours) != Fingerprint(reference)) {
        std::fprintf(stderr, "the reader program read %d rows, other cells than FreeXL in process\n", ours.rowCount());
        return 1;
    }
    std::printf("%d rows x %d columns, %.1f MB workbook; best of %d runs\n\n", kRows, int(ours.columns.size()),
                QFile(file).size() / 1e6, kRuns);
    std::printf("%-36s %8.1f ms (cpu of this process %7.1f ms)   reference %7.1f ms (cpu %7.1f ms)   x%.2f\n",
                "read .xls through kxarchive-xls", child.wall, child.cpu, inProcess.wall, inProcess.cpu,
                child.wall / inProcess.wall);
    return 0;
}
