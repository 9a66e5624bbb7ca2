#pragma once
// What the workbook benchmarks share: a sheet of archive rows as a spreadsheet program writes it,
// the fields its columns go into, and the intake target they are imported into.
#include "excel/ExcelImportLogic.h"
#include "excel/ImportMappingLogic.h"

#include <QList>
#include <QString>

// The columns of the sheet and the fields they go into.
extern const QList<TImportPair> kImportPairs;

// rows archive rows of 12 columns: shared strings, dates as serial numbers in a date format,
// numbers. False when the file cannot be written.
bool WriteImportWorkbook(const QString &path, int rows);
// The intake of category 001 with titles for every column of the sheet.
TImportTarget ImportIntakeTarget();
