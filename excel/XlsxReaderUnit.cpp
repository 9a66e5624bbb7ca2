// The first sheet of an .xlsx package: the workbook names its sheets in order, its relations
// lead to the sheet's part, to the shared strings and to the styles (which tell dates from
// numbers). Every part is read with a size bound and parsed as a stream.
#include "excel/WorkbookReaderUnit.h"
#include "excel/officezip/OfficeZipUnit.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <QThread>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

namespace Workbook {

namespace {

using OfficeZip::HasPart;
using OfficeZip::LocalName;
using OfficeZip::ReadPart;
using OfficeZip::RichText;

bool Fail(QXmlStreamReader &xml, const QString &part, QString *why) { return OfficeZip::XmlFailure(xml, part, why); }

struct WorkbookParts {
    QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sharedStrings;
    QString styles;
    bool date1904 = false;
};

bool IsTrue(QStringView value) { return value == u"1" || value == u"true"; }

bool ReadWorkbookParts(zip_t *zip, WorkbookParts *parts, QString *why)
{
    QByteArray data;
    if (!ReadPart(zip, QStringLiteral("xl/workbook.xml"), &data, why))
        return false;
    QString firstSheetRel;
    {
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"workbookPr") {
                parts->date1904 = IsTrue(xml.attributes().value(QStringLiteral("date1904")));
            } else if (xml.name() == u"sheet" && firstSheetRel.isEmpty()) {
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == u"id" && a.prefix() == u"r")
                        firstSheetRel = a.value().toString();
                }
                if (firstSheetRel.isEmpty())
                    firstSheetRel = xml.attributes().value(QStringLiteral("id")).toString();
            }
        }
        if (xml.hasError())
            return Fail(xml, QStringLiteral("workbook"), why);
    }

    OfficeZip::TRelations rels;
    if (!HasPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels")))
        return true; // the usual part names serve
    if (!OfficeZip::ReadRelations(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"), &rels, why))
        return false;
    if (!firstSheetRel.isEmpty() && !rels.Target(firstSheetRel).isEmpty())
        parts->sheet = rels.Target(firstSheetRel);
    parts->sharedStrings = rels.OfType(u"/sharedStrings");
    parts->styles = rels.OfType(u"/styles");
    return true;
}

// Whether a number format code shows a date or a time: its date and time letters outside quoted
// text, escapes and brackets (colours, locales), where "[h]" and the like count as time.
TCellKind FormatKind(const QString &code)
{
    QString plain;
    bool elapsed = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const int close = code.indexOf(u'"', i + 1);
            i = close < 0 ? int(code.size()) : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const int close = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            static const QStringList elapsedParts{"h", "hh", "m", "mm", "s", "ss"};
            elapsed = elapsed || elapsedParts.contains(inside);
            i = close < 0 ? int(code.size()) : close;
        } else {
            plain += c.toLower();
        }
    }
    plain.remove(QStringLiteral("general"));
    const bool time = elapsed || plain.contains(u'h') || plain.contains(u's');
    // "m" is the minute beside hours or seconds, else the month.
    const bool date = plain.contains(u'y') || plain.contains(u'd') || (!time && plain.contains(u'm'));
    if (date && time)
        return TCellKind::DateTime;
    if (date)
        return TCellKind::Date;
    return time ? TCellKind::Time : TCellKind::Number;
}

TCellKind BuiltInFormatKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return TCellKind::Date;
    if (id == 22)
        return TCellKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return TCellKind::Time;
    return TCellKind::Number;
}

// Per cell style index: the kind its number format shows.
bool ReadStyles(const QByteArray &data, QList<TCellKind> *kinds, QString *why)
{
    if (data.isEmpty())
        return true; // every number is a plain number
    QHash<int, TCellKind> custom;
    QXmlStreamReader xml(data);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        } else if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"numFmt") {
                custom.insert(a.value(QStringLiteral("numFmtId")).toInt(),
                              FormatKind(a.value(QStringLiteral("formatCode")).toString()));
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = a.value(QStringLiteral("numFmtId")).toInt();
                kinds->append(custom.contains(id) ? custom.value(id) : BuiltInFormatKind(id));
                xml.skipCurrentElement();
            }
        }
    }
    if (xml.hasError())
        return Fail(xml, QStringLiteral("styles"), why);
    return true;
}

// "BC12" → column 54 (from 0) and row 12; false for anything else.
bool ParseReference(QStringView ref, int *column, int *row)
{
    int i = 0, col = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        const char16_t c = ref.at(i).toUpper().unicode();
        if (c < u'A' || c > u'Z' || i >= 3)
            return false;
        col = col * 26 + (c - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1)
        return false;
    *column = col - 1;
    *row = r;
    return true;
}

// What one piece of rows holds; shared strings are looked up once every piece is read.
struct PieceRows {
    QList<TSheetRow> rows;
    QList<std::pair<int, int>> shared; // (row in rows, column) of cells holding a string index
    bool ok = true;
    QString why;
};

class PieceParser {
public:
    explicit PieceParser(const QList<TCellKind> &styles) : m_styles(styles) {}

    PieceRows parse(const QByteArray &piece)
    {
        PieceRows out;
        QXmlStreamReader xml(piece);
        xml.setNamespaceProcessing(false);
        int row = 0;
        TSheetRow *current = nullptr;
        while (!xml.atEnd() && out.ok) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = LocalName(xml);
            if (name == u"row") {
                const QStringView r = xml.attributes().value(QStringLiteral("r"));
                const int next = r.isEmpty() ? row + 1 : r.toInt();
                if (next <= row || next > TSheetBuilder::kMaxRows)
                    return failed(out, QStringLiteral("rows out of order"));
                row = next;
                out.rows.append(TSheetRow{row, {}});
                current = &out.rows.last();
            } else if (name == u"c") {
                if (!current)
                    return failed(out, QStringLiteral("cell outside a row"));
                cell(xml, out, *current);
            }
        }
        if (out.ok && xml.hasError())
            return failed(out, xml.errorString());
        return out;
    }

private:
    static PieceRows failed(PieceRows &out, const QString &why)
    {
        out.ok = false;
        out.why = why;
        return std::move(out);
    }

    void cell(QXmlStreamReader &xml, PieceRows &out, TSheetRow &row)
    {
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView ref = a.value(QStringLiteral("r"));
        int column = int(row.cells.size()), refRow = row.sheetRow;
        if (!ref.isEmpty() && !ParseReference(ref, &column, &refRow)) {
            out.ok = false;
            out.why = QStringLiteral("bad cell reference");
            return;
        }
        if (refRow != row.sheetRow || column < row.cells.size() || column >= TSheetBuilder::kMaxColumns) {
            out.ok = false;
            out.why = QStringLiteral("cell out of place");
            return;
        }
        const QStringView type = a.value(QStringLiteral("t"));
        const QStringView styleText = a.value(QStringLiteral("s"));
        const int style = styleText.isEmpty() ? 0 : styleText.toInt();

        // The value's text is gathered in a buffer kept between cells: most values are numbers or
        // string indexes that need no string of their own.
        QString &value = m_value;
        value.clear();
        QString inlineText;
        bool hasInline = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && LocalName(xml) == u"c")
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = LocalName(xml);
            if (name == u"v") {
                while (xml.readNext() == QXmlStreamReader::Characters || xml.tokenType() == QXmlStreamReader::Comment)
                    value += xml.text();
                if (xml.tokenType() != QXmlStreamReader::EndElement) {
                    out.ok = false;
                    out.why = QStringLiteral("bad value");
                    return;
                }
            } else if (name == u"is") {
                inlineText = RichText(xml);
                hasInline = true;
            } else {
                xml.skipCurrentElement(); // formulas and extensions
            }
        }

        TSheetCell c;
        if (type == u"s") {
            bool ok = false;
            c.number = QStringView(value).toInt(&ok);
            if (!ok || c.number < 0) {
                out.ok = false;
                out.why = QStringLiteral("bad shared string index");
                return;
            }
            c.kind = TCellKind::Text;
            out.shared.append({int(out.rows.size()) - 1, column});
        } else if (type == u"inlineStr") {
            c.text = hasInline ? inlineText : value;
            c.kind = TCellKind::Text;
        } else if (type == u"str" || type == u"e") {
            c.text = value;
            c.kind = TCellKind::Text;
        } else if (type == u"b") {
            c.number = value.trimmed() == u"1" ? 1 : 0;
            c.kind = TCellKind::Bool;
        } else if (type == u"d") {
            // An ISO date-time written as text: kept as the date part.
            c.text = value.left(10);
            c.kind = TCellKind::Text;
        } else {
            if (value.isEmpty())
                return;
            bool ok = false;
            c.number = QStringView(value).toDouble(&ok);
            if (!ok || !std::isfinite(c.number)) {
                out.ok = false;
                out.why = QStringLiteral("bad number");
                return;
            }
            c.kind = style >= 0 && style < m_styles.size() ? m_styles.at(style) : TCellKind::Number;
        }
        if (row.cells.isEmpty())
            row.cells.reserve(m_width);
        row.cells.resize(column + 1);
        row.cells[column] = std::move(c);
        m_width = std::max(m_width, column + 1);
    }

    const QList<TCellKind> &m_styles;
    QString m_value;
    int m_width = 0; // the widest row so far: the room a new row is given
};

// Where the rows of a sheet part lie: after the sheetData start tag, up to its end tag.
struct RowsSpan {
    qsizetype begin = -1;
    qsizetype end = -1;
    QByteArray rowTag; // "<row" or "<x:row" when the writer uses a prefix
};

RowsSpan FindRows(const QByteArray &sheet)
{
    RowsSpan span;
    // Only a UTF-8 (or plain ASCII) part can be cut by its bytes.
    if (sheet.startsWith("\xFF\xFE") || sheet.startsWith("\xFE\xFF"))
        return span;
    const qsizetype at = sheet.indexOf("sheetData");
    if (at <= 0)
        return span;
    const qsizetype open = sheet.lastIndexOf('<', at);
    if (open < 0 || at - open > 16)
        return span;
    const QByteArray prefix = sheet.mid(open + 1, at - open - 1); // "" or "x:"
    const qsizetype tagEnd = sheet.indexOf('>', at);
    if (tagEnd < 0 || sheet.at(tagEnd - 1) == '/')
        return span;
    const qsizetype close = sheet.indexOf("</" + prefix + "sheetData>", tagEnd);
    if (close < 0)
        return span;
    span.begin = tagEnd + 1;
    span.end = close;
    span.rowTag = "<" + prefix + "row";
    return span;
}

// The start of the first row tag at or after from (a row tag, not a longer name such as rowBreaks).
qsizetype NextRow(const QByteArray &sheet, const RowsSpan &span, qsizetype from)
{
    for (qsizetype at = sheet.indexOf(span.rowTag, from); at >= 0 && at < span.end;
         at = sheet.indexOf(span.rowTag, at + 1)) {
        const char after = sheet.at(at + span.rowTag.size());
        if (after == ' ' || after == '>' || after == '/' || after == '\t' || after == '\r' || after == '\n')
            return at;
    }
    return span.end;
}

} // namespace

QList<QByteArray> RowPieces(const QByteArray &sheet, int n)
{
    const RowsSpan span = FindRows(sheet);
    if (span.begin < 0)
        return {sheet};
    QList<QByteArray> pieces;
    qsizetype from = NextRow(sheet, span, span.begin);
    const qsizetype size = span.end - from;
    for (int i = 1; i <= n && from < span.end; ++i) {
        const qsizetype to = i == n ? span.end : NextRow(sheet, span, from + std::max<qsizetype>(1, size / n));
        QByteArray piece;
        piece.reserve(to - from + 7);
        piece.append("<d>").append(QByteArrayView(sheet).sliced(from, to - from)).append("</d>");
        pieces << piece;
        from = to;
    }
    return pieces;
}

bool ReadXlsxParts(const QString &fileName, TXlsxParts &parts, QString *why)
{
    const OfficeZip::TZip zip = OfficeZip::Open(fileName);
    if (!zip) {
        *why = QStringLiteral("not a zip package");
        return false;
    }
    WorkbookParts names;
    if (!ReadWorkbookParts(zip.get(), &names, why) || !ReadPart(zip.get(), names.sheet, &parts.sheet, why))
        return false;
    // Parts a workbook may do without when they are not named.
    QString ignored;
    if (names.sharedStrings.isEmpty())
        ReadPart(zip.get(), QStringLiteral("xl/sharedStrings.xml"), &parts.sharedStrings, &ignored);
    else if (!ReadPart(zip.get(), names.sharedStrings, &parts.sharedStrings, why))
        return false;
    if (names.styles.isEmpty())
        ReadPart(zip.get(), QStringLiteral("xl/styles.xml"), &parts.styles, &ignored);
    else if (!ReadPart(zip.get(), names.styles, &parts.styles, why))
        return false;
    parts.date1904 = names.date1904;
    return true;
}

bool ReadXlsx(const QString &fileName, TSheet &sheet, QString *why)
{
    TXlsxParts parts;
    if (!ReadXlsxParts(fileName, parts, why))
        return false;
    QList<TCellKind> styles;
    if (!ReadStyles(parts.styles, &styles, why))
        return false;

    // Large sheets are parsed in pieces side by side, the shared strings beside them.
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    const QList<QByteArray> pieces = RowPieces(parts.sheet, parts.sheet.size() < (1 << 20) ? 1 : threads);
    QStringList strings;
    QString stringsWhy;
    auto sharedStrings = std::async(std::launch::async, [&] {
        return OfficeZip::ReadSharedStrings(parts.sharedStrings, &strings, &stringsWhy);
    });
    std::vector<std::future<PieceRows>> jobs;
    for (const QByteArray &piece : pieces) {
        jobs.push_back(std::async(std::launch::async, [&styles, &piece] {
            return PieceParser(styles).parse(piece);
        }));
    }
    QList<PieceRows> results;
    for (auto &job : jobs)
        results << job.get();
    if (!sharedStrings.get()) {
        *why = stringsWhy;
        return false;
    }

    TSheetBuilder builder;
    for (PieceRows &piece : results) {
        if (!piece.ok) {
            *why = piece.why;
            return false;
        }
        for (const auto &[row, column] : std::as_const(piece.shared)) {
            TSheetCell &cell = piece.rows[row].cells[column];
            const qsizetype index = qsizetype(cell.number);
            if (index >= strings.size()) {
                *why = QStringLiteral("shared string out of range");
                return false;
            }
            cell.text = strings.at(index);
            cell.number = 0;
        }
        for (TSheetRow &row : piece.rows) {
            if (!builder.add(row.sheetRow, std::move(row.cells))) {
                *why = QStringLiteral("sheet too large or rows out of order");
                return false;
            }
        }
    }
    sheet = builder.finish(parts.date1904);
    return true;
}

} // namespace Workbook
