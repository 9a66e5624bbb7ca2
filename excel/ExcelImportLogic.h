#pragma once
// Sheet rows into the intake list (archives of a category) or into an archive (its items).
// Every value is converted by its field's kind: dates become ISO dates (a cell formatted as a
// date, or a date as text such as "2023-05-01" or "20230501"), numbers become numbers, text must
// fit its column's width in GBK bytes; a row with a value that cannot be stored is reported with its sheet row number and
// left out. The run is one transaction: stopped or failed, the tables are as they were.
#include "data/ProgressUnit.h"
#include "excel/ImportMappingLogic.h"
#include "excel/SheetLogic.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Where the rows go.
struct TImportTarget {
    bool Detail = false;
    QString TypeCode;   // archives: the category they are filed under
    QString ArchiveKey; // items: the archive they belong to
    bool AutoNumber = false; // number the rows that bring none (archive or item number)
    TFieldDefinitions Definitions; // titles for the messages

    static TImportTarget Intake(const QString &typeCode, bool autoNumber, const TFieldDefinitions &definitions);
    static TImportTarget Items(const QString &archiveKey, bool autoNumber, const TFieldDefinitions &definitions);
    QString Table() const;
};

// One sheet row as it will be stored, or why it cannot be.
struct TImportRow {
    QList<QVariant> values; // per mapped field, in TExcelImport::Fields() order; null for empty
    QStringList errors;     // "第N行: …"
};

struct TImportPreview {
    QStringList titles;            // the mapped fields' titles
    QList<QStringList> rows;       // the first rows as they will be stored
    QList<int> sheetRows;          // their numbers in the sheet
    QList<bool> failed;            // whether each cannot be stored
    int rowCount = 0;              // rows the run will take
    int errorRows = 0;             // of which cannot be stored
    QStringList errors;            // the first reasons

    // How many rows will be stored and how many not.
    QString Summary() const;
};

struct TImportResult {
    enum Outcome { Done, Stopped, Failed };
    Outcome outcome = Failed;
    int imported = 0;
    int leftOut = 0;   // rows that could not be stored
    QStringList lines; // for the message window: rows left out and why
    QString message;   // Stopped and Failed: what to show

    // Done: the window's closing text, then how many rows were taken and how many left out.
    QString Closing(const QString &done) const;
};

class TExcelImport {
public:
    // The run stops after this many empty rows in all.
    static constexpr int kEmptyRowLimit = 100;

    TExcelImport(const TSheet &sheet, const QList<TImportPair> &pairs, TImportTarget target);

    // The mapped fields, in the order of the mapping.
    QStringList Fields() const;
    // Sheet row index (0 = the first data row) converted.
    TImportRow Convert(int row) const;
    TImportPreview Preview(int rows) const;
    // Archives: the category's intake rows are replaced by the sheet's. Items: added to the
    // archive.
    TImportResult Run(TProgress &progress = NoProgress()) const;

    // Bytes of text in GBK: two for every character outside ASCII.
    static int GbkLength(const QString &text);

private:
    struct Binding {
        int column;     // sheet column
        int field;      // index in m_fields
    };
    struct FieldInfo {
        QString name;
        QString title;
        enum Kind { Text, Number, Date } kind = Text;
        int width = 0;
    };

    // Rows the run takes: up to the limit of empty rows; empty rows are marked.
    QList<int> rowsToTake(bool *cutShort) const;
    QString title(const QString &fieldName) const;

    const TSheet &m_sheet;
    TImportTarget m_target;
    QList<FieldInfo> m_fields;
    QList<Binding> m_bindings;
};
