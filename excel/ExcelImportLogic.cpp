/*
 * Imports the rows of a sheet into the archive intake table or into one archive's detail table.
 * TExcelImport binds sheet columns to table columns by header, and Convert checks each cell
 * against the column's kind and width. Preview runs Convert over the rows without writing
 * anything, while Run writes them inside one transaction. KeySource plans unique, time-ordered
 * record keys before the insert loop starts. NumberSource gives serial numbers to rows that bring
 * none. Any failure inside Run returns before the commit, with its counts cleared.
 */
#include "excel/ExcelImportLogic.h"

#include "data/BulkInsertUnit.h"
#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kIntakeTable = QStringLiteral("KX_TARCHIVE_MASTER_TABLE");
const QString kMasterTable = QStringLiteral("KX_ARCHIVE_MASTER_TABLE");
const QString kDetailTable = QStringLiteral("KX_ARCHIVE_DETAIL_TABLE");
const QString kDashes = QString(50, u'-');
// Total key width. With prefix "C" the counter has 3 digits (1000 keys a second); with no prefix
// it has 4 (10000).
constexpr int kKeyWidth = 16;

QString Quoted(const QString &text) { return u'"' + text + u'"'; }

// Record keys of imported rows: prefix, a time stamp "yymmddhhnnss" and a counter, 16 characters
// in all. A run takes the seconds before the one it starts in, back to the newest stamp already
// stored, as many as its rows need, each counted on after the keys stored under it; when they
// hold too few keys, the clock brings the next second. So the keys stay unique and in the order
// the rows came, and none is later than the clock, however many rows come in one second.
class KeySource {
public:
    // Plans from the current second backwards. If the free seconds cannot hold all the keys, it
    // sleeps to the next whole second and plans again, because the new second adds room. It stays
    // invalid, making next return empty, when a query fails or Stop is pressed while waiting.
    KeySource(const QString &prefix, const QString &column, const QStringList &tables, qsizetype keys,
              TProgress &progress)
        : m_prefix(prefix), m_column(column), m_tables(tables), m_digits(kKeyWidth - 12 - int(prefix.size())),
          m_limit(qlonglong(std::pow(10, m_digits)))
    {
        for (;;) {
            QDateTime now = QDateTime::currentDateTime();
            // Milliseconds are dropped so that now lines up with the whole-second stamps.
            now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
            const std::optional<TPlan> plan = planned(now, keys);
            if (!plan)
                return;
            if (plan->second) {
                m_stamps = plan->first;
                m_valid = true;
                return;
            }
            if (progress.StopPressed())
                return;
            QThread::msleep(ulong(1000 - QTime::currentTime().msec()));
        }
    }

    // Empty when the keys planned have run out or could not be planned.
    QString next()
    {
        // Keys come from the oldest planned second first. When a second's counter reaches the
        // limit, the next second is used. For example, a counter of 9998 with limit 10000 gives
        // …9998 and …9999, then moves on.
        while (m_valid && !m_stamps.isEmpty()) {
            Stamp &stamp = m_stamps.first();
            if (stamp.counter < m_limit)
                return m_prefix + stamp.stamp + ZeroPad(QString::number(stamp.counter++), m_digits);
            m_stamps.removeFirst();
        }
        return {};
    }

private:
    // Without a stored stamp, a run looks no further back than this.
    static constexpr int kMaxSecondsBack = 100000;

    struct Stamp {
        QString stamp;
        qlonglong counter; // the next one free
    };
    // The seconds, oldest first, and whether they hold the keys.
    using TPlan = std::pair<QList<Stamp>, bool>;

    // The newest key stored at or before now marks the floor, and each second from now down to it
    // is checked. A second's next counter is one past its highest stored key, so the floor second
    // goes on after that key. Example with 4 digits: a highest stored counter of 0041 leaves 42 as
    // next and 9958 keys of room.
    std::optional<TPlan> planned(const QDateTime &now, qsizetype keys) const
    {
        const QString format = QStringLiteral("yyMMddhhmmss");
        const std::optional<QString> newest = highest(QString(12, u'0') + QString(m_digits, u'0'),
                                                      now.toString(format) + QString(m_digits, u'9'));
        if (!newest)
            return std::nullopt;
        // Stamps carry the year without its century.
        QDateTime floor = QDateTime::fromString(QStringLiteral("20") + newest->mid(m_prefix.size(), 12),
                                                QStringLiteral("yyyyMMddhhmmss"));
        if (!floor.isValid())
            floor = now.addSecs(-kMaxSecondsBack);
        TPlan plan;
        qsizetype room = 0;
        for (QDateTime second = now; room < keys && second >= floor; second = second.addSecs(-1)) {
            const QString stamp = second.toString(format);
            const std::optional<QString> last = highest(stamp + QString(m_digits, u'0'), stamp + QString(m_digits, u'9'));
            if (!last)
                return std::nullopt;
            const QString counter = last->isEmpty() ? QString() : last->right(m_digits);
            // A counter holding anything but digits makes its second count as full, so that second
            // is skipped.
            const bool digits = std::all_of(counter.begin(), counter.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            const qlonglong next = !digits ? m_limit : counter.isEmpty() ? 0 : counter.toLongLong() + 1;
            if (next >= m_limit)
                continue;
            plan.first.prepend({stamp, next});
            room += m_limit - next;
        }
        // The second member of the plan tells the constructor whether to wait for more seconds.
        plan.second = room >= keys;
        return plan;
    }

    // The highest stored key from prefix + low to prefix + high; empty when none.
    std::optional<QString> highest(const QString &low, const QString &high) const
    {
        QString found;
        for (const QString &table : m_tables) {
            QSqlQuery q(Engine::Database());
            q.prepare(QStringLiteral("SELECT MAX(") + m_column + QStringLiteral(") FROM ") + table
                      + QStringLiteral(" WHERE ") + m_column + QStringLiteral(" BETWEEN ? AND ?"));
            q.addBindValue(m_prefix + low);
            q.addBindValue(m_prefix + high);
            if (!q.exec() || !q.next())
                return std::nullopt;
            found = std::max(found, q.value(0).toString());
        }
        return found;
    }

    QString m_prefix;
    QString m_column;
    QStringList m_tables;
    int m_digits;
    qlonglong m_limit;
    QList<Stamp> m_stamps;
    bool m_valid = false;
};

// Numbers for rows that bring none: the serial after the stored maximum, skipping those taken.
class NumberSource {
public:
    // sql: the maximum serial; head: written before the serial (the year of archive numbers).
    NumberSource(const QString &sql, const QVariantList &binds, const QString &head, int digits)
        : m_head(head), m_digits(digits)
    {
        QSqlQuery q(Engine::Database());
        q.prepare(Engine::TranslateSql(sql));
        for (const QVariant &v : binds)
            q.addBindValue(v);
        const QString max = q.exec() && q.next() ? q.value(0).toString() : QString();
        // The stored maximum is padded with zeros and cut to the serial width before being parsed.
        // With none stored this gives all zeros, so numbering starts at 1.
        m_next = qlonglong(MoneyToNumber((max + QStringLiteral("000000000")).left(digits))) + 1;
    }

    // Run adds every number it inserts here, typed ones included, so later automatic numbers skip
    // them.
    QSet<QString> taken;

    // Empty when the serial has run out of digits.
    QString next()
    {
        // With 4 digits the last serial is 9999. The next one, 10000, is too wide, so an empty
        // string is returned.
        for (;;) {
            const QString serial = QString::number(m_next++);
            if (serial.size() > m_digits)
                return {};
            const QString number = m_head + ZeroPad(serial, m_digits);
            if (!taken.contains(number))
                return number;
        }
    }

private:
    QString m_head;
    int m_digits;
    qlonglong m_next = 1;
};

} // namespace

QString TImportResult::Closing(const QString &done) const
{
    QString text = done + QStringLiteral("\n共导入") + QString::number(imported) + QStringLiteral("行资料");
    if (leftOut > 0)
        text += QStringLiteral(",") + QString::number(leftOut) + QStringLiteral("行有错误没有导入");
    return text;
}

QString TImportPreview::Summary() const
{
    QString text = QStringLiteral("共") + QString::number(rowCount) + QStringLiteral("行资料");
    if (errorRows > 0)
        text += QStringLiteral(",") + QString::number(rowCount - errorRows) + QStringLiteral("行可以导入,")
                + QString::number(errorRows) + QStringLiteral("行有错误不能导入");
    return text;
}

TImportTarget TImportTarget::Intake(const QString &typeCode, bool autoNumber, const TFieldDefinitions &definitions)
{
    return {false, typeCode, {}, autoNumber, definitions};
}

TImportTarget TImportTarget::Items(const QString &archiveKey, bool autoNumber, const TFieldDefinitions &definitions)
{
    return {true, {}, archiveKey, autoNumber, definitions};
}

QString TImportTarget::Table() const { return Detail ? kDetailTable : kIntakeTable; }

// Each UTF-16 unit below 0x80 counts one byte and any other counts two. For example "ab中" counts
// 4, which is the measure the column widths use.
int TExcelImport::GbkLength(const QString &text)
{
    int bytes = 0;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    return bytes;
}

// A pair is dropped when it names no column of the target table or a reserved one. A kept pair
// adds a field even if no sheet header matches it, and such a field stays null in every row.
TExcelImport::TExcelImport(const TSheet &sheet, const QList<TImportPair> &pairs, TImportTarget target)
    : m_sheet(sheet), m_target(std::move(target))
{
    // Only the table's own user columns are ever written; keys, owners and stamps are the run's.
    static const QStringList reserved{"ARCHIVE_RECORD_ID", "ARCHIVE_TYPE_ID", "DETAIL_RECORD_ID", "CREATE_NAME",
                                      "CREATE_DATE", "EDIT_NAME", "EDIT_DATE"};
    for (const TImportPair &pair : pairs) {
        const Schema::Column *column = Schema::FindColumn(m_target.Table(), pair.FieldName);
        if (!column || reserved.contains(column->name))
            continue;
        FieldInfo info;
        info.name = column->name;
        info.title = title(column->name);
        // Any column type other than date or text is read as a number.
        info.kind = column->type == Schema::ColType::Date    ? FieldInfo::Date
                    : column->type == Schema::ColType::Text  ? FieldInfo::Text
                                                             : FieldInfo::Number;
        info.width = column->width;
        m_fields << info;
        // A sheet column takes the first pair that names it.
        for (int c = 0; c < m_sheet.columns.size(); ++c) {
            if (m_sheet.columns.at(c).trimmed() != pair.ExcelName.trimmed())
                continue;
            bool bound = false;
            for (const Binding &b : std::as_const(m_bindings))
                bound = bound || b.column == c;
            if (!bound)
                m_bindings << Binding{c, int(m_fields.size()) - 1};
        }
    }
}

QString TExcelImport::title(const QString &fieldName) const
{
    const TFieldDefinition *d = FieldDefinitions::Find(m_target.Definitions, fieldName);
    return d && !d->DisplayName.isEmpty() ? d->DisplayName : fieldName;
}

QStringList TExcelImport::Fields() const
{
    QStringList names;
    for (const FieldInfo &f : m_fields)
        names << f.name;
    return names;
}

// Values are indexed like the fields. A field stays null when it has no binding, its cell is
// blank, or its cell has an error. Each message starts with the row number as the sheet shows it.
TImportRow TExcelImport::Convert(int row) const
{
    TImportRow out;
    out.values.resize(m_fields.size());
    const auto at = [&] { return QStringLiteral("第") + QString::number(m_sheet.sheetRow(row)) + QStringLiteral("行: "); };
    for (const Binding &b : m_bindings) {
        const FieldInfo &f = m_fields.at(b.field);
        const TSheetCell cell = m_sheet.cell(row, b.column);
        QVariant &value = out.values[b.field];
        value = QVariant();
        if (cell.isBlank())
            continue;
        switch (f.kind) {
        case FieldInfo::Text: {
            // Width is checked in the byte measure of GbkLength. A width of 10 is reported as 10
            // Latin characters or 5 Chinese ones.
            const QString text = Workbook::CellText(cell, m_sheet.date1904).trimmed();
            if (!IsStorableText(text))
                out.errors << at() + UnstorableMessage(f.title);
            else if (f.width > 0 && GbkLength(text) > f.width)
                out.errors << at() + f.title + QStringLiteral("的内容太长,最多只能有") + QString::number(f.width)
                                  + QStringLiteral("个英文字符(") + QString::number(f.width / 2)
                                  + QStringLiteral("个汉字)");
            else
                value = text;
            break;
        }
        case FieldInfo::Number:
            // A boolean cell is stored as its number.
            if (cell.kind == TCellKind::Number || cell.kind == TCellKind::Bool)
                value = cell.number;
            else if (cell.kind == TCellKind::Text && Engine::IsNumber(cell.text))
                value = MoneyToNumber(cell.text);
            else
                out.errors << at() + f.title + Quoted(Workbook::CellText(cell, m_sheet.date1904).trimmed())
                                  + QStringLiteral("不是数字");
            break;
        case FieldInfo::Date: {
            QDate date;
            // A serial number is a date only in a cell formatted as one; any other cell is read as
            // the text it shows, whichever kind of file it comes from.
            if (cell.kind == TCellKind::Date || cell.kind == TCellKind::DateTime)
                date = Workbook::CellDate(cell, m_sheet.date1904);
            else if (cell.kind == TCellKind::Number || cell.kind == TCellKind::Text)
                date = Engine::ParseDate(Workbook::CellText(cell, m_sheet.date1904));
            // Dates are stored as ISO text. Cells of any other kind, such as booleans, leave the
            // date invalid and become errors.
            if (date.isValid())
                value = date.toString(Qt::ISODate);
            else
                out.errors << at() + f.title + Quoted(Workbook::CellText(cell, m_sheet.date1904).trimmed())
                                  + QStringLiteral("不是日期");
            break;
        }
        }
    }
    return out;
}

// The empty counter counts every blank row seen, not just consecutive ones. When it reaches
// kEmptyRowLimit the scan stops, and cutShort records whether any row with cells comes after.
QList<int> TExcelImport::rowsToTake(bool *cutShort) const
{
    QList<int> rows;
    int empty = 0;
    *cutShort = false;
    for (int r = 0; r < m_sheet.rowCount(); ++r) {
        // A row of blank cells comes from the reader without cells.
        if (m_sheet.cellCount(r) > 0) {
            rows << r;
            continue;
        }
        if (++empty < kEmptyRowLimit)
            continue;
        // The run ends here; say so when rows with data follow.
        for (int rest = r + 1; rest < m_sheet.rowCount() && !*cutShort; ++rest)
            *cutShort = m_sheet.cellCount(rest) > 0;
        break;
    }
    return rows;
}

// Every taken row is converted and counted. Only the first rows rows are kept for display. Whole
// rows of error messages are added until the list holds at least rows entries.
TImportPreview TExcelImport::Preview(int rows) const
{
    TImportPreview preview;
    for (const FieldInfo &f : m_fields)
        preview.titles << f.title;
    bool cutShort = false;
    const QList<int> taken = rowsToTake(&cutShort);
    preview.rowCount = int(taken.size());
    for (int r : taken) {
        const TImportRow row = Convert(r);
        if (!row.errors.isEmpty()) {
            ++preview.errorRows;
            if (preview.errors.size() < rows)
                preview.errors << row.errors;
        }
        if (preview.rows.size() < rows) {
            QStringList texts;
            for (const QVariant &v : row.values)
                texts << (v.typeId() == QMetaType::Double ? Workbook::NumberText(v.toDouble()) : v.toString());
            preview.rows << texts;
            preview.sheetRows << m_sheet.sheetRow(r);
            preview.failed << !row.errors.isEmpty();
        }
    }
    return preview;
}

// Order of work: refresh the work date, pick the rows, open the transaction, clear intake rows,
// read the stored item numbers, set up numbering, plan keys (which may wait), then insert, write
// the log and commit. fail empties the counts and lines, so a failed run reports nothing imported.
TImportResult TExcelImport::Run(TProgress &progress) const
{
    TImportResult result;
    const QString noun = m_target.Detail ? QStringLiteral("档案明细") : QStringLiteral("档案资料");
    const QString failed = noun + QStringLiteral("导入过程发生错误,本次导入的资料全部没有保存");
    auto fail = [&result](const QString &message) {
        result.outcome = TImportResult::Failed;
        result.message = message;
        result.imported = 0;
        result.leftOut = 0;
        result.lines.clear();
        return result;
    };
    RefreshWorkDate();
    bool cutShort = false;
    const QList<int> rows = rowsToTake(&cutShort);
    progress.SetMaximum(rows.size());

    Engine::TTransaction transaction;
    if (!transaction.active())
        return fail(failed);
    QSqlQuery q(Engine::Database());
    const QString numberField = m_target.Detail ? QStringLiteral("DETAIL_ARCHIVE_ID") : QStringLiteral("ARCHIVE_ID");
    // Intake rows are deleted for the root of the chosen type code only; other categories' rows
    // stay.
    if (!m_target.Detail) {
        // Only the chosen first-level category's intake rows make way for the sheet.
        if (!q.exec(Engine::TranslateSql(QStringLiteral("DELETE FROM ") + kIntakeTable + QStringLiteral(" WHERE ")
                                         + TypeCodeConditionOf(TypeCodeRoot(m_target.TypeCode)))))
            return fail(QStringLiteral("档案临时中转库现有的记录删除过程发生错误"));
    }

    // This is -1 when no pair maps the number column. Automatic numbers then go to a column added
    // at the end.
    const int numberIndex = int(Fields().indexOf(numberField));
    std::optional<NumberSource> numbers;
    QSet<QString> itemNumbers; // numbers of the archive's items, which must not repeat
    if (m_target.Detail) {
        q.prepare(QStringLiteral("SELECT DETAIL_ARCHIVE_ID FROM ") + kDetailTable
                  + QStringLiteral(" WHERE ARCHIVE_RECORD_ID = ?"));
        q.addBindValue(m_target.ArchiveKey);
        if (!q.exec())
            return fail(failed);
        while (q.next())
            itemNumbers.insert(q.value(0).toString());
    }
    // Record numbers are the work year's four digits plus a 6-digit serial; item numbers are a
    // 4-digit serial within the archive.
    if (m_target.AutoNumber) {
        // Only numbers count: a typed "A-1" would count as 0.
        const QString itemSerial = QStringLiteral("SUBSTRING(DETAIL_ARCHIVE_ID FROM 1 FOR 4)");
        const QString archiveSerial = QStringLiteral("SUBSTRING(ARCHIVE_ID FROM 5 FOR 6)");
        if (m_target.Detail)
            numbers.emplace(QStringLiteral("SELECT MAX(") + itemSerial + QStringLiteral(") FROM ") + kDetailTable
                                + QStringLiteral(" WHERE ARCHIVE_RECORD_ID = ? AND ") + DigitsOnlyCondition(itemSerial),
                            QVariantList{m_target.ArchiveKey}, QString(), 4);
        else
            numbers.emplace(QStringLiteral("SELECT MAX(") + archiveSerial + QStringLiteral(") FROM ") + kIntakeTable
                                + QStringLiteral(" WHERE SUBSTRING(ARCHIVE_ID FROM 1 FOR 4) = ? AND ")
                                + DigitsOnlyCondition(archiveSerial),
                            QVariantList{WorkDate.left(4)}, WorkDate.left(4), 6);
    }
    // Keys are planned for every taken row, including rows that will fail, so the planned keys
    // never run short of the rows written.
    KeySource keys = m_target.Detail
                         ? KeySource(QStringLiteral("C"), QStringLiteral("DETAIL_RECORD_ID"), {kDetailTable}, rows.size(),
                                     progress)
                         : KeySource(QString(), QStringLiteral("ARCHIVE_RECORD_ID"), {kIntakeTable, kMasterTable},
                                     rows.size(), progress);

    // Values are built at the loop's end in this same order: key, owner, creator, date, the
    // fields, then any added number column.
    QStringList columns{m_target.Detail ? QStringLiteral("DETAIL_RECORD_ID") : QStringLiteral("ARCHIVE_RECORD_ID"),
                        m_target.Detail ? QStringLiteral("ARCHIVE_RECORD_ID") : QStringLiteral("ARCHIVE_TYPE_ID"),
                        QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE")};
    columns << Fields();
    const bool numberColumnAdded = numbers && numberIndex < 0;
    if (numberColumnAdded)
        columns << numberField;
    TBulkInsert insert(m_target.Table(), columns);
    if (!insert.isValid())
        return fail(failed);
    QVariantList values;

    const QString owner = m_target.Detail ? m_target.ArchiveKey : m_target.TypeCode;
    const QString rowNoun = m_target.Detail ? QStringLiteral("档案明细:") : QStringLiteral("档案记录:");
    const QString rowFailure = m_target.Detail ? QStringLiteral("该档案明细导入过程发生错误，没能导入到数据库中")
                                               : QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");
    for (int i = 0; i < rows.size(); ++i) {
        // Progress and Stop are checked on the first row and on every 256th row after it.
        if ((i & 255) == 0) {
            progress.SetPosition(i);
            if (progress.StopPressed()) {
                result = fail(QStringLiteral("导入已停止,本次导入的资料全部没有保存"));
                result.outcome = TImportResult::Stopped;
                return result;
            }
        }
        TImportRow row = Convert(rows.at(i));
        QString number = numberIndex >= 0 ? row.values.at(numberIndex).toString() : QString();
        // Only error-free rows with no typed number draw a serial, so rows with errors use none.
        if (row.errors.isEmpty() && number.isEmpty() && numbers) {
            number = numbers->next();
            if (number.isEmpty())
                row.errors << QStringLiteral("第") + QString::number(m_sheet.sheetRow(rows.at(i)))
                                  + QStringLiteral("行: ") + title(numberField) + QStringLiteral("的自动编号已用完");
        }
        // Repeats are checked only for detail targets, against stored items and items written
        // earlier in this run.
        if (m_target.Detail && row.errors.isEmpty() && !number.isEmpty() && itemNumbers.contains(number))
            row.errors << QStringLiteral("第") + QString::number(m_sheet.sheetRow(rows.at(i)))
                              + QStringLiteral("行: ") + title(numberField) + Quoted(number) + QStringLiteral("重复");
        if (!row.errors.isEmpty()) {
            result.lines << rowNoun + m_sheet.text(rows.at(i), 1).trimmed() << row.errors << rowFailure
                         << kDashes;
            ++result.leftOut;
            continue;
        }
        // An exhausted or unplanned key fails the whole run.
        const QString key = keys.next();
        if (key.isEmpty())
            return fail(failed);
        values = {key, owner, UserName, WorkDate};
        for (int f = 0; f < row.values.size(); ++f)
            values << (f == numberIndex && !number.isEmpty() ? QVariant(number) : row.values.at(f));
        if (numberColumnAdded)
            values << (number.isEmpty() ? QVariant() : QVariant(number));
        if (!insert.insert(values))
            return fail(failed);
        if (numbers)
            numbers->taken.insert(number);
        itemNumbers.insert(number);
        ++result.imported;
    }
    if (cutShort)
        result.lines << QStringLiteral("已有") + QString::number(kEmptyRowLimit)
                            + QStringLiteral("个空行,后面的资料没有导入");
    progress.SetPosition(rows.size());
    // A failure to write the log entry fails the run just as a failed commit does.
    if (!OperationLog::Note(QStringLiteral("导入"), QStringLiteral("EXCEL导入") + noun + QStringLiteral(" ")
                                                       + QString::number(result.imported) + QStringLiteral(" 条"))
        || !transaction.commit())
        return fail(failed);
    result.outcome = TImportResult::Done;
    return result;
}
