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
#include <deque>
#include <functional>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

namespace Workbook {

namespace {

using OfficeZip::HasPart;
using OfficeZip::kMaxPartSize;
using OfficeZip::LocalName;
using OfficeZip::ReadPart;
using OfficeZip::ReadSharedStrings;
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

// What one piece of rows holds; the shared strings its cells name are in the builder already.
struct TPieceRow {
    int sheetRow = 0;
    QList<TSheetCell> cells;
    QList<int> shared; // columns holding the number of a shared string
};
struct TPieceRows {
    QList<TPieceRow> rows;
    bool ok = true;
    QString why;
};

class PieceParser {
public:
    // cells: the cells (blank ones between included) that every piece of the sheet has made so
    // far, against TSheetBuilder's bound: a small part of few bytes per cell stops here.
    PieceParser(const QList<TCellKind> &styles, std::atomic<qint64> &cells) : m_styles(styles), m_cells(cells) {}

    TPieceRows parse(const QByteArray &piece)
    {
        TPieceRows out;
        QXmlStreamReader xml(piece);
        xml.setNamespaceProcessing(false);
        int row = 0;
        TPieceRow *current = nullptr;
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
                out.rows.append(TPieceRow{row, {}, {}});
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
    static TPieceRows failed(TPieceRows &out, const QString &why)
    {
        out.ok = false;
        out.why = why;
        return std::move(out);
    }

    void cell(QXmlStreamReader &xml, TPieceRows &out, TPieceRow &row)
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
            row.shared.append(column);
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

// Cuts a part into pieces of whole items (the rows of sheetData, the strings of sst) as its bytes
// come, each a document of its own that parses without the rest: the items between "<d>" and
// "</d>", or (ownTag) between the container's own start and end tags, which carry its namespace.
// A part that cannot be cut (not UTF-8, no container) is one piece, all of it.
class TPieceCutter {
public:
    TPieceCutter(const QByteArray &container, const QByteArray &item, qsizetype pieceSize, bool ownTag)
        : m_container(container), m_item(item), m_pieceSize(pieceSize), m_ownTag(ownTag)
    {
    }

    void feed(QByteArrayView bytes) { m_buffer.append(bytes); }
    // The next piece complete (at the end: every piece left); false when there is none yet.
    bool take(QByteArray &piece, bool atEnd)
    {
        if (m_state == TState::Search && !findContainer(atEnd)) {
            if (!atEnd)
                return false;
            m_state = TState::Done;
            piece = std::move(m_buffer);
            return true;
        }
        if (m_state != TState::Items)
            return false;
        const qsizetype close = m_buffer.indexOf(m_close, m_closeFrom);
        const qsizetype end = close >= 0 ? close : m_buffer.size();
        // A piece ends where the first item after its size begins.
        const qsizetype cut = end > m_pieceSize ? nextItem(m_pieceSize, end) : -1;
        if (cut > 0) {
            piece = wrap(QByteArrayView(m_buffer).first(cut));
            m_buffer = m_buffer.mid(cut);
            m_closeFrom = 0;
            return true;
        }
        if (close >= 0) {
            piece = wrap(QByteArrayView(m_buffer).first(close));
            m_buffer.clear();
            m_state = TState::Done;
            return true;
        }
        m_closeFrom = std::max<qsizetype>(0, m_buffer.size() - m_close.size());
        m_cutShort = atEnd;
        return false;
    }
    // The container was begun and the part ended before its end tag.
    bool cutShort() const { return m_cutShort; }

private:
    enum class TState { Search, Items, Done };

    static bool endsName(char c) { return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n'; }
    static bool nameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    }

    // Finds the container's start tag; after it the buffer holds only items.
    bool findContainer(bool atEnd)
    {
        // Only a UTF-8 (or plain ASCII) part can be cut by its bytes.
        if (m_buffer.startsWith("\xFF\xFE") || m_buffer.startsWith("\xFE\xFF"))
            return false;
        for (qsizetype at = m_buffer.indexOf(m_container, m_searchFrom); at > 0; at = m_buffer.indexOf(m_container, at + 1)) {
            const qsizetype after = at + m_container.size();
            if (after >= m_buffer.size())
                break;
            const qsizetype open = m_buffer.lastIndexOf('<', at);
            if (open < 0 || at - open > 16 || !endsName(m_buffer.at(after)))
                continue;
            const QByteArray prefix = m_buffer.mid(open + 1, at - open - 1); // "" or "x:"
            if (!prefix.isEmpty() && (!prefix.endsWith(':') || !std::all_of(prefix.begin(), prefix.end() - 1, nameChar)))
                continue;
            const qsizetype tagEnd = m_buffer.indexOf('>', after);
            if (tagEnd < 0) {
                m_searchFrom = at;
                return false;
            }
            if (m_buffer.at(tagEnd - 1) == '/') {
                m_state = TState::Done; // no items
                m_buffer.clear();
                return true;
            }
            m_open = m_ownTag ? m_buffer.mid(open, tagEnd + 1 - open) : QByteArray("<d>");
            m_close = "</" + prefix + m_container + ">";
            m_itemTag = "<" + prefix + m_item;
            m_buffer = m_buffer.mid(tagEnd + 1);
            m_state = TState::Items;
            return true;
        }
        if (!atEnd)
            m_searchFrom = std::max<qsizetype>(0, m_buffer.size() - m_container.size() - 1);
        return false;
    }

    // The start of the first item tag from from on, before end (not a longer name such as
    // rowBreaks); -1 when there is none.
    qsizetype nextItem(qsizetype from, qsizetype end) const
    {
        for (qsizetype at = m_buffer.indexOf(m_itemTag, from); at >= 0 && at < end; at = m_buffer.indexOf(m_itemTag, at + 1)) {
            const qsizetype after = at + m_itemTag.size();
            if (after < m_buffer.size() && endsName(m_buffer.at(after)))
                return at;
        }
        return -1;
    }

    QByteArray wrap(QByteArrayView items) const
    {
        const QByteArray close = m_ownTag ? m_close : QByteArray("</d>");
        QByteArray piece;
        piece.reserve(m_open.size() + items.size() + close.size());
        return piece.append(m_open).append(items).append(close);
    }

    QByteArray m_container;
    QByteArray m_item;
    qsizetype m_pieceSize;
    bool m_ownTag;
    TState m_state = TState::Search;
    QByteArray m_buffer;
    qsizetype m_searchFrom = 0;
    qsizetype m_closeFrom = 0;
    QByteArray m_open;
    QByteArray m_close;
    QByteArray m_itemTag;
    bool m_cutShort = false;
};

// Pieces of about this size are parsed side by side; a few are in hand at a time, so that the
// reading takes little memory however large the sheet.
constexpr qsizetype kPieceSize = 512 * 1024;
constexpr qint64 kReadBlock = 256 * 1024;

int ParseThreads() { return std::clamp(QThread::idealThreadCount(), 1, 4); }

// Inflates part as it is read, cuts it with cutter, parses the pieces on up to ParseThreads()
// threads and hands what each gives to take, in the order of the part.
template <typename TResult>
bool ParsePieces(zip_t *zip, const QString &part, TPieceCutter cutter, const std::function<TResult(QByteArray)> &parse,
                 const std::function<bool(TResult &)> &take, QString *why)
{
    const zip_int64_t index = zip_name_locate(zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
    zip_file_t *file = index < 0 ? nullptr : zip_fopen_index(zip, zip_uint64_t(index), 0);
    if (!file) {
        *why = QStringLiteral("missing part ") + part;
        return false;
    }
    std::deque<std::future<TResult>> parsing;
    bool ok = true;
    auto takeFirst = [&] {
        TResult result = parsing.front().get();
        parsing.pop_front();
        ok = ok && take(result);
    };
    const size_t inHand = size_t(ParseThreads()) + 1;
    QByteArray block(kReadBlock, Qt::Uninitialized);
    qint64 total = 0;
    for (bool atEnd = false; ok && !atEnd;) {
        const zip_int64_t n = zip_fread(file, block.data(), zip_uint64_t(block.size()));
        if (n < 0 || (total += n) > kMaxPartSize) {
            *why = (n < 0 ? QStringLiteral("damaged part ") : QStringLiteral("part too large ")) + part;
            ok = false;
            break;
        }
        atEnd = n == 0;
        cutter.feed(QByteArrayView(block).first(qsizetype(n)));
        for (QByteArray piece; ok && cutter.take(piece, atEnd);) {
            if (parsing.size() >= inHand)
                takeFirst();
            parsing.push_back(std::async(std::launch::async, parse, std::move(piece)));
        }
    }
    zip_fclose(file);
    while (!parsing.empty())
        takeFirst();
    if (ok && cutter.cutShort()) {
        *why = QStringLiteral("part cut short ") + part;
        ok = false;
    }
    return ok;
}

struct TPieceStrings {
    QStringList strings;
    bool ok = true;
    QString why;
};

bool ReadSharedStringPieces(zip_t *zip, const QString &part, TSheetBuilder &builder, QString *why)
{
    return ParsePieces<TPieceStrings>(
        zip, part, TPieceCutter("sst", "si", kPieceSize, true),
        [](QByteArray piece) {
            TPieceStrings out;
            out.ok = ReadSharedStrings(piece, &out.strings, &out.why);
            return out;
        },
        [&](TPieceStrings &piece) {
            if (!piece.ok) {
                *why = piece.why;
                return false;
            }
            for (const QString &text : std::as_const(piece.strings)) {
                if (!builder.addShared(text)) {
                    *why = QStringLiteral("too much text");
                    return false;
                }
            }
            return true;
        },
        why);
}

} // namespace

QList<QByteArray> RowPieces(const QByteArray &sheet, int n)
{
    TPieceCutter cutter("sheetData", "row", std::max<qsizetype>(1, sheet.size() / std::max(1, n)), false);
    cutter.feed(sheet);
    QList<QByteArray> pieces;
    for (QByteArray piece; cutter.take(piece, true);)
        pieces << piece;
    return cutter.cutShort() ? QList<QByteArray>{sheet} : pieces;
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

// The shared strings, then the sheet, each read and parsed as it is inflated.
bool ReadXlsx(const QString &fileName, TSheet &sheet, QString *why)
{
    const OfficeZip::TZip zip = OfficeZip::Open(fileName);
    if (!zip) {
        *why = QStringLiteral("not a zip package");
        return false;
    }
    WorkbookParts names;
    if (!ReadWorkbookParts(zip.get(), &names, why))
        return false;
    // Parts a workbook may do without when they are not named.
    QByteArray styleBytes;
    QString ignored;
    if (names.styles.isEmpty())
        ReadPart(zip.get(), QStringLiteral("xl/styles.xml"), &styleBytes, &ignored);
    else if (!ReadPart(zip.get(), names.styles, &styleBytes, why))
        return false;
    QList<TCellKind> styles;
    if (!ReadStyles(styleBytes, &styles, why))
        return false;
    TSheetBuilder builder;
    const QString strings = names.sharedStrings.isEmpty() ? QStringLiteral("xl/sharedStrings.xml") : names.sharedStrings;
    const bool named = !names.sharedStrings.isEmpty();
    if ((named || zip_name_locate(zip.get(), strings.toUtf8().constData(), ZIP_FL_NOCASE) >= 0)
        && !ReadSharedStringPieces(zip.get(), strings, builder, why))
        return false;
    std::atomic<qint64> cells{0};
    const bool ok = ParsePieces<TPieceRows>(
        zip.get(), names.sheet, TPieceCutter("sheetData", "row", kPieceSize, false),
        [&styles, &cells](QByteArray piece) { return PieceParser(styles, cells).parse(piece); },
        [&](TPieceRows &piece) {
            if (!piece.ok) {
                *why = piece.why;
                return false;
            }
            for (TPieceRow &row : piece.rows) {
                if (!builder.add(row.sheetRow, std::move(row.cells), row.shared)) {
                    *why = QStringLiteral("sheet too large, rows out of order or a shared string out of range");
                    return false;
                }
            }
            return true;
        },
        why);
    if (!ok)
        return false;
    sheet = builder.finish(names.date1904);
    return true;
}

} // namespace Workbook
