// The template stream against its documented byte layout: streams assembled here field by field
// are read, the writer's bytes are taken apart at their documented offsets, and damaged streams
// are refused without reading past their end.
#include "printing/ReportLayoutLogic.h"
#include "printing/ReportStreamLogic.h"

#include <QDataStream>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>
#include <optional>

namespace {

// ---- a writer that knows only the documented layout ----
struct HandCell {
    QByteArray text;   // GBK bytes
    QByteArray format; // GBK bytes
    QByteArray picture;
    // The owner's line and cell. -1, -1 marks a cell that no other cell owns.
    qint32 owner[2] = {-1, -1};
    // The (line, cell) of each cell this one absorbs in a merge.
    QList<QPair<qint32, qint32>> merged;
    // Horizontal position and width, in pixels.
    qint32 left = 72, width = 100;
};

// Writes a stream straight from the layout with QDataStream in little-endian order, apart from
// ReportStream::Write. The reader is thus checked against the layout rather than against the
// writer. The magic decides which optional cell sections are written.
class Hand {
public:
    explicit Hand(quint16 magic) : m_magic(magic), s(&bytes, QIODevice::WriteOnly)
    {
        s.setByteOrder(QDataStream::LittleEndian);
    }
    QByteArray build(const QList<QList<HandCell>> &lines)
    {
        // The magic, a value of 100, page width 758 and height 1037, then four margins in pixels
        // followed by the same four in millimetres.
        s << m_magic << qint32(100) << qint32(758) << qint32(1037);
        for (qint32 v : {72, 70, 36, 52, 20, 20, 10, 15})
            s << v;
        // Value1, 2000, sits between a byte and another int. The reader test checks only Value1.
        s << quint8(1) << qint32(2000) << qint32(1);
        // All counts come first: the number of lines, then each line's cell count. With two lines,
        // the bodies start at byte 67.
        s << qint32(lines.size());
        for (const auto &line : lines)
            s << qint32(line.size());
        qint32 top = 70;
        for (int l = 0; l < lines.size(); ++l) {
            // Each line is its index, height 22, set height 0, its top and its rectangle: 32 bytes
            // before its first cell. Lines are stacked from top 70.
            s << qint32(l) << qint32(22) << qint32(0) << top;
            rect(72, top, 272, top + 22);
            for (int c = 0; c < lines[l].size(); ++c)
                cell(lines[l][c], c, top);
            top += 22;
        }
        // Trailer: paper size, orientation, paper length, paper width and a final zero.
        s << qint32(256) << qint32(2) << qint32(1480) << qint32(2100) << qint32(0);
        return bytes;
    }
    QByteArray bytes;

private:
    void rect(qint32 a, qint32 b, qint32 c, qint32 d) { s << a << b << c << d; }
    void cell(const HandCell &c, int index, qint32 top)
    {
        // Inner margin, cell index, left and width, followed by the cell rectangle and a text
        // rectangle inset by 6 and 2 pixels.
        s << qint32(5) << qint32(index) << c.left << c.width;
        rect(c.left, top, c.left + c.width, top + 22);
        rect(c.left + 6, top + 2, c.left + c.width - 6, top + 20);
        s << qint32(0) << qint32(22) << qint32(0);
        // Four borders, each an on byte and a width, in the order left, top, right, bottom: left
        // is on at 2, top is off, and bottom is on at 3.
        s << quint8(1) << qint32(2) << quint8(0) << qint32(1) << quint8(1) << qint32(1) << quint8(1) << qint32(3);
        // Diagonal lines, text colour, background colour, then horizontal and vertical alignment.
        s << qint32(dgLeft1 | dgRight3) << qint32(0x0000FF) << qint32(0x00FFFF) << qint32(2) << qint32(0);
        // The text is a length followed by raw bytes, with no terminator.
        s << qint32(c.text.size());
        s.writeRawData(c.text.constData(), int(c.text.size()));
        // The oldest magic has no format section.
        if (m_magic != 0xAA55) {
            s << qint32(c.format.size());
            s.writeRawData(c.format.constData(), int(c.format.size()));
        }
        // Only the newest magic has a picture: a flag byte, then the bitmap with no length of its
        // own. Its size therefore comes from the bitmap's header, which damagedStreamsAreRefused
        // patches.
        if (m_magic == 0xAA57) {
            s << quint8(c.picture.isEmpty() ? 0 : 1);
            s.writeRawData(c.picture.constData(), int(c.picture.size()));
        }
        // Logical font: height, width, escapement, orientation, weight; eight flag bytes; face.
        s << qint32(-21) << qint32(0) << qint32(0) << qint32(0) << qint32(700);
        // The first flag byte is read back as Italic and the fourth, 134, as CharSet.
        s << quint8(1) << quint8(0) << quint8(0) << quint8(134) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
        // The face-name bytes are padded with zeros to a fixed 32.
        QByteArray face("\xcb\xce\xcc\xe5");
        face.resize(32, '\0');
        s.writeRawData(face.constData(), 32);
        // The owner position, then the merged count and its (line, cell) pairs.
        s << c.owner[0] << c.owner[1] << qint32(c.merged.size());
        for (const auto &m : c.merged)
            s << m.first << m.second;
    }
    quint16 m_magic;
    QDataStream s;
};

// A 2 x 1 pixel bitmap file: file header, info header, one padded row of two pixels... per row.
QByteArray TinyBitmap()
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // 62 bytes: a 14-byte file header, a 40-byte info header, and one row of two 3-byte pixels
    // padded from 6 to 8 bytes.
    const quint32 size = 14 + 40 + 8;
    s.writeRawData("BM", 2);
    // File size, a reserved zero, and the pixel data at offset 54.
    s << size << quint32(0) << quint32(54);
    // Info header: its own size 40, width 2, height 1, one plane, 24 bits per pixel, no
    // compression, and 8 bytes of pixels.
    s << quint32(40) << qint32(2) << qint32(1) << quint16(1) << quint16(24) << quint32(0) << quint32(8)
      << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    s << quint8(0) << quint8(0) << quint8(255) << quint8(255) << quint8(255) << quint8(255) << quint8(0) << quint8(0);
    return b;
}

// Two lines of two cells. Cell (0,0) carries text, a format and a picture, and absorbs cell (1,0),
// which names (0,0) as its owner. The right-hand cells start at 172, where the 100-wide left cells
// end.
QList<QList<HandCell>> TwoLines()
{
    HandCell owner;
    owner.text = "\xb5\xb5\xb0\xb8"; // 档案
    owner.format = "#,##0.00";
    owner.picture = TinyBitmap();
    owner.merged = {{1, 0}};
    HandCell right;
    right.left = 172;
    HandCell merged;
    merged.owner[0] = 0;
    merged.owner[1] = 0;
    HandCell last;
    last.left = 172;
    last.text = "{\xc3\xfb}"; // {名}
    return {{owner, right}, {merged, last}};
}

// Reads the little-endian int at a byte offset, so writer output can be checked in place.
qint32 I32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<qint32>(b.constData() + at); }

// The block of barcode cells after the trailer: "KXCK", a count, then (line, cell, kind) triples.
QByteArray KindBlock(const QList<QList<qint32>> &entries, std::optional<qint32> count = {})
{
    // The count defaults to the number of entries. Passing it lets a block state a count that
    // disagrees with its triples.
    QByteArray b("KXCK");
    QDataStream s(&b, QIODevice::Append);
    s.setByteOrder(QDataStream::LittleEndian);
    s << count.value_or(qint32(entries.size()));
    for (const QList<qint32> &e : entries)
        s << e[0] << e[1] << e[2];
    return b;
}

} // namespace

class TestReportStream : public QObject {
    Q_OBJECT
private slots:
    void readsStreamAssembledFromLayout();
    void olderMagicsLoad();
    void writerBytesFollowLayout();
    void roundTripKeepsEveryCellFeature();
    void damagedStreamsAreRefused_data();
    void damagedStreamsAreRefused();
    void everyTruncationIsRefused();
    void randomDamageNeverReadsPastTheEnd();
    void layoutAtTheBoundsReadsBack();
    void barcodeCellsAfterTheTrailer();
    void damagedBarcodeBlocksAreRefused_data();
    void damagedBarcodeBlocksAreRefused();
};

void TestReportStream::readsStreamAssembledFromLayout()
{
    const QByteArray stream = Hand(0xAA57).build(TwoLines());
    const ReportStream::TReadResult r = ReportStream::Read(stream);
    QVERIFY(r.ok());
    const TReportTemplate &t = r.Template;
    QCOMPARE(t.PageWidth, 758);
    QCOMPARE(t.PageHeight, 1037);
    QCOMPARE(t.MarginMm[3], 15);
    QCOMPARE(t.Value1, 2000);
    QCOMPARE(t.PaperSize, 256);
    QCOMPARE(t.Orientation, 2);
    QCOMPARE(t.PaperLength, 1480);
    QCOMPARE(t.Lines.size(), 2);
    const TReportCell &c = t.Lines[0].Cells[0];
    QCOMPARE(c.Text, QString("档案"));
    QCOMPARE(c.Format, QString("#,##0.00"));
    // The picture comes back as the same bitmap bytes.
    QCOMPARE(c.Picture, TinyBitmap());
    QCOMPARE(c.Borders[bsLeft].Width, 2);
    QVERIFY(!c.Borders[bsTop].On);
    QCOMPARE(c.Borders[bsBottom].Width, 3);
    QCOMPARE(c.Diagonal, dgLeft1 | dgRight3);
    QCOMPARE(c.TextColor, 0x0000FF);
    QCOMPARE(c.BackColor, 0x00FFFF);
    QCOMPARE(c.HAlign, 2);
    QCOMPARE(c.VAlign, 0);
    QCOMPARE(c.Font.FaceName, QString("宋体"));
    QCOMPARE(c.Font.Height, -21);
    QCOMPARE(c.Font.Weight, 700);
    QCOMPARE(c.Font.Italic, quint8(1));
    QCOMPARE(c.Font.CharSet, quint8(134));
    // The merge relation survives as the same two cells.
    const TReportCell &merged = t.Lines[1].Cells[0];
    // Ids are assigned on reading, so the merge is checked through the ids of the two cells.
    QCOMPARE(c.MergedIds, QList<int>{merged.Id});
    QCOMPARE(merged.OwnerId, c.Id);
    QCOMPARE(t.Lines[1].Cells[1].Text, QString("{名}"));
    QVERIFY(t.Lines[0].Cells[1].Picture.isEmpty());
}

void TestReportStream::olderMagicsLoad()
{
    // 0xAA55 holds neither formats nor pictures, 0xAA56 formats but no pictures.
    for (quint16 magic : {quint16(0xAA55), quint16(0xAA56)}) {
        QList<QList<HandCell>> lines = TwoLines();
        lines[0][0].picture.clear();
        if (magic == 0xAA55)
            lines[0][0].format.clear();
        const ReportStream::TReadResult r = ReportStream::Read(Hand(magic).build(lines));
        QVERIFY(r.ok());
        const TReportCell &c = r.Template.Lines[0].Cells[0];
        QCOMPARE(c.Text, QString("档案"));
        QCOMPARE(c.Format, magic == 0xAA55 ? QString() : QString("#,##0.00"));
        QVERIFY(c.Picture.isEmpty());
        QCOMPARE(c.Font.FaceName, QString("宋体"));
        QCOMPARE(r.Template.PaperWidth, 2100);
    }
    // A leading value that is none of the three magics is refused as BadMagic, not Damaged, even
    // with enough bytes behind it.
    QCOMPARE(ReportStream::Read(QByteArray("\x58\xAA", 2) + QByteArray(200, '\0')).Status,
             ReportStream::TReadStatus::BadMagic);
}

void TestReportStream::writerBytesFollowLayout()
{
    TReportTemplate t;
    t.SetMarginsMm(25, 20, 10, 15);
    TReportLine line;
    line.SetHeight = 30;
    TReportCell cell;
    cell.Id = t.NewId();
    cell.Text = QStringLiteral("合计");
    cell.Format = QStringLiteral("大写金额");
    cell.Picture = TinyBitmap();
    cell.Font.SetPointSize(9);
    cell.Borders[bsRight] = {false, 4};
    cell.HAlign = 1;
    line.Cells << cell;
    t.Lines << line;
    t.Orientation = 2;
    const QByteArray b = ReportStream::Write(t);

    QCOMPARE(quint8(b[0]), quint8(0x57));
    QCOMPARE(quint8(b[1]), quint8(0xAA));
    QCOMPARE(I32(b, 2), 100);
    QCOMPARE(I32(b, 6), 758);
    QCOMPARE(I32(b, 10), 1037);
    // 25 mm is written as 90 pixels at byte 14, and the millimetres themselves at byte 30.
    QCOMPARE(I32(b, 14), 90); // 25 mm
    QCOMPARE(I32(b, 30), 25);
    QCOMPARE(quint8(b[46]), quint8(1));
    QCOMPARE(I32(b, 47), 2000);
    QCOMPARE(I32(b, 51), 1);
    QCOMPARE(I32(b, 55), 1); // lines
    QCOMPARE(I32(b, 59), 1); // cells of line 1
    // The first line starts at 63, after the counts. Its set height is its third int.
    QCOMPARE(I32(b, 63 + 8), 30); // set height
    qsizetype at = 63 + 32;      // first cell
    QCOMPARE(I32(b, at), 5);     // inner margin
    // Skips the inner margin, the index, left and width, the two rectangles and three ints, to
    // reach the borders.
    at += 4 + 12 + 32 + 12;
    // Borders: on byte and width, left, top, right, bottom.
    QCOMPARE(quint8(b[at + 10]), quint8(0));
    QCOMPARE(I32(b, at + 11), 4);
    // Past the borders: the diagonal at +0, the colours at +4 and +8, and the horizontal alignment
    // at +12.
    at += 20;
    QCOMPARE(I32(b, at + 4), 0x000000);
    QCOMPARE(I32(b, at + 8), 0xFFFFFF);
    QCOMPARE(I32(b, at + 12), 1);
    at += 20;
    // Text length 4 and the four GBK bytes, then the format length 8 and its eight bytes.
    QCOMPARE(I32(b, at), 4);
    QCOMPARE(b.mid(at + 4, 4), QByteArray("\xba\xcf\xbc\xc6")); // 合计 in GBK
    at += 8;
    QCOMPARE(I32(b, at), 8);
    at += 12;
    QCOMPARE(quint8(b[at]), quint8(1));
    QCOMPARE(b.mid(at + 1, TinyBitmap().size()), TinyBitmap());
    at += 1 + TinyBitmap().size();
    // Font height -12 for 9 points, and weight 400 at +16.
    QCOMPARE(I32(b, at), -12); // 9 points
    QCOMPARE(I32(b, at + 16), 400);
    QCOMPARE(quint8(b[at + 23]), quint8(1));
    // The face starts at +28: four bytes, then zeros up to 32.
    QCOMPARE(b.mid(at + 28, 5), QByteArray("\xcb\xce\xcc\xe5\0", 5));
    QCOMPARE(b.mid(at + 28 + 4, 28), QByteArray(28, '\0'));
    // 20 bytes of ints, 8 flag bytes and 32 face bytes make the 60.
    at += 60;
    // No owner and no merged cells.
    QCOMPARE(I32(b, at), -1);
    QCOMPARE(I32(b, at + 4), -1);
    QCOMPARE(I32(b, at + 8), 0);
    at += 12;
    // The trailer begins with paper size 9 and orientation 2. The stream ends with the trailer, so
    // nothing follows it for this template.
    QCOMPARE(I32(b, at), 9);
    QCOMPARE(I32(b, at + 4), 2);
    QCOMPARE(I32(b, at + 16), 0);
    QCOMPARE(b.size(), at + 20);
}

void TestReportStream::roundTripKeepsEveryCellFeature()
{
    const ReportStream::TReadResult first = ReportStream::Read(Hand(0xAA57).build(TwoLines()));
    QVERIFY(first.ok());
    const QByteArray written = ReportStream::Write(first.Template);
    // What the writer makes of a stream it read is that stream again, byte for byte.
    QCOMPARE(written, Hand(0xAA57).build(TwoLines()));
}

void TestReportStream::damagedStreamsAreRefused_data()
{
    // Each row patches one or two 32-bit fields of a sound stream.
    QTest::addColumn<QList<qsizetype>>("offsets");
    QTest::addColumn<QList<qint32>>("values");
    // Two lines: the counts end at 67, the first line takes 32 bytes.
    const qsizetype lines = 55, firstCell = 67 + 32;
    // The first cell's text length: past the inner margin, the index, left and width, two
    // rectangles, three ints, the borders, and the diagonal, colour and alignment block.
    const qsizetype text = firstCell + 4 + 12 + 32 + 12 + 20 + 20;
    // Past the text length, 4 text bytes, the format length, 8 format bytes and the flag lies the
    // first bitmap byte, so picture + 2 is the bitmap's size field.
    const qsizetype picture = text + 4 + 4 + 4 + 8 + 1;
    // Past the bitmap and the 60 font bytes lies the owner line of cell (0,0).
    const qsizetype owner = picture + TinyBitmap().size() + 60;
    auto row = [](const char *name, QList<qsizetype> offsets, QList<qint32> values) {
        QTest::newRow(name) << offsets << values;
    };
    row("huge line count", {lines}, {0x7fffffff});
    row("negative line count", {lines}, {-1});
    row("huge cell count", {lines + 4}, {0x10000000});
    row("negative cell count", {lines + 8}, {-3});
    row("huge text length", {text}, {0x7ffffff0});
    row("negative text length", {text}, {-4});
    row("huge bitmap size", {picture + 2}, {0x01000000});
    row("bitmap smaller than its header", {picture + 2}, {10});
    row("owner line out of range", {owner, owner + 4}, {2, 0});
    row("owner cell out of range", {owner, owner + 4}, {0, 7});
    row("owner is itself", {owner, owner + 4}, {0, 0});
    row("huge merged count", {owner + 8}, {0x20000000});
    // owner + 8 is the merged count, and owner + 16 is the cell of the first pair.
    row("merged cell out of range", {owner + 12 + 4}, {9});
    // Sizes no page has, whose sums would pass what an int holds.
    row("page width beyond any page", {6}, {0x7fffffff});
    row("line height beyond any page", {67 + 8}, {1 << 30});
    row("cell margin beyond any page", {firstCell}, {0x40000000});
    // picture plus the bitmap size is the font height. The least int has no positive counterpart.
    row("font height of the least int", {picture + TinyBitmap().size()}, {qint32(0x80000000)});
}

void TestReportStream::damagedStreamsAreRefused()
{
    QFETCH(QList<qsizetype>, offsets);
    QFETCH(QList<qint32>, values);
    QByteArray stream = Hand(0xAA57).build(TwoLines());
    for (int i = 0; i < offsets.size(); ++i)
        qToLittleEndian(values[i], stream.data() + offsets[i]);
    const ReportStream::TReadResult r = ReportStream::Read(stream);
    // A refused stream yields no partial template.
    QCOMPARE(r.Status, ReportStream::TReadStatus::Damaged);
    QVERIFY(r.Template.Lines.isEmpty());
}

void TestReportStream::everyTruncationIsRefused()
{
    const QByteArray stream = Hand(0xAA57).build(TwoLines());
    // Every prefix, from empty up to one byte short, is refused, and the failing length is
    // reported.
    for (qsizetype n = 0; n < stream.size(); ++n) {
        const ReportStream::TReadResult r = ReportStream::Read(stream.left(n));
        QVERIFY2(!r.ok(), qPrintable(QString::number(n)));
    }
}

void TestReportStream::randomDamageNeverReadsPastTheEnd()
{
    const QByteArray sound = Hand(0xAA57).build(TwoLines());
    // A fixed seed makes each round repeatable.
    QRandomGenerator random(4711);
    for (int round = 0; round < 3000; ++round) {
        QByteArray stream = sound;
        // Each round sets one to four bytes to random values. The read may then be accepted or
        // refused.
        for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips)
            stream[random.bounded(int(stream.size()))] = char(random.bounded(256));
        const ReportStream::TReadResult r = ReportStream::Read(stream);
        // Whatever is read back is whole: every relation names a cell of the template.
        for (const TReportLine &line : r.Template.Lines) {
            for (const TReportCell &cell : line.Cells) {
                // OwnerId 0 stands for no owner; any other id must be found.
                QVERIFY(!cell.OwnerId || r.Template.Cell(cell.OwnerId));
                for (int id : cell.MergedIds)
                    QVERIFY(r.Template.Cell(id));
            }
        }
    }
}

void TestReportStream::layoutAtTheBoundsReadsBack()
{
    // Lines as high and cells as wide as a stream may hold them, more than an int can sum: laid
    // out, every position stops at its bound, and the template reads again.
    struct : TTextMeasurer {
        int TextHeight(const TFontRecord &, const QString &, int) override { return 16; }
    } measure;
    TReportTemplate t;
    for (int l = 0; l < 30000; ++l) {
        TReportLine line;
        line.SetHeight = kMaxSize;
        t.Lines << line;
    }
    for (int c = 0; c < 30000; ++c) {
        TReportCell cell;
        cell.Id = t.NewId();
        cell.Width = kMaxSize;
        t.Lines.first().Cells << cell;
    }
    // Writing and reading back must accept sizes at their maximum.
    const ReportStream::TReadResult read = ReportStream::Read(ReportStream::Write(t));
    QVERIFY(read.ok());
    TReportTemplate laidOut = read.Template;
    ReportLayout::Update(laidOut, measure);
    // After layout, tops and right edges stop at kMaxPosition instead of wrapping, and so does the
    // total height.
    QCOMPARE(laidOut.Lines.last().Top, kMaxPosition);
    QCOMPARE(laidOut.Lines.first().Cells.last().Rect.Right, kMaxPosition);
    QCOMPARE(ReportLayout::TotalHeight(laidOut), kMaxPosition);
    // The laid-out template, with its positions clamped, still writes a stream the reader accepts.
    QVERIFY(ReportStream::Read(ReportStream::Write(laidOut)).ok());
}

void TestReportStream::barcodeCellsAfterTheTrailer()
{
    const QByteArray documented = Hand(0xAA57).build(TwoLines());
    // Triples are (line, cell, kind): kinds 1, 2 and 3 give Code 128, QR code and Data Matrix.
    // Cell (0,0) is not listed and stays bcNone.
    const QByteArray stream = documented + KindBlock({{0, 1, 1}, {1, 0, 3}, {1, 1, 2}});
    const ReportStream::TReadResult r = ReportStream::Read(stream);
    QVERIFY(r.ok());
    QCOMPARE(r.Template.Lines[0].Cells[0].Barcode, int(bcNone));
    QCOMPARE(r.Template.Lines[0].Cells[1].Barcode, int(bcCode128));
    QCOMPARE(r.Template.Lines[1].Cells[1].Barcode, int(bcQrCode));
    QCOMPARE(r.Template.Lines[1].Cells[0].Barcode, int(bcDataMatrix));
    // A reader of the documented layout stops at the trailer: it sees the same cells as text.
    const ReportStream::TReadResult plain = ReportStream::Read(documented);
    QVERIFY(plain.ok());
    QCOMPARE(plain.Template.Lines[1].Cells[1].Text, r.Template.Lines[1].Cells[1].Text);
    QCOMPARE(plain.Template.Lines[1].Cells[1].Barcode, int(bcNone));
    // The writer puts the block right after the trailer and nothing else there.
    QCOMPARE(ReportStream::Write(r.Template), stream);
    // A kind this program does not know leaves a text cell; other bytes after the trailer are
    // left unread, as a documented reader leaves them.
    const ReportStream::TReadResult unknown = ReportStream::Read(documented + KindBlock({{0, 1, 77}}));
    QVERIFY(unknown.ok());
    QCOMPARE(unknown.Template.Lines[0].Cells[1].Barcode, int(bcNone));
    // Bytes that do not start with the full tag, including its first three letters alone, are left
    // unread.
    QVERIFY(ReportStream::Read(documented + QByteArray("other bytes")).ok());
    QVERIFY(ReportStream::Read(documented + QByteArray("KXC")).ok());
}

void TestReportStream::damagedBarcodeBlocksAreRefused_data()
{
    QTest::addColumn<QByteArray>("block");
    // Once the full tag is present, the block is read strictly: an out-of-range position, a bad
    // count or a cut anywhere refuses the whole stream.
    QTest::newRow("line out of range") << KindBlock({{2, 0, 1}});
    QTest::newRow("cell out of range") << KindBlock({{0, 2, 1}});
    QTest::newRow("negative position") << KindBlock({{-1, 0, 1}});
    QTest::newRow("negative count") << KindBlock({}, -2);
    // A count of 2 with one triple runs past the end.
    QTest::newRow("count past the end") << KindBlock({{0, 0, 1}}, 2);
    QTest::newRow("huge count") << KindBlock({{0, 0, 1}}, 0x7fffffff);
    QTest::newRow("cut in a triple") << KindBlock({{0, 0, 1}}).chopped(2);
    // The tag followed by only two of the count's four bytes.
    QTest::newRow("cut in the count") << QByteArray("KXCK\x01\x00", 6);
}

void TestReportStream::damagedBarcodeBlocksAreRefused()
{
    QFETCH(QByteArray, block);
    const ReportStream::TReadResult r = ReportStream::Read(Hand(0xAA57).build(TwoLines()) + block);
    QCOMPARE(r.Status, ReportStream::TReadStatus::Damaged);
    // As with a damaged layout, no lines are kept.
    QVERIFY(r.Template.Lines.isEmpty());
}

QTEST_APPLESS_MAIN(TestReportStream)
#include "tst_reportstream.moc"
