/*
 * Serializes a report template to its stored byte layout and parses it back. Write emits a header,
 * the cell count of each line, each line with its cells, a five-integer trailer and, when some
 * cell is a barcode, a tagged cell-kind block. Merge relations are held in memory as cell ids but
 * stored as (line, cell) positions. ReadAll accepts three stream versions, told apart by the magic
 * word, each adding fields to a cell. It checks counts and lengths against the remaining bytes
 * through Reader, whose failure flag latches, and turns positions back into fresh ids only after
 * every line has been read. Read wraps ReadAll so that a refused stream yields an empty template.
 */
#include "printing/ReportStreamLogic.h"

#include <QHash>
#include <QStringDecoder>
#include <array>
#include <cstring>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>

namespace ReportStream {

namespace {

// Fixed part of a cell in each stream version, for checking counts against what remains.
qint64 MinCellSize(quint16 magic)
{
    // Sums the fixed-width fields read for every cell. Streams other than the plain one add the
    // 4-byte length of the format text, and kMagic adds the 1-byte picture flag. Texts, pictures
    // and merged lists can only add to this, so it is a lower bound.
    qint64 size = 4 + 12 + 32 + 12 + 20 + 20 + 4 + TFontRecord::kSize + 8 + 4;
    if (magic != kMagicPlain)
        size += 4;
    if (magic == kMagic)
        size += 1;
    return size;
}
// A line's four integers plus its rectangle.
constexpr qint64 kLineSize = 16 + 16;
// The trailer's five integers.
constexpr qint64 kTrailerSize = 20;
constexpr qint64 kBitmapFileHeader = 14;
// What ReadBitmap needs before it may look into a bitmap header.
constexpr qint64 kSmallestBitmap = kBitmapFileHeader + 12;

class Writer {
public:
    void i32(qint32 v)
    {
        // Written little-endian whatever the host's byte order, matching the Reader.
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void u8(quint8 v) { out.append(char(v)); }
    void rect(const TRectI &r)
    {
        for (int v : {r.Left, r.Top, r.Right, r.Bottom})
            i32(v);
    }
    void text(const QString &s)
    {
        const QByteArray bytes = gbk.encode(s);
        // The length prefix is the count of encoded bytes, not of characters.
        i32(qint32(bytes.size()));
        out.append(bytes);
    }
    QByteArray out;

private:
    QStringEncoder gbk{"GBK"};
};

class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_data(bytes) {}
    qint64 remaining() const { return m_data.size() - m_pos; }
    bool failed() const { return m_failed; }
    // Failure latches: once set, every later need returns false and the reads return zeros or
    // empty values instead of reading past the end. Callers check failed() only where they must. A
    // negative n also fails, which is how ReadBitmap marks a bad picture.
    bool need(qint64 n)
    {
        if (n < 0 || n > remaining())
            m_failed = true;
        return !m_failed;
    }
    qint32 i32()
    {
        if (!need(4))
            return 0;
        const qint32 v = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    quint16 u16()
    {
        if (!need(2))
            return 0;
        const quint16 v = qFromLittleEndian<quint16>(m_data.constData() + m_pos);
        m_pos += 2;
        return v;
    }
    quint8 u8()
    {
        if (!need(1))
            return 0;
        return quint8(m_data.at(m_pos++));
    }
    TRectI rect()
    {
        TRectI r;
        r.Left = i32();
        r.Top = i32();
        r.Right = i32();
        r.Bottom = i32();
        return r;
    }
    QByteArray bytes(qint64 n)
    {
        if (!need(n))
            return {};
        const QByteArray b = m_data.mid(m_pos, n);
        m_pos += n;
        return b;
    }
    QString text()
    {
        const qint32 n = i32();
        // A negative or oversized length fails here, before any bytes are taken.
        if (m_failed || !need(n))
            return {};
        return m_gbk.decode(bytes(n));
    }
    // No bounds check; callers call need first for whatever they inspect.
    const char *peek() const { return m_data.constData() + m_pos; }

private:
    // A reference: the byte array must outlive the Reader.
    const QByteArray &m_data;
    qint64 m_pos = 0;
    bool m_failed = false;
    QStringDecoder m_gbk{"GBK"};
};

// A bitmap file says its own size in its header; that size must be there in full.
QByteArray ReadBitmap(Reader &in)
{
    if (!in.need(kSmallestBitmap))
        return {};
    // The file size is read as little-endian from offset 2, after the 'BM' signature. A size below
    // the minimum or beyond the remaining bytes fails the whole stream through need(-1) rather
    // than skipping the picture.
    const char *p = in.peek();
    const qint64 size = qFromLittleEndian<quint32>(p + 2);
    if (p[0] != 'B' || p[1] != 'M' || size < kSmallestBitmap || size > in.remaining()) {
        in.need(-1);
        return {};
    }
    return in.bytes(size);
}

// An inclusive range that is symmetric about zero: Within(-100000, kMaxSize) holds, but
// Within(100001, kMaxSize) does not.
bool Within(qint32 value, qint32 bound) { return value >= -bound && value <= bound; }

bool Sizes(std::initializer_list<qint32> values)
{
    return std::all_of(values.begin(), values.end(), [](qint32 v) { return Within(v, kMaxSize); });
}

bool Positions(std::initializer_list<qint32> values)
{
    return std::all_of(values.begin(), values.end(), [](qint32 v) { return Within(v, kMaxStoredPosition); });
}

bool Positions(const TRectI &r) { return Positions({r.Left, r.Top, r.Right, r.Bottom}); }

// Every number that layout and drawing compute with, within its bound.
bool InBounds(const TReportTemplate &t)
{
    if (!Sizes({t.PageWidth, t.PageHeight, t.PaperLength, t.PaperWidth}))
        return false;
    // Pixel and millimetre margins are checked side by side, side by side index.
    for (int i = 0; i < 4; ++i) {
        if (!Sizes({t.MarginPx[i], t.MarginMm[i]}))
            return false;
    }
    for (const TReportLine &line : t.Lines) {
        if (!Sizes({line.SetHeight}) || !Positions({line.Index, line.ComputedHeight, line.Top}) || !Positions(line.Rect))
            return false;
        for (const TReportCell &c : line.Cells) {
            if (!Sizes({c.Margin, c.Width, c.MinHeight, c.Font.Height, c.Font.Width})
                || !Positions({c.Index, c.Left, c.RequiredHeight, c.OwnerTextHeight}) || !Positions(c.Rect)
                || !Positions(c.TextRect))
                return false;
            for (const TCellBorder &b : c.Borders) {
                if (!Sizes({b.Width}))
                    return false;
            }
        }
    }
    return true;
}

bool ValidPos(const QList<qint32> &counts, qint32 line, qint32 cell)
{
    // Checks against the cell counts from the header. Because callers run this only after every
    // line has been read, those counts match t.Lines, so the indexing that follows stays in range.
    return line >= 0 && line < counts.size() && cell >= 0 && cell < counts[line];
}

void WriteCellKinds(Writer &w, const TReportTemplate &report)
{
    // Triples are collected in line-then-cell order. With no barcode cell, nothing is appended,
    // and the stream ends at the trailer.
    QList<std::array<qint32, 3>> kinds;
    for (int l = 0; l < report.Lines.size(); ++l) {
        for (int c = 0; c < report.Lines[l].Cells.size(); ++c) {
            if (const int kind = report.Lines[l].Cells[c].Barcode; kind != bcNone)
                kinds.append({l, c, kind});
        }
    }
    if (kinds.isEmpty())
        return;
    w.out.append(kCellKindTag, 4);
    w.i32(qint32(kinds.size()));
    for (const auto &k : kinds) {
        for (qint32 v : k)
            w.i32(v);
    }
}

// The block after the trailer; false when it is there but damaged.
bool ReadCellKinds(Reader &in, const QList<qint32> &counts, TReportTemplate &t)
{
    // Fewer than four bytes, or any other tag, means there is no block: the read succeeds and
    // those bytes are left unread.
    if (in.remaining() < 4 || std::memcmp(in.peek(), kCellKindTag, 4) != 0)
        return true;
    in.bytes(4);
    const qint32 n = in.i32();
    // The count is checked against the remaining bytes in 64-bit arithmetic before the loop. For
    // example, n = 2147483647 would need 25769803764 bytes and is refused.
    if (in.failed() || n < 0 || !in.need(qint64(n) * 12))
        return false;
    for (qint32 i = 0; i < n; ++i) {
        const qint32 line = in.i32(), cell = in.i32(), kind = in.i32();
        // A position outside the grid refuses the whole stream, while a kind outside
        // bcNone+1..kLastBarcodeKind just leaves the cell a text cell.
        if (!ValidPos(counts, line, cell))
            return false;
        if (kind > bcNone && kind <= kLastBarcodeKind)
            t.Lines[line].Cells[cell].Barcode = kind;
    }
    return true;
}

} // namespace

QByteArray Write(const TReportTemplate &report)
{
    Writer w;
    // Low byte first, which is how Reader::u16 reads the magic back.
    w.out.append(char(kMagic & 0xFF));
    w.out.append(char(kMagic >> 8));
    w.i32(100); // zoom: shown at 100 % whatever it was
    w.i32(report.PageWidth);
    w.i32(report.PageHeight);
    for (int v : report.MarginPx)
        w.i32(v);
    for (int v : report.MarginMm)
        w.i32(v);
    w.u8(report.Flag);
    w.i32(report.Value1);
    w.i32(report.Value2);
    w.i32(qint32(report.Lines.size()));
    for (const TReportLine &line : report.Lines)
        w.i32(qint32(line.Cells.size()));

    // Maps each id to its (line, cell) position. An id not found here gives the default TCellPos
    // of (-1, -1): for an owner that is the "no owner" value the reader expects, while a merged id
    // that is not found is dropped.
    QHash<int, TCellPos> positions;
    for (int l = 0; l < report.Lines.size(); ++l) {
        for (int c = 0; c < report.Lines[l].Cells.size(); ++c)
            positions.insert(report.Lines[l].Cells[c].Id, {l, c});
    }
    for (const TReportLine &line : report.Lines) {
        for (int v : {line.Index, line.ComputedHeight, line.SetHeight, line.Top})
            w.i32(v);
        w.rect(line.Rect);
        for (const TReportCell &cell : line.Cells) {
            w.i32(cell.Margin);
            w.i32(cell.Index);
            w.i32(cell.Left);
            w.i32(cell.Width);
            w.rect(cell.Rect);
            w.rect(cell.TextRect);
            w.i32(cell.MinHeight);
            w.i32(cell.RequiredHeight);
            w.i32(cell.OwnerTextHeight);
            for (const TCellBorder &b : cell.Borders) {
                w.u8(b.On ? 1 : 0);
                w.i32(b.Width);
            }
            w.i32(cell.Diagonal);
            w.i32(cell.TextColor);
            w.i32(cell.BackColor);
            w.i32(cell.HAlign);
            w.i32(cell.VAlign);
            w.text(cell.Text);
            w.text(cell.Format);
            w.u8(cell.Picture.isEmpty() ? 0 : 1);
            // The bitmap bytes have no length prefix; the reader takes the length from the
            // bitmap's own header.
            w.out.append(cell.Picture);
            w.out.append(cell.Font.ToBytes());
            const TCellPos owner = cell.OwnerId ? positions.value(cell.OwnerId) : TCellPos();
            w.i32(owner.Line);
            w.i32(owner.Cell);
            QList<TCellPos> merged;
            for (int id : cell.MergedIds) {
                if (positions.contains(id))
                    merged << positions.value(id);
            }
            w.i32(qint32(merged.size()));
            for (const TCellPos &m : merged) {
                w.i32(m.Line);
                w.i32(m.Cell);
            }
        }
    }
    w.i32(report.PaperSize);
    w.i32(report.Orientation);
    w.i32(report.PaperLength);
    w.i32(report.PaperWidth);
    w.i32(report.LastValue);
    // Appended after the trailer, so readers of the plain layout stop before it.
    WriteCellKinds(w, report);
    return w.out;
}

namespace {
TReadResult ReadAll(const QByteArray &bytes)
{
    TReadResult result;
    Reader in(bytes);
    const quint16 magic = in.u16();
    // A stream shorter than two bytes stays Damaged, not BadMagic.
    if (in.failed())
        return result;
    if (magic != kMagicPlain && magic != kMagicFormats && magic != kMagic) {
        result.Status = TReadStatus::BadMagic;
        return result;
    }
    TReportTemplate &t = result.Template;
    in.i32(); // the zoom is always shown at 100 %
    t.PageWidth = in.i32();
    t.PageHeight = in.i32();
    for (int &v : t.MarginPx)
        v = in.i32();
    for (int &v : t.MarginMm)
        v = in.i32();
    t.Flag = in.u8();
    t.Value1 = in.i32();
    t.Value2 = in.i32();
    const qint32 lineCount = in.i32();
    // The per-line counts are only read after the stream is known to hold all of them.
    if (in.failed() || lineCount < 0 || !in.need(qint64(lineCount) * 4))
        return result;
    QList<qint32> counts;
    qint64 cellTotal = 0;
    for (qint32 l = 0; l < lineCount; ++l) {
        const qint32 n = in.i32();
        if (n < 0)
            return result;
        counts << n;
        cellTotal += n;
    }
    // A minimum size for the whole stream, checked before any line is read. With kMagic,
    // MinCellSize is 176 + 4 + 1 = 181, so 2 lines holding 3 cells need at least 2 × 32 + 3 × 181
    // + 20 = 627 bytes.
    const qint64 smallest = lineCount * kLineSize + cellTotal * MinCellSize(magic) + kTrailerSize;
    if (!in.need(smallest))
        return result;

    // Merge relations are read as positions and checked once every line is known.
    struct Relations {
        TCellPos owner;
        QList<TCellPos> merged;
    };
    // Kept parallel to t.Lines, one entry for each cell, until the fixed part of the stream has
    // been validated.
    QList<QList<Relations>> relations;
    for (qint32 l = 0; l < lineCount && !in.failed(); ++l) {
        TReportLine line;
        line.Index = in.i32();
        line.ComputedHeight = in.i32();
        line.SetHeight = in.i32();
        line.Top = in.i32();
        line.Rect = in.rect();
        QList<Relations> lineRelations;
        for (qint32 c = 0; c < counts[l] && !in.failed(); ++c) {
            TReportCell cell;
            // Ids are not stored in the stream; every cell gets a fresh one from this template's
            // counter.
            cell.Id = t.NewId();
            cell.Margin = in.i32();
            cell.Index = in.i32();
            cell.Left = in.i32();
            cell.Width = in.i32();
            cell.Rect = in.rect();
            cell.TextRect = in.rect();
            cell.MinHeight = in.i32();
            cell.RequiredHeight = in.i32();
            cell.OwnerTextHeight = in.i32();
            for (TCellBorder &b : cell.Borders) {
                b.On = in.u8() != 0;
                b.Width = in.i32();
            }
            cell.Diagonal = in.i32();
            cell.TextColor = in.i32();
            cell.BackColor = in.i32();
            cell.HAlign = in.i32();
            cell.VAlign = in.i32();
            cell.Text = in.text();
            if (magic != kMagicPlain)
                cell.Format = in.text();
            // A failed picture read latches the reader, and the loops stop at their next check.
            if (magic == kMagic && in.u8() != 0)
                cell.Picture = ReadBitmap(in);
            if (!in.need(TFontRecord::kSize))
                return result;
            cell.Font = TFontRecord::FromBytes(in.bytes(TFontRecord::kSize).constData());
            Relations r;
            r.owner.Line = in.i32();
            r.owner.Cell = in.i32();
            const qint32 k = in.i32();
            // The merged count is checked against the remaining bytes, 8 per position, before the
            // loop.
            if (in.failed() || k < 0 || !in.need(qint64(k) * 8))
                return result;
            for (qint32 i = 0; i < k; ++i) {
                TCellPos m;
                m.Line = in.i32();
                m.Cell = in.i32();
                r.merged << m;
            }
            lineRelations << r;
            line.Cells << cell;
        }
        relations << lineRelations;
        t.Lines << line;
    }
    t.PaperSize = in.i32();
    t.Orientation = in.i32();
    t.PaperLength = in.i32();
    t.PaperWidth = in.i32();
    t.LastValue = in.i32();
    // Bounds and the cell-kind block are checked only once the trailer has been read, so any
    // failure so far refuses the stream here.
    if (in.failed() || !InBounds(t) || !ReadCellKinds(in, counts, t))
        return result;

    for (int l = 0; l < t.Lines.size(); ++l) {
        for (int c = 0; c < t.Lines[l].Cells.size(); ++c) {
            const Relations &r = relations[l][c];
            TReportCell &cell = t.Lines[l].Cells[c];
            const TCellPos self{l, c};
            if (r.owner.Line != -1 || r.owner.Cell != -1) {
                if (!ValidPos(counts, r.owner.Line, r.owner.Cell) || r.owner == self)
                    return result;
                cell.OwnerId = t.Lines[r.owner.Line].Cells[r.owner.Cell].Id;
            }
            for (const TCellPos &m : r.merged) {
                if (!ValidPos(counts, m.Line, m.Cell) || m == self)
                    return result;
                cell.MergedIds << t.Lines[m.Line].Cells[m.Cell].Id;
            }
        }
    }
    result.Status = TReadStatus::Ok;
    return result;
}
} // namespace

TReadResult Read(const QByteArray &bytes)
{
    TReadResult result = ReadAll(bytes);
    // Nothing of a refused stream is kept.
    if (!result.ok())
        result.Template = TReportTemplate();
    return result;
}

} // namespace ReportStream
