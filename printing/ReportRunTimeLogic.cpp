/*
 * Turns a converted template and bound data sets into finished page streams. Build parses the
 * script into role bindings and variables, then runs a Pass twice: the first only counts pages,
 * and the second, knowing the page count, writes each page. A Pass takes the first line holding a
 * "#" cell as the detail line. Lines above it form the header and lines below it the closing.
 * Closing lines without a "`SUM(" cell are the footer used on pages before the last. Detail rows
 * are added until the page overflows, and the last row is then carried to the next page. Page
 * numbers and totals are filled in only when a page is written.
 */
#include "printing/ReportRunTimeLogic.h"

#include "printing/ReportFormatLogic.h"
#include "printing/ReportStreamLogic.h"

#include <array>
#include <exception>

namespace ReportRunTime {

namespace {

const QString kSumAllZero = QStringLiteral("模板中`SumAll()括号内参数不应为零");
const QString kSumPageZero = QStringLiteral("模板中`Sumpage()括号内参数不应为零");
const QString kSumAllError = QStringLiteral("统计时发生错误，请检查`SumAll()设置是否正确");
const QString kSumPageError = QStringLiteral("统计时发生错误，请检查`Sumpage()设置是否正确");

// The first character (the function mark) is dropped and the rest is uppercased, so "`pagenum"
// gives "PAGENUM".
QString FunctionName(const QString &text) { return text.mid(1).toUpper(); }

bool IsFunction(const QString &text) { return text.startsWith(kFunctionMark); }

bool IsPageFunction(const QString &name)
{
    // These are left untouched by buildLine and filled by fillPageCell once the page number and
    // totals are known.
    return name.startsWith(QLatin1StringView("PAGENUM")) || name.startsWith(QLatin1StringView("SUMPAGE("))
           || name.startsWith(QLatin1StringView("SUM("));
}

bool IsDataCell(const QString &text) { return text.startsWith(u'@') || text.startsWith(u'#'); }

QString WithoutBlanks(QString s)
{
    s.remove(u' ');
    s.remove(u'\t');
    return s;
}

struct TCellRef {
    QString Role;
    QString Field;
};

// "@ Main . Qty" gives role "MAIN" and field "Qty": blanks are removed from both, and only the
// role is uppercased. Without a dot the field is empty, and dataText then yields empty text.
TCellRef RefOf(const QString &text)
{
    const QString body = text.mid(1);
    const qsizetype dot = body.indexOf(u'.');
    if (dot < 0)
        return {WithoutBlanks(body).toUpper(), QString()};
    return {WithoutBlanks(body.left(dot)).toUpper(), WithoutBlanks(body.mid(dot + 1))};
}

// A placeholder's name when text opens with open and closes with close later on.
bool PlaceholderName(const QString &text, QChar open, QChar close, QString *name)
{
    if (!text.startsWith(open))
        return false;
    // The close is searched from index 1, so "{Price}x" gives "Price" and the text after the close
    // is dropped.
    const qsizetype end = text.indexOf(close, 1);
    if (end < 0)
        return false;
    *name = text.mid(1, end - 1).trimmed();
    return true;
}

// The first field with the caption and the right kind wins when captions repeat.
const TPrintField *FieldWithCaption(const TPrintFieldsArray &fields, const QString &caption, bool detail)
{
    for (const TPrintField &f : fields) {
        if (f.Caption == caption && (detail ? f.Detail : f.Master))
            return &f;
    }
    return nullptr;
}

// Line heights without measuring twice: the larger of the set height and what the cells need.
int SingleLineHeight(const TReportLine &line, TTextMeasurer &measure)
{
    // Merges are ignored; buildRow clears them on detail rows before this is used.
    int computed = 0;
    for (const TReportCell &cell : line.Cells)
        computed = qMax(computed, qMax(cell.MinHeight, ReportLayout::RequiredHeight(cell, measure)));
    return qMax(computed, line.SetHeight);
}

bool HasCellStarting(const TReportLine &line, const QString &head)
{
    for (const TReportCell &cell : line.Cells) {
        if (cell.Text.startsWith(head, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// A caption that matches no field leaves the cell as typed, while any "<...>" becomes a function
// or variable whatever its name.
void ConvertPlaceholders(TReportTemplate &report, const TPrintFieldsArray &fields)
{
    for (TReportLine &line : report.Lines) {
        for (TReportCell &cell : line.Cells) {
            QString name;
            if (PlaceholderName(cell.Text, u'{', u'}', &name)) {
                if (const TPrintField *f = FieldWithCaption(fields, name, false))
                    cell.Text = u'@' + f->Role + u'.' + f->FieldName;
            } else if (PlaceholderName(cell.Text, u'[', u']', &name)) {
                if (const TPrintField *f = FieldWithCaption(fields, name, true))
                    cell.Text = u'#' + f->Role + u'.' + f->FieldName;
            } else if (PlaceholderName(cell.Text, u'<', u'>', &name)) {
                cell.Text = kFunctionMark + name;
            }
        }
    }
}

// Names are stored uppercased, so lookups ignore case; an unknown name gives empty text.
void TReportBuilder::SetVariable(const QString &name, const QString &value) { m_variables.insert(name.toUpper(), value); }

QString TReportBuilder::Variable(const QString &name) const { return m_variables.value(name.toUpper()); }

// Bindings are rebuilt on each Build. For "SetDataSet(main, Form1.Query);" the command is
// SETDATASET, first is "main" and second is "Form1.Query". The value is everything after the first
// comma, so a variable value may hold commas. Lines without brackets or a comma are skipped. Of
// several keys equal apart from case the last wins, and a set is bound only when Open() returns
// true.
void TReportBuilder::applyScript()
{
    m_bindings.clear();
    for (QString line : Script) {
        line = line.trimmed();
        if (line.endsWith(u';'))
            line.chop(1);
        const qsizetype open = line.indexOf(u'('), close = line.lastIndexOf(u')');
        if (open < 0 || close < open)
            continue;
        const QString command = line.left(open).trimmed().toUpper();
        const QString args = line.mid(open + 1, close - open - 1);
        const qsizetype comma = args.indexOf(u',');
        if (comma < 0)
            continue;
        const QString first = args.left(comma).trimmed(), second = args.mid(comma + 1).trimmed();
        if (command == QLatin1StringView("SETDATASET")) {
            TReportDataSet *found = nullptr;
            for (auto it = DataSets.cbegin(); it != DataSets.cend(); ++it) {
                if (it.key().compare(second, Qt::CaseInsensitive) == 0)
                    found = it.value();
            }
            if (found && found->Open())
                m_bindings.insert(first.toUpper(), found);
        } else if (command == QLatin1StringView("SETVARVALUE")) {
            SetVariable(first, second);
        }
    }
}

// Roles reach here uppercased from RefOf, matching the uppercased keys of applyScript. Unbound
// roles fall back to DefaultDataSet.
TReportDataSet *TReportBuilder::dataSetOf(const QString &role) const { return m_bindings.value(role, DefaultDataSet); }

// One build of every page; the first pass only counts them.
struct TReportBuilder::Pass {
    struct Block {
        QList<TReportLine> Lines;
        int Height = 0;
    };
    struct Row {
        TReportLine Line;
        int Height = 0;
        std::array<double, kTotalPositions> Values{};
    };

    TReportBuilder &b;
    const TReportTemplate &tpl;
    bool produce;
    int pageCount; // known in the second pass
    TBuildResult &result;

    TReportDataSet *detail = nullptr;
    // cursor is the detail record read next, running the sequence number shown by 序号, and page the
    // count of pages written. pageTotals are cleared after each page, while reportTotals run over
    // the whole pass. Totals are indexed by cell position.
    int cursor = 0;
    int running = 1;
    int page = 0;
    std::array<double, kTotalPositions> pageTotals{};
    std::array<double, kTotalPositions> reportTotals{};

    void message(const QString &text)
    {
        // Empty texts and repeats are dropped, so two passes never show the same message twice.
        if (!text.isEmpty() && !result.Messages.contains(text))
            result.Messages << text;
    }

    // The text of a data cell; numeric values not null also come back in *number.
    QString dataText(const TReportCell &cell, QByteArray *picture, bool *numeric, double *number)
    {
        const TCellRef ref = RefOf(cell.Text);
        TReportDataSet *set = b.dataSetOf(ref.Role);
        if (!set || ref.Field.isEmpty() || !set->HasField(ref.Field))
            return {};
        // Only the detail set follows the page cursor; any other set reads its own current row.
        const int row = set == detail ? cursor : set->CurrentRow();
        if (row < 0 || row >= set->RecordCount())
            return {};
        const QVariant value = set->Value(row, ref.Field);
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            // A byte value beginning "BM" becomes the cell's picture; byte values always give
            // empty text.
            if (bytes.startsWith("BM"))
                *picture = bytes;
            return {};
        }
        // Without a format, numeric values still report their number so that totals count them.
        if (!set->IsNumeric(ref.Field) || cell.Format.isEmpty()) {
            if (set->IsNumeric(ref.Field) && !value.isNull()) {
                *numeric = true;
                *number = value.toDouble();
            }
            return set->DisplayText(value);
        }
        if (value.isNull())
            return {};
        *numeric = true;
        *number = value.toDouble();
        if (cell.Format == ReportFormat::kCapitalAmount) {
            const ReportFormat::TAmountResult amount = ReportFormat::CapitalAmount(ReportFormat::GeneralText(*number));
            message(amount.Message);
            return amount.Text;
        }
        return ReportFormat::FormatNumber(cell.Format, *number);
    }

    QString functionText(const QString &name) const
    {
        if (name == QLatin1StringView("DATE"))
            return b.Now.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (name == QLatin1StringView("TIME"))
            return b.Now.time().toString(QStringLiteral("HH:mm:ss"));
        if (name == QLatin1StringView("DATETIME")) {
            const QString date = b.Now.date().toString(QStringLiteral("yyyy-MM-dd"));
            // DATETIME leaves the time out when it is exactly midnight. Any other name is read as
            // a variable.
            return b.Now.time() == QTime(0, 0) ? date : date + u' ' + b.Now.time().toString(QStringLiteral("HH:mm:ss"));
        }
        return b.Variable(name);
    }

    enum class Kind { Fixed, Detail, Blank };

    // Blank rows keep the layout but clear every text. Numeric detail values go into row->Values
    // at the cell's index, and only for the first kTotalPositions cells. Because of this, column
    // position 1 in a total is the first cell. The sequence number appears only on detail rows.
    TReportLine buildLine(const TReportLine &source, Kind kind, Row *row = nullptr)
    {
        TReportLine line = source;
        for (int i = 0; i < line.Cells.size(); ++i) {
            TReportCell &cell = line.Cells[i];
            if (kind == Kind::Blank) {
                cell.Text.clear();
                continue;
            }
            if (IsDataCell(cell.Text)) {
                bool numeric = false;
                double number = 0;
                const bool detailCell = cell.Text.startsWith(u'#');
                cell.Text = dataText(cell, &cell.Picture, &numeric, &number);
                if (row && detailCell && numeric && i < kTotalPositions)
                    row->Values[size_t(i)] = number;
            } else if (IsFunction(cell.Text)) {
                const QString name = FunctionName(cell.Text);
                if (IsPageFunction(name))
                    continue;
                if (name == QStringLiteral("序号"))
                    cell.Text = kind == Kind::Detail ? QString::number(running) : QString();
                else
                    cell.Text = functionText(name);
            }
        }
        return line;
    }

    // Lines built once, laid out together so that merged cells keep their heights.
    Block buildBlock(const QList<TReportLine> &sources)
    {
        // The template is copied for its page settings, and the built lines are laid out together
        // so merges across them keep their heights.
        TReportTemplate tmp = tpl;
        tmp.Lines.clear();
        for (const TReportLine &source : sources)
            tmp.Lines << buildLine(source, Kind::Fixed);
        ReportLayout::Update(tmp, b.m_measure);
        Block block;
        block.Lines = tmp.Lines;
        block.Height = ReportLayout::TotalHeight(tmp);
        return block;
    }

    // Detail rows carry one value set per record and are measured without Update.
    Row buildRow(const TReportLine &source, Kind kind)
    {
        Row row;
        TReportLine line = source;
        // Detail rows stand alone: merges reach no other line of theirs.
        for (TReportCell &cell : line.Cells) {
            cell.OwnerId = 0;
            cell.MergedIds.clear();
        }
        row.Line = buildLine(line, kind, &row);
        row.Height = SingleLineHeight(row.Line, b.m_measure);
        return row;
    }

    QString totalText(const QString &name, const TReportCell &cell)
    {
        const bool pageTotal = name.startsWith(QLatin1StringView("SUMPAGE("));
        // 8 and 4 are the lengths of "SUMPAGE(" and "SUM(". The terms end at the first ")".
        const QString expression = name.mid(pageTotal ? 8 : 4);
        const std::array<double, kTotalPositions> &totals = pageTotal ? pageTotals : reportTotals;
        const QString failedText = pageTotal ? QString() : QStringLiteral("0");
        const qsizetype close = expression.indexOf(u')');
        if (close < 0) {
            message(pageTotal ? kSumPageError : kSumAllError);
            return failedText;
        }
        double sum = 0;
        int sign = 1;
        QString term;
        // The appended '+' flushes the last term. Each sign applies to the term after it:
        // "SUM(1+3-2)" adds totals 1 and 3 and subtracts total 2, so with 10, 5 and 4 it gives 11.
        const QString inner = expression.left(close) + u'+';
        for (QChar ch : inner) {
            if (ch != u'+' && ch != u'-') {
                term += ch;
                continue;
            }
            bool ok = false;
            const int position = term.trimmed().toInt(&ok);
            // A position outside the kept totals is as wrong as one that is not a number.
            if (!ok || position < 0 || position > kTotalPositions) {
                message(pageTotal ? kSumPageError : kSumAllError);
                return failedText;
            }
            if (position == 0)
                message(pageTotal ? kSumPageZero : kSumAllZero);
            else
                sum += sign * totals[size_t(position - 1)];
            sign = ch == u'-' ? -1 : 1;
            term.clear();
        }
        // A zero sum shows nothing on a page total but "0" on a report total.
        if (sum == 0)
            return pageTotal ? QString() : QStringLiteral("0");
        if (cell.Format == ReportFormat::kCapitalAmount) {
            const ReportFormat::TAmountResult amount = ReportFormat::CapitalAmount(ReportFormat::GeneralText(sum));
            message(amount.Message);
            return amount.Text;
        }
        return ReportFormat::FormatNumber(cell.Format, sum);
    }

    // Formats are cleared on every cell, because texts are already formatted by now. Unknown
    // PAGENUM variants become empty.
    void fillPageCell(TReportCell &cell)
    {
        if (IsFunction(cell.Text)) {
            const QString name = FunctionName(cell.Text);
            if (name == QLatin1StringView("PAGENUM"))
                cell.Text = QStringLiteral("第 ") + QString::number(page) + QStringLiteral(" 页");
            else if (name == QLatin1StringView("PAGENUM/"))
                cell.Text = QStringLiteral("第 ") + QString::number(page) + u'/' + QString::number(pageCount)
                            + QStringLiteral(" 页");
            else if (name == QLatin1StringView("PAGENUM-"))
                cell.Text = QStringLiteral("第 ") + QString::number(pageCount) + u'-' + QString::number(page)
                            + QStringLiteral(" 页");
            else if (name.startsWith(QLatin1StringView("SUMPAGE(")) || name.startsWith(QLatin1StringView("SUM(")))
                cell.Text = totalText(name, cell);
            else if (name.startsWith(QLatin1StringView("PAGENUM")))
                cell.Text.clear();
        }
        cell.Format.clear();
    }

    // Each block gets fresh ids, and OwnerId and MergedIds are remapped within the block. Ids
    // pointing outside it are dropped, and an owner outside it becomes 0. Rows are appended one by
    // one, so no merge crosses rows.
    void appendBlock(TReportTemplate &out, const QList<TReportLine> &lines)
    {
        QHash<int, int> ids;
        const int first = int(out.Lines.size());
        for (const TReportLine &line : lines) {
            out.Lines << line;
            for (TReportCell &cell : out.Lines.last().Cells) {
                const int id = out.NewId();
                ids.insert(cell.Id, id);
                cell.Id = id;
            }
        }
        for (int l = first; l < out.Lines.size(); ++l) {
            for (TReportCell &cell : out.Lines[l].Cells) {
                cell.OwnerId = cell.OwnerId ? ids.value(cell.OwnerId) : 0;
                QList<int> merged;
                for (int id : cell.MergedIds) {
                    if (ids.contains(id))
                        merged << ids.value(id);
                }
                cell.MergedIds = merged;
            }
        }
    }

    void writePage(const Block &header, const QList<Row> &rows, const Block &closing)
    {
        // The page count rises in the counting pass too; count.page becomes pageCount for the
        // second pass.
        ++page;
        if (produce) {
            TReportTemplate out = tpl;
            out.Lines.clear();
            appendBlock(out, header.Lines);
            for (const Row &row : rows)
                appendBlock(out, {row.Line});
            appendBlock(out, closing.Lines);
            // Cells are filled before layout, since totals and page numbers change text heights.
            // pageTotals are cleared only after the page's total cells are filled.
            for (TReportLine &line : out.Lines) {
                for (TReportCell &cell : line.Cells)
                    fillPageCell(cell);
            }
            ReportLayout::Update(out, b.m_measure);
            result.Pages << ReportStream::Write(out);
        }
        pageTotals.fill(0);
    }

    // A sign of -1 undoes a row that is carried to the next page.
    void addTotals(const Row &row, int sign)
    {
        for (size_t i = 0; i < row.Values.size(); ++i) {
            pageTotals[i] += sign * row.Values[i];
            reportTotals[i] += sign * row.Values[i];
        }
    }

    // False when the building ended with a warning.
    bool run(TProgress &progress)
    {
        int detailIndex = -1;
        // Without a detail line, all lines make one page built as a single block.
        for (int l = 0; l < tpl.Lines.size() && detailIndex < 0; ++l) {
            if (HasCellStarting(tpl.Lines[l], QStringLiteral("#")))
                detailIndex = l;
        }
        if (detailIndex < 0) {
            writePage(buildBlock(tpl.Lines), {}, Block());
            return true;
        }
        QString role;
        for (const TReportCell &cell : tpl.Lines[detailIndex].Cells) {
            if (cell.Text.startsWith(u'#')) {
                role = RefOf(cell.Text).Role;
                break;
            }
        }
        // The detail set is the one bound to the role of the detail line's first "#" cell.
        detail = b.dataSetOf(role);
        cursor = 0;
        const int n = detail ? detail->RecordCount() : 0;
        // Blank rows pad a page of rows; without rows there is no page to pad.
        if (n == 0) {
            message(kNoRecords);
            return false;
        }

        const Block header = buildBlock(tpl.Lines.mid(0, detailIndex));
        const Block closing = buildBlock(tpl.Lines.mid(detailIndex + 1));
        Block footer;
        // closing.Lines[l] matches template line detailIndex + 1 + l, because buildBlock keeps one
        // line per source. The "`SUM(" test ignores case.
        for (int l = 0; l < closing.Lines.size(); ++l) {
            if (!HasCellStarting(tpl.Lines[detailIndex + 1 + l], QString(kFunctionMark) + QStringLiteral("SUM(")))
                footer.Lines << closing.Lines[l];
        }
        qint64 footerHeight = 0;
        for (const TReportLine &line : footer.Lines)
            footerHeight += line.Height();
        footer.Height = ClampPosition(footerHeight);

        const TReportLine &detailLine = tpl.Lines[detailIndex];
        // Heights summed in 64 bits: a hostile template's lines may be as high as a position goes.
        const qint64 p = tpl.PageHeight, mt = tpl.TopMargin(), mb = tpl.BottomMargin();
        const qint64 hh = header.Height, hf = footer.Height, hc = closing.Height;
        int k = 0;
        qint64 d = 0;
        bool stopped = false;
        QList<Row> rows;
        int blanks = 0;
        while (true) {
            // After the last record, with AddSpace, blank rows fill the page while the closing
            // still fits. For a page of 1000 with margins 100, header 200, closing 100, rows 500
            // and a blank row of 30, three blanks fit (990).
            if (k == n && b.AddSpace && mt + hh + d + hc + mb < p) {
                const Row blank = buildRow(detailLine, Kind::Blank);
                while (blank.Height > 0 && mt + hh + d + blank.Height + hc + mb <= p) {
                    rows << blank;
                    d += blank.Height;
                    ++blanks;
                }
            }
            // Pages before the last reserve only the footer's height, since they carry the footer
            // and not the closing.
            if (mt + hh + d + hf + mb > p || k == n) {
                // On overflow the newest row goes back, with cursor, running, k and totals undone,
                // so it is rebuilt on the next page.
                if (k < n && !rows.isEmpty()) {
                    const Row last = rows.takeLast();
                    d -= last.Height;
                    addTotals(last, -1);
                    --cursor;
                    --running;
                    --k;
                } else if (k == n && blanks == 0 && !rows.isEmpty() && mt + hh + d + hc + mb > p) {
                    const Row last = rows.takeLast();
                    d -= last.Height;
                    addTotals(last, -1);
                    cursor = n - 1;
                    stopped = true;
                    --running;
                    --k;
                }
                // A page that cannot hold even one row stops the build.
                if (rows.isEmpty()) {
                    message(kNoRecords);
                    return false;
                }
                const bool lastPage = k == n;
                writePage(header, rows, lastPage ? closing : footer);
                rows.clear();
                d = 0;
                blanks = 0;
                if (lastPage)
                    return true;
            }
            Row row = buildRow(detailLine, Kind::Detail);
            addTotals(row, 1);
            d += row.Height;
            rows << row;
            ++running;
            if (!stopped)
                ++cursor;
            ++k;
            // Progress moves only while producing; its maximum is set from the record count
            // between passes.
            if (produce)
                progress.SetPosition(k);
        }
    }
};

// Both passes add to the same result, so messages from the counting pass are kept. A failed second
// pass or any std::exception clears the pages; an exception also adds kBuildError.
TBuildResult TReportBuilder::Build(const TReportTemplate &report, TProgress &progress)
{
    TBuildResult result;
    applyScript();
    try {
        Pass count{*this, report, false, 0, result};
        if (!count.run(progress))
            return result;
        progress.SetMaximum(count.detail ? count.detail->RecordCount() : 0);
        Pass produce{*this, report, true, count.page, result};
        if (!produce.run(progress)) {
            result.Pages.clear();
            return result;
        }
        result.Ok = true;
    } catch (const std::exception &) {
        result.Pages.clear();
        result.Messages << kBuildError;
    }
    return result;
}

} // namespace ReportRunTime
