#pragma once
// The first sheet of a workbook read as a TSheet: .xlsx (zip parts parsed as XML), legacy .xls
// (FreeXL, in a process of its own) and .csv (UTF-8 or GBK). The file is not trusted: a damaged or
// hostile file gives a failure, never a crash, and what is read is bounded.
#include "data/ProgressUnit.h"
#include "excel/SheetLogic.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The outcome of opening a workbook; message is the text to show when ok is false.
struct TWorkbookResult {
    bool ok = false;
    TSheet sheet;
    QString message;
};

namespace Workbook {

// What the file chooser of the imports offers.
inline const QString kOpenFilter = QStringLiteral("Excel|*.xlsx;*.xls;*.csv");

// Reads the first sheet of an .xlsx, .xls or .csv file, chosen by the extension; progress is
// kept painted while an .xls file is read.
TWorkbookResult Read(const QString &fileName, TProgress &progress = NoProgress());

// The message shown for a file that cannot be read.
QString OpenFailure(const QString &fileName);

// The sheet read by the format's own reader; why receives a reason for the developer.
bool ReadXlsx(const QString &fileName, TSheet &sheet, QString *why);
// Runs the reader program (kxarchive-xls) on the file and takes its frames (XlsFrameLogic). A
// reader that crashes, passes a limit, or writes anything but a whole, well-formed sheet gives
// a failure.
bool ReadXls(const QString &fileName, TSheet &sheet, QString *why, TProgress &progress = NoProgress());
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
// when it cannot be cut or holds no row.
QList<QByteArray> RowPieces(const QByteArray &sheet, int n);

// Who reads .xls files, and under which limits.
struct TXlsReaderCommand {
    QString Program;       // empty: the reader installed with the program (XlsReaderProgram)
    QStringList Arguments;
    qint64 MemoryLimit = 1024LL * 1024 * 1024; // the reader's address space, in bytes
    int TimeLimit = 60;                        // seconds, on the clock and of the processor
};
// Tests and benchmarks point it at the reader of their build, or at a reader that misbehaves;
// returns the command it replaces. Only code can change it: no setting or environment variable
// makes the program start another program.
TXlsReaderCommand SetXlsReaderCommand(const TXlsReaderCommand &command);
// The reader installed with the program: beside it (the build folder), or in the package's
// private folder (../libexec/kxarchive/ from the program's folder); empty when neither is there.
QString XlsReaderProgram();

} // namespace Workbook
