/*
 * Shows a TSheet it does not own in a table view; the pointer is only borrowed, so the sheet must
 * outlive the model or be replaced first, and null shows an empty table.
 */
#include "excel/SheetModelUnit.h"

void TSheetModel::SetSheet(const TSheet *sheet)
{
    beginResetModel();
    m_sheet = sheet;
    endResetModel();
}

int TSheetModel::rowCount(const QModelIndex &parent) const
{
    return m_sheet && !parent.isValid() ? m_sheet->rowCount() : 0;
}

int TSheetModel::columnCount(const QModelIndex &parent) const
{
    return m_sheet && !parent.isValid() ? int(m_sheet->columns.size()) : 0;
}

QVariant TSheetModel::data(const QModelIndex &index, int role) const
{
    if (!m_sheet || role != Qt::DisplayRole || !index.isValid())
        return {};
    return m_sheet->text(index.row(), index.column());
}

QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_sheet || role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_sheet->columns.value(section);
    // The side shows the sheet's own row numbers, so under a row-1 heading the first data row
    // shows 2.
    return section < m_sheet->rowCount() ? QVariant(m_sheet->sheetRow(section)) : QVariant();
}
