#pragma once
// What an export to a workbook is given: the rows, the columns, the title lines above them, the
// worksheet's name and whether the rows are numbered. Lists and print requests describe their
// exports with these; TKXExcel (KXExcelUnit) writes them.
#include <QList>
#include <QString>
#include <QStringList>

// One entry of the column, title and footer lists: (field name or text, a text the export
// ignores, caption or label).
struct TExcelFieldName {
    QString FieldName;
    QString Second;
    QString Caption;
};
using TExcelFieldArray = QList<TExcelFieldName>;

// What a field holds, which decides the cell it is written in: a date cell with a date format,
// a number cell, or a text cell.
enum class TExcelKind { Text, Number, Date };

// The rows an export reads.
class TExcelRows {
public:
    virtual ~TExcelRows() = default;
    virtual bool IsOpen() const = 0;
    virtual int RowCount() const = 0;
    // Fields of a row as text, in the order asked.
    virtual QStringList Texts(int row, const QStringList &fieldNames) const = 0;
    virtual TExcelKind Kind(const QString &fieldName) const = 0;
};

// A list's export, without its rows.
struct TExcelExport {
    QString ReportName;
    TExcelFieldArray Columns;
    TExcelFieldArray Titles;
    bool SerialNumber = false;
};
