#pragma once
// The first sheet of a workbook read as a TSheet: .xlsx (zip parts parsed as XML), legacy .xls
// (FreeXL) and .csv (UTF-8 or GBK). The file is not trusted: a damaged or hostile file gives a
// failure, never a crash, and what is read is bounded.
#include "excel/SheetLogic.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The outcome of opening a workbook; message is the text to show when ok is false.
struct TWorkbookResult {
    bool ok = false;
    TSheet sheet;
    QString message;
};

namespace Workbook {

// What the file chooser of the imports offers.
inline const QString kOpenFilter = QStringLiteral("Excel|*.xlsx;*.xls;*.csv");

// Reads the first sheet of an .xlsx, .xls or .csv file, chosen by the extension.
TWorkbookResult Read(const QString &fileName);

// The message shown for a file that cannot be read.
QString OpenFailure(const QString &fileName);

// The sheet read by the format's own reader; why receives a reason for the developer.
bool ReadXlsx(const QString &fileName, TSheet &sheet, QString *why);
bool ReadXls(const QString &fileName, TSheet &sheet, QString *why);
bool ReadCsv(const QString &fileName, TSheet &sheet, QString *why);

// The raw parts of an .xlsx a reader needs: the first sheet, the shared strings, the styles.
struct TXlsxParts {
    QByteArray sheet;
    QByteArray sharedStrings;
    QByteArray styles;
    bool date1904 = false;
};
bool ReadXlsxParts(const QString &fileName, TXlsxParts &parts, QString *why);
// The sheet's rows cut into about n pieces, each a well-formed document of whole rows, so that
// the pieces parse side by side (without namespace processing). One piece, the whole part,
// when it cannot be cut.
QList<QByteArray> RowPieces(const QByteArray &sheet, int n);

} // namespace Workbook
