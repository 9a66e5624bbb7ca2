// Writes the seeds of the fuzz corpora that the program's own writers make: backups of a small
// data folder, the shipped template layouts and one with merged cells and a picture, workbooks of
// the export, the frames of the .xls reader program. Run from the source folder after changing a
// writer: build/fuzz/make_fuzz_seeds fuzz/corpus (hand-made seeds sit beside them, named h-*).
#include "data/EngineUnit.h"
#include "data/ProgressUnit.h"
#include "data/ReportTemplateRowsUnit.h"
#include "excel/KXExcelUnit.h"
#include "excel/XlsFrameLogic.h"
#include "maintenance/KXbackupUnit.h"
#include "printing/DefaultLayoutsLogic.h"
#include "printing/ReportDataSetLogic.h"
#include "printing/ReportStreamLogic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <zip.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The corpus root. main sets it from its one argument, and each Put writes below it, so it must be
// set before any seed is made.
QDir g_out;

// Creates the subfolder target (mkpath also makes the root), then writes bytes to target/name,
// truncating any older seed with that name. If the open fails or fewer bytes are written, the
// program ends with status 1.
void Put(const QString &target, const QString &name, const QByteArray &bytes)
{
    g_out.mkpath(target);
    QFile file(g_out.filePath(target + u'/' + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

QByteArray Read(const QString &path)
{
    // Reads back a file a writer just made. If it cannot be opened, the program ends with status
    // 1.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

// A data folder: a database of one small table and two other files.
void MakeDataFolder(const QString &folder)
{
    QString error;
    // The connection name "seed" is used again below to query, close and remove this database.
    if (!Engine::OpenConnection(QStringLiteral("seed"), QDir(folder).filePath(kDatabaseFileName), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    {
        // The query lives in its own block, so it is gone before the connection is closed and
        // removed.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("seed")));
        q.exec(QStringLiteral("CREATE TABLE KX_SEED(NAME TEXT)"));
        q.exec(QStringLiteral("INSERT INTO KX_SEED VALUES('合同')"));
    }
    QSqlDatabase::database(QStringLiteral("seed")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    QFile note(QDir(folder).filePath(QStringLiteral("说明.txt")));
    note.open(QIODevice::WriteOnly);
    // 300 copies of "archive " give 2400 bytes of repetitive text under a non-ASCII file name. The
    // file closes when note leaves scope.
    note.write(QByteArray("archive ").repeated(300));
    // Opening for writing creates the file; nothing is written, so it stays at zero length.
    QFile empty(QDir(folder).filePath(QStringLiteral("empty")));
    empty.open(QIODevice::WriteOnly);
}

void Backups()
{
    // Working files live in a temporary folder that is removed when Backups returns. Put copies
    // out each seed before then.
    QTemporaryDir work;
    const QString data = work.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    MakeDataFolder(data);
    struct Kind {
        const char *name;
        bool fileList;
        TCompressionLevel level;
    };
    // Three single-file backups of the same folder: fastest compression, the same with SaveFileID
    // set, and stored with clNone. Each name serves as both the temporary file name and the seed
    // name.
    for (const Kind &kind : {Kind{"w-plain", false, clFastest}, Kind{"w-filelist", true, clFastest},
                             Kind{"w-stored", false, clNone}}) {
        TKXBackupFile backup;
        backup.BackupTitle = QStringLiteral("档案室");
        backup.SaveFileID = kind.fileList;
        backup.CompressionLevel = kind.level;
        const QString file = work.filePath(QString::fromLatin1(kind.name));
        if (!backup.Backup(data, file, true, NoProgress())) {
            std::fprintf(stderr, "backup failed\n");
            std::exit(1);
        }
        Put(QStringLiteral("backup"), QString::fromLatin1(kind.name), Read(file));
    }
    // The first volume of a backup in volumes: it ends by asking for the next one.
    TKXBackupFile volumes;
    // MaxSize is set to the class's smallest volume size, so the backup is split as early as the
    // class allows.
    volumes.MaxSize = TKXBackupFile::kMinVolumeSize;
    QFile big(QDir(data).filePath(QStringLiteral("big")));
    big.open(QIODevice::WriteOnly);
    // Adds the file big after the three single backups, so only this backup contains it. It holds
    // 20000 numbers i*7919 mod 10007 written without separators, close to 80000 bytes of digits.
    // For example, i = 2 gives 15838 - 10007 = 5831.
    for (int i = 0; i < 20000; ++i)
        big.write(QByteArray::number(i * 7919 % 10007));
    big.close();
    const QString file = work.filePath(QStringLiteral("volumes.bak"));
    if (!volumes.Backup(data, file, true, NoProgress())) {
        std::fprintf(stderr, "volume backup failed\n");
        std::exit(1);
    }
    // Only the file at the given path is kept as a seed, which is the first volume.
    Put(QStringLiteral("backup"), QStringLiteral("w-volume1"), Read(file));
}

QByteArray Bitmap()
{
    // A 1 x 1 bitmap of 24 bits.
    QByteArray bmp("BM");
    // Appends v's low n bytes, least significant first, as BMP header fields require.
    auto le = [&bmp](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            bmp += char((v >> (8 * i)) & 0xff);
    };
    // The file size is 58: the 14-byte file header, the 40-byte info header and 4 bytes of pixels.
    // The pixel offset is 54 = 14 + 40. Image size is 4 because the row's 3 pixel bytes are padded
    // to a multiple of 4.
    le(58, 4), le(0, 4), le(54, 4), le(40, 4), le(1, 4), le(1, 4), le(1, 2), le(24, 2), le(0, 4), le(4, 4);
    // 2835 pixels per metre is about 72 dpi. The last field writes 00 ff 00 00: blue, green, red
    // and a padding byte, which makes one green pixel.
    le(2835, 4), le(2835, 4), le(0, 4), le(0, 4), le(0x00ff00, 4);
    return bmp;
}

void Templates()
{
    // One seed for each shipped layout, named "w-" plus its source file and serialised by
    // ReportStream::Write.
    for (const TDefaultTemplate &kind : DefaultTemplateKinds())
        Put(QStringLiteral("template"), QStringLiteral("w-") + kind.sourceFile,
            ReportStream::Write(DefaultLayouts::Layout(kind.sourceFile)));
    TReportTemplate t;
    // A 3 x 3 grid of cells 80 wide. NewId gives every cell its own id, so the merge below can
    // refer to cells by id.
    for (int l = 0; l < 3; ++l) {
        TReportLine line;
        for (int c = 0; c < 3; ++c) {
            TReportCell cell;
            cell.Id = t.NewId();
            cell.Width = 80;
            line.Cells << cell;
        }
        t.Lines << line;
    }
    t.Lines[0].Cells[0].Text = QStringLiteral("<单位名称>");
    t.Lines[0].Cells[1].Text = QStringLiteral("{名称}");
    t.Lines[0].Cells[2].Picture = Bitmap();
    t.Lines[1].Cells[0].Text = QStringLiteral("[页数]");
    t.Lines[1].Cells[1].Text = QStringLiteral("[金额]");
    t.Lines[1].Cells[1].Format = QStringLiteral("大写金额");
    t.Lines[1].Cells[2].Text = QStringLiteral("<SUMPAGE(2)>");
    // Two diagonal flags are combined with a bitwise or in one cell.
    t.Lines[1].Cells[2].Diagonal = dgLeft1 | dgRight2;
    t.Lines[2].Cells[0].Text = QStringLiteral("<PAGENUM/>");
    t.Lines[2].Cells[1].Text = QStringLiteral("<SUM(2)>");
    t.Lines[2].Cells[1].Format = QStringLiteral("#,##0.00");
    // The last line's second cell takes in the third.
    TReportCell &owner = t.Lines[2].Cells[1];
    TReportCell &merged = t.Lines[2].Cells[2];
    owner.MergedIds << merged.Id;
    merged.OwnerId = owner.Id;
    Put(QStringLiteral("template"), QStringLiteral("w-merged"), ReportStream::Write(t));
}

// The parts of a workbook as the xlsx target takes them: sheet, shared strings, styles, workbook,
// relations, separated by NUL.
QByteArray Parts(const QString &xlsx)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(xlsx).constData(), ZIP_RDONLY, &error);
    QList<QByteArray> parts;
    for (const char *name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml",
                             "xl/_rels/workbook.xml.rels"}) {
        QByteArray part;
        zip_stat_t stat;
        // A part missing from the archive leaves an empty entry. So the result always has five
        // entries joined by four NULs, in the listed order.
        if (zip_stat(zip, name, 0, &stat) == 0) {
            part.resize(qsizetype(stat.size));
            zip_file_t *file = zip_fopen(zip, name, 0);
            zip_fread(file, part.data(), stat.size);
            zip_fclose(file);
        }
        parts << part;
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(zip);
    return parts.join('\0');
}

void Workbooks()
{
    QTemporaryDir work;
    // Three text columns and two rows. The second row adds a decimal page count and a year-end
    // date.
    TMemoryDataSet rows({QStringLiteral("NAME"), QStringLiteral("PAGES"), QStringLiteral("DATE")});
    rows.AddRow({QStringLiteral("合同"), QStringLiteral("3"), QStringLiteral("2023-05-01")});
    rows.AddRow({QStringLiteral("会议纪要"), QStringLiteral("12.5"), QStringLiteral("1999-12-31")});
    // excelRows wraps rows, and excel.DataSet points at excelRows, so both must outlive WriteFile
    // in this scope.
    const TReportExcelRows excelRows(&rows);
    TKXExcel excel;
    excel.DataSet = &excelRows;
    excel.ReportName = QStringLiteral("档案资料");
    excel.SerialNumber = true;
    const TExcelFieldArray columns{{QStringLiteral("NAME"), {}, QStringLiteral("名称")},
                                   {QStringLiteral("PAGES"), {}, QStringLiteral("页数")},
                                   {QStringLiteral("DATE"), {}, QStringLiteral("日期")}};
    const QString file = work.filePath(QStringLiteral("export.xlsx"));
    if (!excel.WriteFile(file, columns, {{QStringLiteral("档案目录"), {}, {}}}, {{QStringLiteral("共2件"), {}, {}}})) {
        std::fprintf(stderr, "export failed\n");
        std::exit(1);
    }
    Put(QStringLiteral("xlsx"), QStringLiteral("w-export.xlsx"), Read(file));
    // The same export is kept twice: as the whole file and as its five extracted parts.
    Put(QStringLiteral("xlsx"), QStringLiteral("w-export-parts"), Parts(file));

    // The reader program's frames.
    QByteArray frames;
    // The writer appends to frames. Head comes first, then the rows, then End.
    Workbook::TXlsFrameWriter writer(frames);
    writer.Head(false);
    writer.Row(1, {TSheetCell{QStringLiteral("名称"), 0, TCellKind::Text}, TSheetCell{QStringLiteral("页数"), 0, TCellKind::Text},
                   TSheetCell{QStringLiteral("日期"), 0, TCellKind::Text}});
    // The name ends with a character outside the Basic Multilingual Plane, which a QString holds
    // as a surrogate pair. Row numbers 1, 2 and 5 leave gaps, and row 5 starts with a
    // default-constructed cell.
    writer.Row(2, {TSheetCell{QStringLiteral("合同𠀀"), 0, TCellKind::Text}, TSheetCell{{}, 3.5, TCellKind::Number},
                   TSheetCell{QStringLiteral("2023-05-01"), 0, TCellKind::Date}});
    writer.Row(5, {TSheetCell{}, TSheetCell{QStringLiteral("08:30:00"), 0, TCellKind::Time},
                   TSheetCell{QStringLiteral("2023-05-01 08:30:00"), 0, TCellKind::DateTime}});
    writer.End();
    Put(QStringLiteral("xls"), QStringLiteral("w-sheet"), frames);
    QByteArray empty;
    // A second stream holds only a head, written with true, and End, with no rows.
    Workbook::TXlsFrameWriter none(empty);
    none.Head(true);
    none.End();
    Put(QStringLiteral("xls"), QStringLiteral("w-empty-1904"), empty);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The one argument is the corpus folder. Wrong usage returns 2, and write failures exit with
    // 1.
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    g_out = QDir(app.arguments().at(1));
    // Each maker writes its own subfolders: backup, template, then xlsx and xls.
    Backups();
    Templates();
    Workbooks();
    return 0;
}
