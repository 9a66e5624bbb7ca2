// An .xlsx workbook chosen for an import, read as the import reads it. An input that starts like
// a zip file is the workbook itself, which exercises the package; any other input holds the XML
// parts, separated by NUL bytes (no part may hold one), and is packed here as a workbook of those
// parts: first sheet, shared strings, styles, workbook, the workbook's relations.
#include "FuzzSupport.h"

#include "excel/WorkbookReaderUnit.h"

#include <QFile>
#include <zip.h>

#include <iterator>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Init(argc, argv);
    return 0;
}

namespace {

const char *const kPartNames[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                  "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};
constexpr int kWorkbookPart = 3;
const QByteArray kDefaultWorkbook =
    "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// The parts stored without compression, so that the fuzzer's changes reach the XML.
QString Pack(const QByteArray &input)
{
    const QString path = Fuzz::ScratchPath(QStringLiteral("parts.xlsx"));
    QList<QByteArray> parts = input.split('\0');
    if (parts.size() <= kWorkbookPart || parts.at(kWorkbookPart).isEmpty()) {
        parts.resize(std::max<qsizetype>(parts.size(), kWorkbookPart + 1));
        parts[kWorkbookPart] = kDefaultWorkbook;
    }
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    Fuzz::Check(zip, "a scratch zip opens");
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(kPartNames)); ++i) {
        if (parts.at(i).isEmpty())
            continue;
        zip_source_t *source = zip_source_buffer(zip, parts.at(i).constData(), zip_uint64_t(parts.at(i).size()), 0);
        const zip_int64_t index = zip_file_add(zip, kPartNames[i], source, ZIP_FL_OVERWRITE);
        Fuzz::Check(index >= 0, "a part goes into the scratch zip");
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    Fuzz::Check(zip_close(zip) == 0, "the scratch zip is written");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = input.startsWith("PK") ? Fuzz::WriteInput(QStringLiteral("input.xlsx"), data, size)
                                                : Pack(input);
    TSheet sheet;
    QString why;
    if (Workbook::ReadXlsx(file, sheet, &why)) {
        for (int r = 0; r < sheet.rowCount(); ++r) {
            for (int c = 0; c < sheet.cellCount(r); ++c)
                sheet.text(r, c);
        }
    }
    // A large sheet's rows are parsed in pieces: each a whole document of whole rows, together
    // the rows of the sheet in their order.
    const QByteArray sheetPart = input.split('\0').constFirst();
    for (int n = 1; n <= 4; ++n) {
        const QList<QByteArray> pieces = Workbook::RowPieces(sheetPart, n);
        Fuzz::Check(!pieces.isEmpty() && pieces.size() <= n, "between one piece and as many as asked");
        if (pieces.size() == 1 && pieces.first() == sheetPart)
            continue;
        QByteArray rows;
        for (const QByteArray &piece : pieces) {
            Fuzz::Check(piece.startsWith("<d>") && piece.endsWith("</d>"), "a piece is one document");
            rows += piece.mid(3, piece.size() - 7);
        }
        Fuzz::Check(sheetPart.contains(rows), "the pieces are the sheet's rows in order");
    }
    return 0;
}
