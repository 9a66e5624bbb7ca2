#pragma once
// What the report runtime reads its rows from, and the printable fields offered to templates.
#include "excel/ExcelExportLogic.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class TKXQuery;

// A field offered to templates: "{caption}" for a master value, "[caption]" for a detail row.
struct TPrintField {
    QString FieldName;
    QString Caption;
    QString Role = QStringLiteral("M"); // the data-set role the value is read from
    bool Master = true;
    bool Detail = true;
};
using TPrintFieldsArray = QList<TPrintField>;

// Rows the runtime reads without moving the window's own cursor.
class TReportDataSet {
public:
    virtual ~TReportDataSet() = default;
    // Opens a closed data set; false when it cannot be opened.
    virtual bool Open() = 0;
    virtual int RecordCount() const = 0;
    // The row the window stands on; -1 when none.
    virtual int CurrentRow() const = 0;
    virtual bool HasField(const QString &fieldName) const = 0;
    virtual bool IsNumeric(const QString &fieldName) const = 0;
    // Whether the field holds dates (exports write them in date cells); a data set that does not
    // say holds none.
    virtual bool IsDate(const QString &fieldName) const;
    virtual QVariant Value(int row, const QString &fieldName) const = 0;
    // The text a value shows when no display format applies.
    virtual QString DisplayText(const QVariant &value) const;
};

// A window's query as a data set: every row, or only the row it stands on.
class TQueryDataSet : public TReportDataSet {
public:
    enum class TRows { All, Current };
    explicit TQueryDataSet(TKXQuery *query, TRows rows = TRows::All);
    bool Open() override;
    int RecordCount() const override;
    int CurrentRow() const override;
    bool HasField(const QString &fieldName) const override;
    bool IsNumeric(const QString &fieldName) const override;
    bool IsDate(const QString &fieldName) const override;
    QVariant Value(int row, const QString &fieldName) const override;
    QString DisplayText(const QVariant &value) const override;

private:
    QPointer<TKXQuery> m_query;
    TRows m_rows;
};

// Rows kept in memory: lists built by the program (the category list) and copies of a window's
// rows taken when a report is made, so that the export gives what was printed.
class TMemoryDataSet : public TReportDataSet {
public:
    explicit TMemoryDataSet(const QStringList &fieldNames);
    // Values in the order of the field names; every field holds text.
    void AddRow(const QStringList &texts);
    // The named fields of every row of source, as source shows them, with what they hold.
    static TMemoryDataSet CopyOf(const TReportDataSet &source, const QStringList &fieldNames);

    const QStringList &FieldNames() const { return m_fields; }
    bool Open() override { return true; }
    int RecordCount() const override { return int(m_rows.size()); }
    int CurrentRow() const override { return m_rows.isEmpty() ? -1 : 0; }
    bool HasField(const QString &fieldName) const override;
    bool IsNumeric(const QString &fieldName) const override;
    bool IsDate(const QString &fieldName) const override;
    QVariant Value(int row, const QString &fieldName) const override;
    QString Text(int row, const QString &fieldName) const { return Value(row, fieldName).toString(); }

private:
    int column(const QString &fieldName) const;
    QStringList m_fields;
    QList<TExcelKind> m_kinds; // per field
    QList<QStringList> m_rows;
};

// A report's rows as an export reads them: each value as the report shows it.
class TReportExcelRows : public TExcelRows {
public:
    explicit TReportExcelRows(TReportDataSet *rows) : m_rows(rows), m_open(rows && rows->Open()) {}
    bool IsOpen() const override { return m_open; }
    int RowCount() const override { return m_open ? m_rows->RecordCount() : 0; }
    QStringList Texts(int row, const QStringList &fieldNames) const override;
    TExcelKind Kind(const QString &fieldName) const override;

private:
    TReportDataSet *m_rows;
    bool m_open;
};
