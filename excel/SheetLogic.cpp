#include "excel/SheetLogic.h"

#include <QTime>
#include <cmath>

const TSheetCell &TSheet::cell(int row, int column) const
{
    static const TSheetCell empty;
    if (row < 0 || row >= rows.size())
        return empty;
    const QList<TSheetCell> &cells = rows.at(row).cells;
    return column >= 0 && column < cells.size() ? cells.at(column) : empty;
}

QString TSheet::text(int row, int column) const { return Workbook::CellText(cell(row, column), date1904); }

namespace Workbook {

QString CellText(const TSheetCell &cell, bool date1904)
{
    if (!cell.text.isEmpty())
        return cell.text;
    switch (cell.kind) {
    case TCellKind::Number:
        return NumberText(cell.number);
    case TCellKind::Bool:
        return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TCellKind::Date:
    case TCellKind::Time:
    case TCellKind::DateTime:
        return SerialText(cell.number, cell.kind, date1904);
    case TCellKind::Empty:
    case TCellKind::Text:
        break;
    }
    return {};
}

QDate CellDate(const TSheetCell &cell, bool date1904)
{
    if (cell.kind != TCellKind::Date && cell.kind != TCellKind::DateTime)
        return {};
    return cell.text.isEmpty() ? SerialDate(cell.number, date1904) : QDate::fromString(cell.text.left(10), Qt::ISODate);
}

bool TSheetBuilder::add(int sheetRow, QList<TSheetCell> cells)
{
    if (sheetRow < 1 || sheetRow > kMaxRows || cells.size() > kMaxColumns)
        return false;
    while (!cells.isEmpty() && cells.constLast().isBlank())
        cells.removeLast();
    if (cells.isEmpty())
        return true;
    for (TSheetCell &cell : cells) {
        if (cell.isBlank())
            cell = TSheetCell();
    }
    m_cells += cells.size();
    if (m_cells > kMaxCells)
        return false;
    if (m_headingRow == 0) {
        m_headingRow = sheetRow;
        m_heading = std::move(cells);
        return true;
    }
    const int last = m_rows.isEmpty() ? m_headingRow : m_rows.constLast().sheetRow;
    if (sheetRow <= last)
        return false;
    // Rows with nothing in them between two data rows are rows of the sheet all the same.
    for (int r = last + 1; r < sheetRow; ++r)
        m_rows.append(TSheetRow{r, {}});
    m_rows.append(TSheetRow{sheetRow, std::move(cells)});
    return true;
}

TSheet TSheetBuilder::finish(bool date1904)
{
    TSheet sheet;
    sheet.date1904 = date1904;
    qsizetype width = m_heading.size();
    for (const TSheetRow &row : std::as_const(m_rows))
        width = std::max(width, row.cells.size());
    for (int c = 0; c < width; ++c) {
        const QString name = c < m_heading.size() ? CellText(m_heading.at(c), date1904).trimmed() : QString();
        sheet.columns << (name.isEmpty() ? QStringLiteral("F") + QString::number(c + 1) : name);
    }
    sheet.rows = std::move(m_rows);
    return sheet;
}

QDate SerialDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < (date1904 ? 0 : 1) || serial >= 2958466)
        return {};
    const qint64 days = qint64(std::floor(serial));
    if (date1904)
        return QDate(1904, 1, 1).addDays(days);
    // The 1900 base counts a 29 February 1900 that never was (serial 60).
    if (days < 60)
        return QDate(1899, 12, 31).addDays(days);
    if (days == 60)
        return QDate(1900, 2, 28);
    return QDate(1899, 12, 30).addDays(days);
}

QString SerialText(double serial, TCellKind kind, bool date1904)
{
    const double fraction = serial - std::floor(serial);
    const QTime time = QTime(0, 0).addSecs(int(std::lround(fraction * 86400)) % 86400);
    const QString timeText = time.toString(QStringLiteral("hh:mm:ss"));
    if (kind == TCellKind::Time)
        return timeText;
    const QDate date = SerialDate(serial, date1904);
    if (!date.isValid())
        return NumberText(serial);
    const QString dateText = date.toString(QStringLiteral("yyyy-MM-dd"));
    return kind == TCellKind::DateTime && time != QTime(0, 0) ? dateText + u' ' + timeText : dateText;
}

QString NumberText(double value)
{
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qlonglong(value));
    return QString::number(value, 'g', 15);
}

} // namespace Workbook
