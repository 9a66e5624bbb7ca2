/*
 * Gives the report runtime and the Excel export one read-only view of rows: a window's live query
 * through TQueryDataSet, or text rows held in memory through TMemoryDataSet.
 * TMemoryDataSet::CopyOf freezes any data set into display texts plus each field's kind.
 * TReportExcelRows hands a data set to the export as texts and cell kinds.
 */
#include "printing/ReportDataSetLogic.h"

#include "data/KXQueryUnit.h"

QString TReportDataSet::DisplayText(const QVariant &value) const { return value.toString(); }

bool TReportDataSet::IsDate(const QString &) const { return false; }

TQueryDataSet::TQueryDataSet(TKXQuery *query, TRows rows) : m_query(query), m_rows(rows) {}

// An active query is used as it stands; only a closed one is opened.
bool TQueryDataSet::Open() { return m_query && (m_query->IsActive() || m_query->OpenQuery()); }

int TQueryDataSet::RecordCount() const
{
    if (!m_query || !m_query->IsActive())
        return 0;
    if (m_rows == TRows::Current)
        return m_query->CurrentRow() >= 0 ? 1 : 0;
    return m_query->RecordCount();
}

int TQueryDataSet::CurrentRow() const
{
    if (!m_query)
        return -1;
    // In Current mode the single row is numbered 0, whatever row the query stands on.
    return m_rows == TRows::Current ? (m_query->CurrentRow() >= 0 ? 0 : -1) : m_query->CurrentRow();
}

bool TQueryDataSet::HasField(const QString &fieldName) const { return m_query && m_query->HasField(fieldName); }

bool TQueryDataSet::IsNumeric(const QString &fieldName) const
{
    if (!m_query)
        return false;
    if (const TFieldsData *description = m_query->FieldDescription(fieldName))
        return description->CheckType == QLatin1StringView("N");
    return false;
}

bool TQueryDataSet::IsDate(const QString &fieldName) const
{
    if (!m_query)
        return false;
    const TFieldsData *description = m_query->FieldDescription(fieldName);
    return description && description->CheckType == QLatin1StringView("D");
}

QVariant TQueryDataSet::Value(int row, const QString &fieldName) const
{
    // Rows outside 0..RecordCount()-1 give an invalid QVariant; in Current mode only row 0 passes
    // this check.
    if (!m_query || row < 0 || row >= RecordCount())
        return {};
    // A row being edited shows what is typed, as the window does.
    if (m_rows == TRows::Current || row == m_query->CurrentRow())
        return m_query->FieldValue(fieldName);
    // Other rows are read by index through ValueAt.
    return m_query->ValueAt(row, fieldName);
}

QString TQueryDataSet::DisplayText(const QVariant &value) const { return TKXQuery::VariantText(value); }

TMemoryDataSet::TMemoryDataSet(const QStringList &fieldNames)
    : m_fields(fieldNames), m_kinds(fieldNames.size(), TExcelKind::Text)
{
}

void TMemoryDataSet::AddRow(const QStringList &texts)
{
    // Extra texts are dropped and missing ones are padded with empty strings: with three fields,
    // {"a","b"} is stored as {"a","b",""}.
    QStringList row = texts.mid(0, m_fields.size());
    while (row.size() < m_fields.size())
        row << QString();
    m_rows << row;
}

TMemoryDataSet TMemoryDataSet::CopyOf(const TReportDataSet &source, const QStringList &fieldNames)
{
    TMemoryDataSet copy(fieldNames);
    for (int f = 0; f < fieldNames.size(); ++f)
        copy.m_kinds[f] = source.IsDate(fieldNames.at(f))      ? TExcelKind::Date
                          : source.IsNumeric(fieldNames.at(f)) ? TExcelKind::Number
                                                               : TExcelKind::Text;
    const int count = source.RecordCount();
    copy.m_rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        QStringList texts;
        texts.reserve(fieldNames.size());
        for (const QString &field : fieldNames)
            texts << source.DisplayText(source.Value(row, field));
        copy.m_rows << texts;
    }
    return copy;
}

int TMemoryDataSet::column(const QString &fieldName) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // The search is linear and case-insensitive; with duplicate names, the first column wins.
        if (m_fields[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TMemoryDataSet::HasField(const QString &fieldName) const { return column(fieldName) >= 0; }

bool TMemoryDataSet::IsNumeric(const QString &fieldName) const
{
    const int c = column(fieldName);
    return c >= 0 && m_kinds.at(c) == TExcelKind::Number;
}

bool TMemoryDataSet::IsDate(const QString &fieldName) const
{
    const int c = column(fieldName);
    return c >= 0 && m_kinds.at(c) == TExcelKind::Date;
}

QVariant TMemoryDataSet::Value(int row, const QString &fieldName) const
{
    const int c = column(fieldName);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return {};
    return m_rows[row][c];
}

QStringList TReportExcelRows::Texts(int row, const QStringList &fieldNames) const
{
    QStringList texts;
    for (const QString &field : fieldNames)
        texts << (m_rows->HasField(field) ? m_rows->DisplayText(m_rows->Value(row, field)) : QString());
    return texts;
}

TExcelKind TReportExcelRows::Kind(const QString &fieldName) const
{
    if (m_rows->IsDate(fieldName))
        return TExcelKind::Date;
    return m_rows->IsNumeric(fieldName) ? TExcelKind::Number : TExcelKind::Text;
}
