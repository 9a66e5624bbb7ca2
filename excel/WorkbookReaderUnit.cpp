/*
 * Picks the reader by the lower-cased extension of the trimmed name; any other extension fails.
 */
#include "excel/WorkbookReaderUnit.h"

#include <QFileInfo>

namespace Workbook {

TWorkbookResult Read(const QString &fileName, TProgress &progress)
{
    TWorkbookResult result;
    const QString suffix = QFileInfo(fileName.trimmed()).suffix().toLower();
    QString why;
    if (suffix == u"xlsx")
        result.ok = ReadXlsx(fileName, result.sheet, &why);
    else if (suffix == u"xls")
        result.ok = ReadXls(fileName, result.sheet, &why, progress);
    else if (suffix == u"csv")
        result.ok = ReadCsv(fileName, result.sheet, &why);
    // On failure a part-read sheet is dropped and the message set; the reader's why is not passed
    // on.
    if (!result.ok) {
        result.sheet = TSheet();
        result.message = OpenFailure(fileName);
    }
    return result;
}

QString OpenFailure(const QString &fileName)
{
    return QStringLiteral("Excel文件:") + fileName + QStringLiteral("\r\n")
           + QStringLiteral("该文件打开过程发生错误,数据不能导入");
}

} // namespace Workbook
