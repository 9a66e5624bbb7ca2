// A .csv file chosen for an import, read as the import reads it, every cell shown.
#include "FuzzSupport.h"

#include "excel/WorkbookReaderUnit.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = Fuzz::WriteInput(QStringLiteral("input.csv"), data, size);
    TSheet sheet;
    QString why;
    if (!Workbook::ReadCsv(file, sheet, &why))
        return 0;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        Fuzz::Check(r == 0 || sheet.sheetRow(r) > sheet.sheetRow(r - 1), "rows rise");
        for (int c = 0; c < sheet.cellCount(r); ++c)
            sheet.text(r, c);
        Fuzz::Check(sheet.cellCount(r) <= sheet.columns.size(), "every cell has a column");
    }
    return 0;
}
