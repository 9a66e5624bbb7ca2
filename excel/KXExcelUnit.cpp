/*
 * Writes the rows of a TExcelRows source into a one-sheet xlsx workbook through libxlsxwriter in
 * constant-memory mode, which needs cells written row by row from the top. WriteFile puts title
 * cells from row 0, a heading row under the lowest title, one sheet row per data row, then footer
 * cells. SheetWriter chooses each cell's type and format and remembers whether any write failed.
 * Export checks Refusal and writes into a temporary folder. It then hands the file to the desktop
 * or offers to save a copy.
 */
#include "excel/KXExcelUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/KXQueryUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <xlsxwriter.h>

namespace {


// A cell of the title or footer block.
struct BlockCell {
    int row;
    int column;
    QString text;
};

// Text a spreadsheet reads as the same number: no leading zeros, no trailing decimal zeros, no
// sign other than a minus (anything else stays text, so "00123" keeps its zeros).
bool IsPlainNumber(const QString &value)
{
    // A leading minus is skipped, and the rest must be digits with at most one point. For example,
    // "00123", "1.50", "1." and "+5" are refused, while "-0.5" and "123" pass.
    const QStringView v = value.startsWith(u'-') ? QStringView(value).mid(1) : QStringView(value);
    const qsizetype point = v.indexOf(u'.');
    const QStringView whole = point < 0 ? v : v.left(point);
    const QStringView fraction = point < 0 ? QStringView() : v.mid(point + 1);
    auto digits = [](QStringView part) {
        return std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // At most 15 significant digits survive a number cell unchanged.
    return !whole.isEmpty() && whole.size() + fraction.size() <= 15 && digits(whole) && digits(fraction)
           && (whole.size() == 1 || whole.front() != u'0') && (point < 0 || (!fraction.isEmpty() && fraction.back() != u'0'));
}

// A field's text without the blanks a column pads it with; leading blanks stay (they indent a
// category under its parent in the category list).
QString WithoutTrailingBlanks(const QString &text)
{
    // For example, "  abc  " becomes "  abc", and an all-blank text becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

class SheetWriter {
public:
    SheetWriter(lxw_workbook *book, lxw_worksheet *sheet) : m_sheet(sheet)
    {
        // Both formats are made on the workbook once per writer and shared by every cell that uses
        // them.
        m_text = workbook_add_format(book);
        format_set_num_format_index(m_text, 49); // the built-in text format "@"
        m_date = workbook_add_format(book);
        format_set_num_format(m_date, "yyyy-mm-dd");
    }

    bool ok() const { return m_ok; }

    // A field's value in the cell of its kind; a value that is no date or number stays text.
    void field(int row, int column, const QString &value, TExcelKind kind)
    {
        const QString text = WithoutTrailingBlanks(value);
        // A value that is blank after trimming leaves its cell empty instead of writing an empty
        // string.
        if (text.isEmpty())
            return;
        if (kind == TExcelKind::Date) {
            // A date text that ParseDate rejects falls through and is written as text.
            if (const QDate day = Engine::ParseDate(text); day.isValid()) {
                lxw_datetime cell{day.year(), day.month(), day.day(), 0, 0, 0};
                check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &cell, m_date));
                return;
            }
        } else if (kind == TExcelKind::Number && Engine::IsNumber(text)) {
            // A number-kind value is written as a number whatever its length. Only the text
            // fallback consults IsTextCell.
            check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), MoneyToNumber(text), nullptr));
            return;
        }
        string(row, column, text);
    }

    // A title or footer by the text rule: text cells keep what they hold, plain numbers become
    // numbers.
    void value(int row, int column, const QString &text)
    {
        if (text.isEmpty())
            return;
        // The text rule wins. "123456789" has 9 characters and no point, so it stays text although
        // it is a plain number, while "12345" becomes the number 12345.
        if (!TKXExcel::IsTextCell(text) && IsPlainNumber(text))
            check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toDouble(), nullptr));
        else
            string(row, column, text);
    }

    void heading(int row, int column, const QString &text)
    {
        if (!text.isEmpty())
            check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                                         nullptr));
    }

    void number(int row, int column, double value)
    {
        check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr));
    }

    // Rows must be written in order: the block is sorted first.
    void block(QList<BlockCell> cells)
    {
        // The sort is stable by row, so cells of one row keep their column order. Titles arrive as
        // (0,0),(1,0),(0,1),(1,1) and are written as (0,0),(0,1),(1,0),(1,1).
        std::stable_sort(cells.begin(), cells.end(),
                         [](const BlockCell &a, const BlockCell &b) { return a.row < b.row; });
        for (const BlockCell &c : cells)
            value(c.row, c.column, c.text);
    }

private:
    // Once false, m_ok stays false. WriteFile then stops writing rows and deletes the file.
    void check(lxw_error error) { m_ok = m_ok && error == LXW_NO_ERROR; }

    // Long texts, and texts of 9 or 10 characters without ".", in a cell formatted as text.
    void string(int row, int column, const QString &text)
    {
        check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                                     TKXExcel::IsTextCell(text) ? m_text : nullptr));
    }

    lxw_worksheet *m_sheet;
    lxw_format *m_text;
    lxw_format *m_date;
    bool m_ok = true;
};

} // namespace

bool TQueryExcelRows::IsOpen() const { return m_query.IsActive(); }
int TQueryExcelRows::RowCount() const { return m_query.RecordCount(); }
QStringList TQueryExcelRows::Texts(int row, const QStringList &fieldNames) const
{
    // Field indexes are looked up only when the asked-for names differ from the last call's.
    // WriteFile passes the same list for every row.
    if (fieldNames != m_fields) {
        m_fields = fieldNames;
        m_columns.clear();
        for (const QString &field : fieldNames)
            m_columns << m_query.FieldIndex(field);
    }
    const QVariantList values = m_query.QueryModel()->RowValues(row);
    QStringList texts;
    texts.reserve(m_columns.size());
    for (const int column : std::as_const(m_columns))
        texts << (column >= 0 ? TKXQuery::VariantText(values.value(column)) : QString());
    return texts;
}

TExcelKind TQueryExcelRows::Kind(const QString &fieldName) const
{
    const TFieldsData *description = m_query.FieldDescription(fieldName);
    if (description && description->CheckType == u"D")
        return TExcelKind::Date;
    if (description && description->CheckType == u"N")
        return TExcelKind::Number;
    return TExcelKind::Text;
}

QString TKXExcel::SheetName(const QString &reportName)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    QString name = reportName.trimmed();
    name.replace(forbidden, QStringLiteral("_"));
    // 31 characters, counting a character outside the basic plane once.
    const QList<uint> chars = name.toUcs4();
    if (chars.size() > 31)
        name = QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), 31);
    // The apostrophes are replaced after truncation, so a cut that leaves one at the end is still
    // caught.
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.endsWith(u'\''))
        name[name.size() - 1] = u'_';
    return name;
}

bool TKXExcel::IsTextCell(const QString &value)
{
    const qsizetype n = value.size();
    // For example, "123456789" (9 characters) is a text cell, "12345678.5" (10 characters with a
    // point) is not, and any 11-character text is.
    return n > 10 || ((n == 9 || n == 10) && !value.contains(u'.'));
}

QString TKXExcel::Refusal() const
{
    // The checks run in this order, so a missing source is reported before a missing name or an
    // empty source.
    if (!DataSet || !DataSet->IsOpen())
        return QStringLiteral("没有数据源");
    if (ReportName.trimmed().isEmpty())
        return QStringLiteral("没有报表名称");
    if (DataSet->RowCount() == 0)
        return QStringLiteral("没有数据");
    return {};
}

bool TKXExcel::WriteFile(const QString &fileName, const TExcelFieldArray &columns, const TExcelFieldArray &titles,
                         const TExcelFieldArray &footers, TProgress &progress) const
{
    if (!Refusal().isEmpty())
        return false;
    QFile::remove(fileName);
    // Constant-memory mode keeps row data in temporary files, which go in the target's folder.
    // tempDir holds the path until the function returns, after the workbook is closed.
    const QByteArray tempDir = QFile::encodeName(QFileInfo(fileName).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tempDir.constData());
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, SheetName(ReportName).toUtf8().constData());
    if (!sheet) {
        workbook_close(book);
        QFile::remove(fileName);
        return false;
    }
    SheetWriter out(book, sheet);

    // Titles: a label above its text, or the text alone, one entry per column. The headings go
    // below the lowest title row, so that no title is overwritten.
    QList<BlockCell> block;
    // For example, one title with a caption puts titles in rows 0 and 1 and the headings in row 2.
    // Titles without captions put the headings in row 1, and no titles put them in row 0.
    int headingRow = 0;
    for (int i = 0; i < titles.size(); ++i) {
        const TExcelFieldName &t = titles.at(i);
        if (t.FieldName.isEmpty())
            continue;
        if (!t.Caption.isEmpty()) {
            // Titles sit in sheet column i, without the serial-column shift that the headings get.
            block << BlockCell{0, i, t.Caption} << BlockCell{1, i, t.FieldName};
            headingRow = std::max(headingRow, 2);
        } else {
            block << BlockCell{0, i, t.FieldName};
            headingRow = std::max(headingRow, 1);
        }
    }
    out.block(block);

    const int shift = SerialNumber ? 1 : 0;
    if (SerialNumber)
        out.heading(headingRow, 0, QStringLiteral("序号"));
    for (int j = 0; j < columns.size(); ++j) {
        // A column with no field leaves its sheet column empty, so later columns keep their
        // places.
        if (!columns.at(j).FieldName.isEmpty())
            out.heading(headingRow, j + shift, columns.at(j).Caption);
    }

    QStringList fields;
    QList<int> places;
    QList<TExcelKind> kinds;
    // These are parallel lists built once: the field to read, its sheet column and its kind, all
    // indexed by f below.
    for (int j = 0; j < columns.size(); ++j) {
        if (!columns.at(j).FieldName.isEmpty()) {
            fields << columns.at(j).FieldName;
            places << j + shift;
            kinds << DataSet->Kind(columns.at(j).FieldName);
        }
    }
    const int rows = DataSet->RowCount();
    progress.SetMaximum(rows);
    // The loop ends at the first failed write, and the file is then deleted at the end.
    for (int r = 0; r < rows && out.ok(); ++r) {
        const int row = headingRow + 1 + r;
        if (SerialNumber)
            out.number(row, 0, r + 1);
        const QStringList texts = DataSet->Texts(r, fields);
        for (int f = 0; f < fields.size(); ++f)
            out.field(row, places.at(f), texts.value(f), kinds.at(f));
        // Progress and the stop button are checked at r = 0, 1024, 2048 and so on. A stop closes
        // the workbook and deletes the file.
        if ((r & 1023) == 0) {
            progress.SetPosition(r);
            if (progress.StopPressed()) {
                workbook_close(book);
                QFile::remove(fileName);
                return false;
            }
        }
    }

    block.clear();
    // Footers start right under the last data row, one column to the right of the titles' columns.
    // With headings in row 2 and 100 rows, they go in rows 103 and 104, column i + 1.
    const int footerRow = headingRow + 1 + rows;
    for (int i = 0; i < footers.size(); ++i) {
        const TExcelFieldName &f = footers.at(i);
        if (f.FieldName.isEmpty())
            continue;
        if (!f.Caption.isEmpty())
            block << BlockCell{footerRow, i + 1, f.Caption} << BlockCell{footerRow + 1, i + 1, f.FieldName};
        else
            block << BlockCell{footerRow, i + 1, f.FieldName};
    }
    out.block(block);
    progress.SetPosition(rows);

    // Closing writes the file out. A close error or an earlier failed cell deletes it.
    const bool written = workbook_close(book) == LXW_NO_ERROR && out.ok();
    if (!written)
        QFile::remove(fileName);
    return written;
}

bool TKXExcel::Export(const TExcelFieldArray &columns, const TExcelFieldArray &titles,
                      const TExcelFieldArray &footers, TProgress &progress) const
{
    const QString refusal = Refusal();
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return false;
    }
    // In the program's own folder, which only this user may read and which goes when the
    // program ends: the spreadsheet program reads it after this returns.
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty()) {
        ShowInfo(QStringLiteral("Excel打开过程发生错误"));
        return false;
    }
    const QString name = SheetName(ReportName) + QStringLiteral(".xlsx");
    const QString file = QDir(folder).filePath(name);
    if (!WriteFile(file, columns, titles, footers, progress)) {
        // A stop by the user is not reported as an error.
        if (!progress.StopPressed())
            ShowInfo(QStringLiteral("Excel打开过程发生错误"));
        return false;
    }
    const TDesktopOpen opened = OpenWithDesktop(file);
    if (opened == TDesktopOpen::Opened)
        return true;
    // In every other case the temporary file is removed. The result is true only when the user
    // saved a copy.
    const bool saved = opened == TDesktopOpen::SaveCopy && SaveCopyAs(file, name, QStringLiteral("Excel|*.xlsx"));
    QFile::remove(file);
    return saved;
}
