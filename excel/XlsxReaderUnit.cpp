// The first sheet of an .xlsx package: the workbook names its sheets in order, its relations
// lead to the sheet's part, to the shared strings and to the styles (which tell dates from
// numbers). Every part is read with a size bound and parsed as a stream.
#include "excel/WorkbookReaderUnit.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <zip.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

namespace Workbook {

namespace {

// No part of a sheet a clerk imports comes near this; a zip bomb stops here.
constexpr qint64 kMaxPartSize = 1024LL * 1024 * 1024;

struct ZipCloser {
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// A part's bytes; false when it is missing, damaged or too large.
bool ReadPart(zip_t *zip, const QString &name, QByteArray *out, QString *why)
{
    const QByteArray path = name.toUtf8();
    const zip_int64_t index = zip_name_locate(zip, path.constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        *why = QStringLiteral("missing part ") + name;
        return false;
    }
    zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(index), 0);
    if (!file) {
        *why = QStringLiteral("cannot open part ") + name;
        return false;
    }
    out->clear();
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            *why = QStringLiteral("damaged part ") + name;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (out->size() + n > kMaxPartSize) {
            *why = QStringLiteral("part too large ") + name;
            ok = false;
            break;
        }
        out->append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    return ok;
}

bool Fail(QXmlStreamReader &xml, const QString &part, QString *why)
{
    *why = part + QStringLiteral(": ") + xml.errorString();
    return false;
}

// A relation's target as a package path: relative to the folder of the part holding the
// relations, or absolute from the package root.
QString ResolveTarget(const QString &folder, const QString &target)
{
    QString path = target.startsWith(u'/') ? target.mid(1) : folder + target;
    QStringList parts;
    for (const QString &piece : path.split(u'/')) {
        if (piece == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!piece.isEmpty() && piece != u".") {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

struct WorkbookParts {
    QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sharedStrings;
    QString styles;
    bool date1904 = false;
};

// An element's name without its namespace prefix (pieces are parsed without namespaces).
QStringView LocalName(const QXmlStreamReader &xml)
{
    const QStringView name = xml.qualifiedName();
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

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

    QByteArray rels;
    QString ignored;
    if (!ReadPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels, &ignored))
        return true; // the usual part names serve
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString target = ResolveTarget(QStringLiteral("xl/"), a.value(QStringLiteral("Target")).toString());
        const QStringView type = a.value(QStringLiteral("Type"));
        if (!firstSheetRel.isEmpty() && a.value(QStringLiteral("Id")) == firstSheetRel)
            parts->sheet = target;
        else if (type.endsWith(u"/sharedStrings"))
            parts->sharedStrings = target;
        else if (type.endsWith(u"/styles"))
            parts->styles = target;
    }
    if (xml.hasError())
        return Fail(xml, QStringLiteral("relations"), why);
    return true;
}

// The text of an <si> or <is> element: its <t> and its runs' <t>, without the phonetic guides.
QString RichText(QXmlStreamReader &xml)
{
    const QString endName = LocalName(xml).toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (LocalName(xml) == u"rPh")
                ++phonetic;
            else if (LocalName(xml) == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement) {
            if (LocalName(xml) == u"rPh")
                --phonetic;
            else if (LocalName(xml) == endName)
                break;
        }
    }
    return text;
}

bool ReadSharedStrings(const QByteArray &data, QStringList *strings, QString *why)
{
    if (data.isEmpty())
        return true; // no cell may then refer to one
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings->append(RichText(xml));
    }
    if (xml.hasError())
        return Fail(xml, QStringLiteral("shared strings"), why);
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
    // cells: the cells (blank ones between included) that every piece of the sheet has made so
    // far, against TSheetBuilder's bound: a small part of few bytes per cell stops here.
    PieceParser(const QList<TCellKind> &styles, std::atomic<qint64> &cells) : m_styles(styles), m_cells(cells) {}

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
                // A new row is given the room the last one took, as rows of a sheet are alike.
                if (current)
                    m_width = int(current->cells.size());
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
        const qint64 added = column + 1 - row.cells.size();
        if (m_cells.fetch_add(added) + added > TSheetBuilder::kMaxCells) {
            out.ok = false;
            out.why = QStringLiteral("sheet too large");
            return;
        }
        if (row.cells.isEmpty())
            row.cells.reserve(std::max(m_width, column + 1));
        row.cells.resize(column + 1);
        row.cells[column] = std::move(c);
    }

    const QList<TCellKind> &m_styles;
    std::atomic<qint64> &m_cells;
    QString m_value;
    int m_width = 0; // the cells of the last row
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
    if (from == span.end)
        return {sheet};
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
    int error = 0;
    ZipPtr zip(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error));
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
        return ReadSharedStrings(parts.sharedStrings, &strings, &stringsWhy);
    });
    std::vector<std::future<PieceRows>> jobs;
    std::atomic<qint64> cells{0};
    for (const QByteArray &piece : pieces) {
        jobs.push_back(std::async(std::launch::async, [&styles, &cells, &piece] {
            return PieceParser(styles, cells).parse(piece);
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
