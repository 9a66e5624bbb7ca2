/*
 * Keeps a read sheet packed and builds it from a reader's rows. Each data row ends at an offset in
 * m_rowEnd into a deque of cells, and each text is a numbered span of one long string whose ends
 * are in m_textEnd. The builder takes shared texts first, then rows in rising order; the first row
 * holding anything becomes the heading, and finish names the columns and hands the sheet over. The
 * Workbook functions turn stored numbers and serials into what a spreadsheet shows.
 */
#include "excel/SheetLogic.h"

#include <QTime>
#include <algorithm>
#include <cmath>

int TSheet::cellCount(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    // A row's cells run from the previous row's end to its own: with m_rowEnd {3, 3, 5}, row 1 has
    // 0 cells and row 2 has 2.
    return m_rowEnd.at(size_t(row)) - (row == 0 ? 0 : m_rowEnd.at(size_t(row) - 1));
}

QString TSheet::storedText(qint32 text) const
{
    if (text < 0)
        return {};
    // Text n spans from the end of text n-1 to its own end: with m_texts "abcde" and m_textEnd {2,
    // 5}, text 1 is "cde".
    const qint32 from = text == 0 ? 0 : m_textEnd.at(size_t(text) - 1);
    return m_texts.mid(from, m_textEnd.at(size_t(text)) - from);
}

TSheetCell TSheet::cell(int row, int column) const
{
    if (column < 0 || column >= cellCount(row))
        return {};
    const TStoredCell &stored = m_cells.at(size_t(m_rowEnd.at(size_t(row)) - cellCount(row) + column));
    TSheetCell out;
    out.text = storedText(stored.text);
    out.number = stored.number;
    out.kind = stored.kind;
    return out;
}

QString TSheet::text(int row, int column) const { return Workbook::CellText(cell(row, column), date1904); }

namespace Workbook {

QString CellText(const TSheetCell &cell, bool date1904)
{
    // A text the reader kept, such as ISO date text, is shown as it is; otherwise the text is made
    // from the number by kind.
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
    // Only the first ten characters, the yyyy-MM-dd part, are read, so a time after them is
    // ignored.
    return cell.text.isEmpty() ? SerialDate(cell.number, date1904) : QDate::fromString(cell.text.left(10), Qt::ISODate);
}

qint32 TSheetBuilder::addText(QStringView text)
{
    // Once a text passes the bound the builder stays in overflow, and addShared and add refuse
    // everything after.
    if (m_sheet.m_texts.size() + text.size() > kMaxTextUnits) {
        m_overflow = true;
        return -1;
    }
    m_sheet.m_texts.append(text);
    m_sheet.m_textEnd.push_back(qint32(m_sheet.m_texts.size()));
    return qint32(m_sheet.m_textEnd.size() - 1);
}

QStringView TSheetBuilder::storedText(qint32 text) const
{
    const qint32 from = text == 0 ? 0 : m_sheet.m_textEnd.at(size_t(text) - 1);
    // The view points into m_texts and must be used before the next addText, which may move the
    // string.
    return QStringView(m_sheet.m_texts).mid(from, m_sheet.m_textEnd.at(size_t(text)) - from);
}

bool TSheetBuilder::addShared(QStringView text)
{
    // Shared texts are taken only before the heading, and the heading's texts never go through
    // addText, so shared text n is stored text n.
    if (m_headingRow != 0 || m_overflow || addText(text) < 0)
        return false;
    ++m_shared;
    return true;
}

bool TSheetBuilder::add(int sheetRow, QList<TSheetCell> cells, const QList<int> &shared)
{
    if (m_overflow || sheetRow < 1 || sheetRow > kMaxRows || cells.size() > kMaxColumns)
        return false;
    // The stored text of each cell: a shared one, or one to add.
    std::vector<qint32> texts(size_t(cells.size()), -1);
    for (int column : shared) {
        if (column < 0 || column >= cells.size())
            return false;
        const double number = cells.at(column).number;
        // The negated test also refuses NaN; the cell's number is zeroed, as it held a text's
        // index and not a value.
        if (!(number >= 0 && number < m_shared))
            return false;
        texts[size_t(column)] = qint32(number);
        cells[column].number = 0;
    }
    auto blank = [&](qsizetype c) {
        const TSheetCell &cell = cells.at(c);
        if (texts[size_t(c)] < 0)
            return cell.isBlank();
        return cell.kind == TCellKind::Text && storedText(texts[size_t(c)]).trimmed().isEmpty();
    };
    // A row left with no cells is accepted but not stored, so it neither becomes the heading nor
    // counts as a row unless a later row comes after it.
    while (!cells.isEmpty() && blank(cells.size() - 1))
        cells.removeLast();
    if (cells.isEmpty())
        return true;
    m_cellCount += cells.size();
    if (m_cellCount > kMaxCells)
        return false;
    // The heading is kept apart from the packed cells, so its shared texts are copied into the
    // cells themselves.
    if (m_headingRow == 0) {
        m_headingRow = sheetRow;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (texts[size_t(c)] >= 0)
                cells[c].text = storedText(texts[size_t(c)]).toString();
        }
        m_heading = std::move(cells);
        return true;
    }
    const int last = m_sheet.m_rowSheet.empty() ? m_headingRow : m_sheet.m_rowSheet.back();
    if (sheetRow <= last)
        return false;
    // Rows with nothing in them between two data rows are rows of the sheet all the same.
    const qint32 end = qint32(m_sheet.m_cells.size());
    // With the heading on row 1 and data rows 2 and 5, rows 3 and 4 are stored with no cells, each
    // ending where row 2 ends.
    for (int r = last + 1; r < sheetRow; ++r) {
        m_sheet.m_rowSheet.push_back(r);
        m_sheet.m_rowEnd.push_back(end);
    }
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const TSheetCell &cell = cells.at(c);
        TSheet::TStoredCell stored{cell.number, texts[size_t(c)], cell.kind};
        if (blank(c))
            stored = {0, -1, TCellKind::Empty};
        else if (stored.text < 0 && !cell.text.isEmpty() && (stored.text = addText(cell.text)) < 0)
            return false;
        m_sheet.m_cells.push_back(stored);
    }
    m_sheet.m_rowSheet.push_back(sheetRow);
    m_sheet.m_rowEnd.push_back(qint32(m_sheet.m_cells.size()));
    return true;
}

TSheet TSheetBuilder::finish(bool date1904)
{
    TSheet sheet = std::move(m_sheet);
    m_sheet = TSheet();
    sheet.date1904 = date1904;
    qsizetype width = m_heading.size();
    for (int r = 0; r < sheet.rowCount(); ++r)
        width = std::max<qsizetype>(width, sheet.cellCount(r));
    for (int c = 0; c < width; ++c) {
        const QString name = c < m_heading.size() ? CellText(m_heading.at(c), date1904).trimmed() : QString();
        // A column whose heading is blank or missing is named by position: the third becomes "F3".
        sheet.columns << (name.isEmpty() ? QStringLiteral("F") + QString::number(c + 1) : name);
    }
    return sheet;
}

QDate SerialDate(double serial, bool date1904)
{
    // Serial 2958465 is 9999-12-31 in the 1900 base; that base starts at serial 1, the 1904 base
    // at 0.
    if (!std::isfinite(serial) || serial < (date1904 ? 0 : 1) || serial >= 2958466)
        return {};
    const qint64 days = qint64(std::floor(serial));
    if (date1904)
        return QDate(1904, 1, 1).addDays(days);
    // The 1900 base counts a 29 February 1900 that never was (serial 60).
    if (days < 60)
        return QDate(1899, 12, 31).addDays(days);
    // Serial 59 is 1900-02-28 by the line before; day 60 is given as 1900-02-28 too, and from 61
    // the base moves back a day, so 61 is 1900-03-01.
    if (days == 60)
        return QDate(1900, 2, 28);
    return QDate(1899, 12, 30).addDays(days);
}

QString SerialText(double serial, TCellKind kind, bool date1904)
{
    const double fraction = serial - std::floor(serial);
    // The fraction becomes whole seconds: 0.75 is 64800, 18:00:00; a fraction rounding to 86400
    // wraps to 00:00:00 without moving the date.
    const QTime time = QTime(0, 0).addSecs(int(std::lround(fraction * 86400)) % 86400);
    const QString timeText = time.toString(QStringLiteral("hh:mm:ss"));
    if (kind == TCellKind::Time)
        return timeText;
    const QDate date = SerialDate(serial, date1904);
    if (!date.isValid())
        return NumberText(serial);
    const QString dateText = date.toString(QStringLiteral("yyyy-MM-dd"));
    // A date-time at midnight shows the date alone.
    return kind == TCellKind::DateTime && time != QTime(0, 0) ? dateText + u' ' + timeText : dateText;
}

QString NumberText(double value)
{
    // Whole numbers below 1e15 show without decimals, so 42.0 is "42"; others take up to 15
    // significant digits.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qlonglong(value));
    return QString::number(value, 'g', 15);
}

} // namespace Workbook
