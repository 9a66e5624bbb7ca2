// Legacy .xls workbooks are read in a process of their own (kxarchive-xls) and handed over in
// frames: the frames built byte by byte from their documented layout, every way a stream can
// break it refused, the reader's cells the same as FreeXL's in this process, a file that crashes
// FreeXL and damaged copies of a good file, readers that crash, pass a limit, write garbage or
// fail, and the confinement of the reader's process.
#include "controls/KXComboEditUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/KXQueryUnit.h"
#include "excel/SelectExcelIntoFormUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "excel/XlsFrameLogic.h"
#include "excel/xlsreader/FreeXlSheetUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <bit>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString Fixture(const QString &name) { return QStringLiteral(KX_FIXTURES "/excel/") + name; }

QString Failure(const QString &file) { return "Excel文件:" + file + "\r\n" + "该文件打开过程发生错误,数据不能导入"; }

// The documented layout, written out here by hand.
QByteArray Le(quint64 value, int bytes)
{
    // Writes value low byte first in exactly bytes bytes and drops higher bytes: Le(0x0102, 4)
    // gives 02 01 00 00. It is used here with at most 8 bytes.
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

QByteArray Units(const QString &text)
{
    // A text is a 2-byte count of UTF-16 code units followed by each unit low byte first, so "ab"
    // gives 02 00 61 00 62 00. A character outside the BMP, such as "𠀀", counts as two units.
    QByteArray out = Le(quint64(text.size()), 2);
    for (const QChar c : text)
        out += Le(c.unicode(), 2);
    return out;
}

// A frame is one tag byte, the payload length as 4 bytes, then the payload. Frame('E', Le(3, 4))
// gives 'E' 04 00 00 00 03 00 00 00.
QByteArray Frame(char tag, const QByteArray &payload) { return tag + Le(quint64(payload.size()), 4) + payload; }

// A cell starts with a 2-byte column and a 1-byte kind. The expected text in handBuiltStream shows
// stream kinds 1, 3 and 4 coming back as TCellKind values 1, 4 and 5.
QByteArray TextCell(int column, const QString &text, int kind = 1) { return Le(quint64(column), 2) + Le(quint64(kind), 1) + Units(text); }

QByteArray NumberCell(int column, double value)
{
    // Kind 2 carries the double's 8 IEEE bytes, low byte first, taken through bit_cast so the
    // exact bits reach the parser.
    return Le(quint64(column), 2) + Le(2, 1) + Le(std::bit_cast<quint64>(value), 8);
}

QByteArray Row(int sheetRow, const QList<QByteArray> &cells)
{
    // An 'R' frame holds the 4-byte sheet row, the 2-byte cell count, then the cells back to back.
    return Frame('R', Le(quint64(sheetRow), 4) + Le(quint64(cells.size()), 2) + cells.join());
}

// Every stream must begin with these 8 bytes; "KXXLS02\n" is refused.
const QByteArray kMagic("KXXLS01\n");
// The head frame's single byte 1 reads back as date1904, shown as " 1904" in SheetText. A stream
// needs exactly one head, and its payload must be one byte.
const QByteArray kHead = Frame('H', Le(1, 1));

// Heading 名称|页数|日期 in row 2; row 4: text, a number, a date; row 7: a time in column D only.
QByteArray GoodStream()
{
    // The end frame counts the row frames before it, here 3. The brokenStreamsRefused case "end
    // counts other rows" shows that a wrong count is refused.
    return kMagic + kHead
           + Row(2, {TextCell(0, "名称"), TextCell(1, "页数"), TextCell(2, "日期")})
           + Row(4, {TextCell(0, "合同𠀀"), NumberCell(1, 3.5), TextCell(2, "2023-05-01", 3)})
           + Row(7, {TextCell(3, "08:30:00", 4)}) + Frame('E', Le(3, 4));
}

// Flattens a sheet to text so whole sheets compare in one QCOMPARE. The first line is the column
// names, then each row is its sheet row number and "kind:text" cells.
QString SheetText(const TSheet &s)
{
    QStringList lines{s.columns.join(u'|') + (s.date1904 ? " 1904" : "")};
    for (int r = 0; r < s.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < s.cellCount(r); ++c)
            cells << QString::number(int(s.cell(r, c).kind)) + ":" + s.text(r, c);
        lines << QString::number(s.sheetRow(r)) + " " + cells.join(u'|');
    }
    return lines.join(u'\n');
}

// Reads with another reader program or other limits for one scope.
class ReaderScope {
public:
    // Without explicit limits, the scope keeps those of a default-constructed command. Only the
    // program is swapped for the fake reader.
    ReaderScope(const QStringList &arguments, qint64 memory = Workbook::TXlsReaderCommand().MemoryLimit,
                int seconds = Workbook::TXlsReaderCommand().TimeLimit)
    {
        Workbook::TXlsReaderCommand command;
        command.Program = QStringLiteral(KX_XLS_READER_FAKE);
        command.Arguments = arguments;
        command.MemoryLimit = memory;
        command.TimeLimit = seconds;
        m_previous = Workbook::SetXlsReaderCommand(command);
    }
    // Puts back the command that was in force, so later tests run the real reader again.
    ~ReaderScope() { Workbook::SetXlsReaderCommand(m_previous); }

private:
    Workbook::TXlsReaderCommand m_previous;
};

} // namespace

class TestXlsReader : public QObject {
    Q_OBJECT
private slots:
    void handBuiltStream();
    void writerAndPieces();
    void brokenStreamsRefused_data();
    void brokenStreamsRefused();
    void readsWhatFreeXlReads();
    void hostileAndDamagedFiles();
    void misbehavingReaders_data();
    void misbehavingReaders();
    void readerIsConfined();
    void importWindowGoesOn();
};

void TestXlsReader::handBuiltStream()
{
    TSheet sheet;
    QString why;
    QVERIFY2(Workbook::ParseXlsFrames(GoodStream(), sheet, &why), qPrintable(why));
    // Heading row 2 becomes the columns, and column D, which has no heading, is named F4. The gap
    // rows 3, 5 and 6 come back empty. Columns A to C of row 7 are filled with blank kind-0 cells
    // up to the time in D.
    QCOMPARE(SheetText(sheet), QString("名称|页数|日期|F4 1904\n"
                                       "3 \n"
                                       "4 1:合同𠀀|2:3.5|4:2023-05-01\n"
                                       "5 \n6 \n"
                                       "7 0:|0:|0:|5:08:30:00"));
    // Row index 1 is sheet row 4, since index 0 is the empty row 3. The number is compared as a
    // double, not through its text.
    QCOMPARE(sheet.cell(1, 1).number, 3.5);
}

void TestXlsReader::writerAndPieces()
{
    // The reader program's writer: blank cells and empty rows left out, long text cut to a cell's
    // 32767 characters.
    QByteArray bytes;
    Workbook::TXlsFrameWriter writer(bytes);
    writer.Head(false);
    // The blank heading " " turns into the name F2.
    writer.Row(1, {TSheetCell{"编号", 0, TCellKind::Text}, TSheetCell{" ", 0, TCellKind::Text},
                   TSheetCell{"长", 0, TCellKind::Text}});
    writer.Row(2, {TSheetCell{}, TSheetCell{"  ", 0, TCellKind::Text}});
    writer.Row(3, {TSheetCell{{}, -0.25, TCellKind::Number}, TSheetCell{}, TSheetCell{QString(40000, u'长'), 0, TCellKind::Text}});
    writer.End();
    TSheet whole;
    QString why;
    QVERIFY2(Workbook::ParseXlsFrames(bytes, whole, &why), qPrintable(why));
    QCOMPARE(whole.columns, (QStringList{"编号", "F2", "长"}));
    // Heading row 1 becomes the columns, so the two rows are sheet rows 2 and 3. The -0.25 at
    // index 1 therefore belongs to row 3.
    QCOMPARE(whole.rowCount(), 2);
    QCOMPARE(whole.cell(1, 0).number, -0.25);
    // The 40000 characters are cut to 32767, below the 32768 that the parser refuses.
    QCOMPARE(whole.cell(1, 2).text.size(), 32767);

    // Fed a byte at a time, the stream gives the same sheet.
    for (const QByteArray &stream : {bytes, GoodStream()}) {
        Workbook::TXlsFrameReader reader;
        // Each Feed call gets a single byte, so every frame boundary and field is split across
        // calls.
        for (const char byte : stream)
            QVERIFY2(reader.Feed(QByteArrayView(&byte, 1)), qPrintable(reader.Error()));
        TSheet pieces;
        TSheet once;
        QVERIFY(reader.Finish(pieces));
        QVERIFY(Workbook::ParseXlsFrames(stream, once, &why));
        QCOMPARE(SheetText(pieces), SheetText(once));
    }
}

void TestXlsReader::brokenStreamsRefused_data()
{
    QTest::addColumn<QByteArray>("stream");
    const QByteArray heading = Row(1, {TextCell(0, "名称")});
    const QByteArray end1 = Frame('E', Le(1, 4));
    // The end frame counts 2 rows, the heading and the added row, so only the added row is at
    // fault.
    auto withRow = [&](const QByteArray &row) { return kMagic + kHead + heading + row + Frame('E', Le(2, 4)); };
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("other magic") << "KXXLS02\n" + kHead + heading + end1;
    QTest::newRow("cut in the magic") << kMagic.left(5);
    QTest::newRow("no end frame") << kMagic + kHead + heading;
    QTest::newRow("cut in a frame") << (kMagic + kHead + heading + end1).chopped(2);
    QTest::newRow("bytes after the end") << kMagic + kHead + heading + end1 + "x";
    QTest::newRow("end counts other rows") << kMagic + kHead + heading + Frame('E', Le(2, 4));
    QTest::newRow("no head") << kMagic + heading + end1;
    QTest::newRow("two heads") << kMagic + kHead + kHead + heading + end1;
    QTest::newRow("head of 2") << kMagic + Frame('H', Le(2, 1)) + heading + end1;
    // The head payload is two bytes instead of one.
    QTest::newRow("head too long") << kMagic + Frame('H', Le(0, 2)) + heading + end1;
    QTest::newRow("unknown frame") << kMagic + kHead + Frame('X', "") + heading + end1;
    // The frame claims 0xffffffff bytes but only 64 follow, and the stream must still be refused.
    QTest::newRow("frame of 4 GB") << kMagic + kHead + "R" + Le(0xffffffffu, 4) + QByteArray(64, 'a');
    QTest::newRow("row 0") << kMagic + kHead + Row(0, {TextCell(0, "a")}) + end1;
    QTest::newRow("row past 65536") << kMagic + kHead + Row(65537, {TextCell(0, "a")}) + end1;
    // Row 1 again after the heading row 1: row numbers must rise strictly.
    QTest::newRow("rows out of order") << withRow(Row(1, {TextCell(0, "b")}));
    QTest::newRow("row without cells") << withRow(Row(2, {}));
    // The row declares 2 cells but holds one.
    QTest::newRow("cell count above its cells") << withRow(Frame('R', Le(2, 4) + Le(2, 2) + TextCell(0, "a")));
    QTest::newRow("row longer than its cells") << withRow(Frame('R', Le(2, 4) + Le(1, 2) + TextCell(0, "a") + "z"));
    QTest::newRow("column 256") << withRow(Row(2, {TextCell(256, "a")}));
    QTest::newRow("columns out of order") << withRow(Row(2, {TextCell(3, "a"), TextCell(1, "b")}));
    QTest::newRow("same column twice") << withRow(Row(2, {TextCell(1, "a"), TextCell(1, "b")}));
    QTest::newRow("unknown kind") << withRow(Row(2, {TextCell(0, "a", 6)}));
    // The text declares 50 units, but only one unit ("ab" is two bytes) is left in the row.
    QTest::newRow("text past its row") << withRow(Frame('R', Le(2, 4) + Le(1, 2) + Le(0, 2) + Le(1, 1) + Le(50, 2) + "ab"));
    QTest::newRow("text of 32768") << withRow(Row(2, {TextCell(0, QString(32768, u'a'))}));
    QTest::newRow("lone high surrogate") << withRow(Row(2, {TextCell(0, QString(QChar(0xd840)) + "a")}));
    QTest::newRow("lone low surrogate") << withRow(Row(2, {TextCell(0, QString(QChar(0xdc00)))}));
    QTest::newRow("surrogate at the end") << withRow(Row(2, {TextCell(0, "a" + QString(QChar(0xd840)))}));
    QTest::newRow("NUL") << withRow(Row(2, {TextCell(0, QString("a") + QChar(0) + "b")}));
    QTest::newRow("infinite number") << withRow(Row(2, {NumberCell(0, std::numeric_limits<double>::infinity())}));
    QTest::newRow("NaN") << withRow(Row(2, {NumberCell(0, std::numeric_limits<double>::quiet_NaN())}));
    // Only 4 of the number's 8 bytes are present.
    QTest::newRow("number cut short") << withRow(Frame('R', Le(2, 4) + Le(1, 2) + Le(0, 2) + Le(2, 1) + Le(0, 4)));
}

void TestXlsReader::brokenStreamsRefused()
{
    QFETCH(QByteArray, stream);
    TSheet sheet;
    QString why;
    QVERIFY(!Workbook::ParseXlsFrames(stream, sheet, &why));
    // A refusal must always come with a reason.
    QVERIFY(!why.isEmpty());
    // However the bytes arrive.
    Workbook::TXlsFrameReader reader;
    bool fed = true;
    // The stream is fed in 3-byte slices, stopping at the first slice refused. For "nothing" the
    // loop never runs, so Finish alone must refuse.
    for (qsizetype at = 0; at < stream.size() && fed; at += 3)
        fed = reader.Feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(3, stream.size() - at)));
    // Either a Feed call refused some bytes or Finish refuses what was fed.
    QVERIFY(!fed || !reader.Finish(sheet));
}

void TestXlsReader::readsWhatFreeXlReads()
{
    // FreeXL in this process, as the program read .xls files before.
    TSheet expected;
    QString why;
    // Reads the same fixture with FreeXL inside this test process. Workbook::Read then takes it
    // through the separate reader process.
    QVERIFY(Workbook::ReadFreeXlSheet(QFile::encodeName(Fixture("archives.xls")), expected, &why));
    const TWorkbookResult read = Workbook::Read(Fixture("archives.xls"));
    QVERIFY2(read.ok, qPrintable(read.message));
    QCOMPARE(SheetText(read.sheet), SheetText(expected));
    // The number is compared exactly, beyond the text that SheetText shows.
    QCOMPARE(read.sheet.cell(1, 3).number, expected.cell(1, 3).number);
    QCOMPARE(read.sheet.cell(0, 2).kind, TCellKind::Date);
}

void TestXlsReader::hostileAndDamagedFiles()
{
    // FreeXL ends its process on each of these (hostile/: found by running the reader program
    // on changed copies of good files).
    QStringList hostile{Fixture("hostile-freexl-segv.xls")};
    // Adds every .xls under hostile/ in name order to the fixture at the top level.
    for (const QString &name : QDir(Fixture("hostile")).entryList({"*.xls"}, QDir::Files, QDir::Name))
        hostile << Fixture("hostile/" + name);
    // The list must hold at least one file from hostile/ as well as the top-level fixture.
    QVERIFY(hostile.size() > 1);
    for (const QString &file : std::as_const(hostile)) {
        const TWorkbookResult r = Workbook::Read(file);
        QVERIFY2(!r.ok, qPrintable(file));
        QCOMPARE(r.message, Failure(file));
        // A refused file must leave no rows behind.
        QCOMPARE(r.sheet.rowCount(), 0);
    }

    // Copies of a good file cut short or with bytes changed: each read whole or refused with the
    // message.
    QFile good(Fixture("archives.xls"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    QTemporaryDir dir;
    const QString damaged = dir.filePath("坏.xls");
    // A fixed seed, so each run damages the same bytes in the same way.
    quint32 seed = 7;
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        QByteArray copy = bytes;
        // Linear congruential step, wrapping modulo 2^32 in the quint32.
        seed = seed * 1103515245 + 12345;
        // Copies 0, 4, 8 and so on, 10 in all, are cut to a length below the file's size. The
        // other 30 each get 8 bytes overwritten with the seed's top byte.
        if (i % 4 == 0) {
            copy.truncate(qsizetype(seed % quint32(bytes.size())));
        } else {
            for (int n = 0; n < 8; ++n) {
                seed = seed * 1103515245 + 12345;
                copy[qsizetype(seed % quint32(bytes.size()))] = char(seed >> 24);
            }
        }
        WriteTestFile(damaged, copy);
        const TWorkbookResult read = Workbook::Read(damaged);
        // A damaged copy may read or be refused, but only with the exact message.
        QVERIFY(read.ok || read.message == Failure(damaged));
        refused += read.ok ? 0 : 1;
    }
    // At least one copy must be refused, so that the refusal path is exercised.
    QVERIFY(refused > 0);
}

void TestXlsReader::misbehavingReaders_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("ok");
    const qint64 mb = 1024 * 1024;
    // The reader survives only what no limit stops: its sheet is taken.
    QTest::newRow("well-behaved") << QStringList{"valid"} << 256 * mb << 5 << true;
    // Asks for 16 MB under a 256 MB limit, so the read still succeeds. The next row but one asks
    // for 512 MB and fails.
    QTest::newRow("well-behaved, asking for little") << QStringList{"memory", QString::number(16 * mb)} << 256 * mb << 5 << true;
    QTest::newRow("killed by a signal") << QStringList{"signal"} << 256 * mb << 5 << false;
    QTest::newRow("past its memory limit") << QStringList{"memory", QString::number(512 * mb)} << 256 * mb << 5 << false;
    // The reader sleeps while the time limit is 1 second.
    QTest::newRow("past its time limit") << QStringList{"sleep"} << 256 * mb << 1 << false;
    QTest::newRow("writing garbage") << QStringList{"garbage"} << 256 * mb << 5 << false;
    QTest::newRow("failing after its sheet") << QStringList{"exit"} << 256 * mb << 5 << false;
}

void TestXlsReader::misbehavingReaders()
{
    QFETCH(QStringList, arguments);
    QFETCH(qint64, memory);
    QFETCH(int, seconds);
    QFETCH(bool, ok);
    const ReaderScope scope(arguments, memory, seconds);
    QElapsedTimer clock;
    clock.start();
    const TWorkbookResult r = Workbook::Read(Fixture("archives.xls"));
    QCOMPARE(r.ok, ok);
    if (ok) {
        QCOMPARE(r.sheet.columns, (QStringList{"名称", "页数"}));
        QCOMPARE(r.sheet.cell(0, 1).number, 3.5);
    } else {
        QCOMPARE(r.message, Failure(Fixture("archives.xls")));
    }
    // Every case, the time-limit one included, must finish within the limit plus 5 seconds, which
    // here is under 6 seconds.
    QVERIFY(clock.elapsed() < (seconds + 5) * 1000);
}

void TestXlsReader::readerIsConfined()
{
    // A file of the program's left open across exec, as a careless library might.
    QTemporaryDir dir;
    const QByteArray held = QFile::encodeName(dir.filePath("held"));
    // Opened without O_CLOEXEC, so the descriptor stays open across exec unless the reader's
    // launch closes it.
    const int fd = ::open(held.constData(), O_CREAT | O_RDWR, 0600);
    // Above 2, so the descriptor is none of stdin, stdout or stderr.
    QVERIFY(fd > 2);
    const qint64 memory = 300 * 1024 * 1024;
    // The fake is told the memory and the time limit of 7 seconds it should find on itself, and it
    // must succeed.
    const ReaderScope scope({"confined", QString::number(memory), "7"}, memory, 7);
    const TWorkbookResult r = Workbook::Read(Fixture("archives.xls"));
    ::close(fd);
    QVERIFY2(r.ok, "the reader holds a file of the program or runs without its limits");

    // No reader where it is looked for: the message, as for a file it refuses.
    Workbook::TXlsReaderCommand none;
    none.Program = dir.filePath("kxarchive-xls");
    // The temporary directory holds only "held", so no program exists at this path.
    const Workbook::TXlsReaderCommand previous = Workbook::SetXlsReaderCommand(none);
    const TWorkbookResult missing = Workbook::Read(Fixture("archives.xls"));
    // Restored before QCOMPARE, which returns on failure and would otherwise leave the missing
    // program set.
    Workbook::SetXlsReaderCommand(previous);
    QCOMPARE(missing.message, Failure(Fixture("archives.xls")));
}

void TestXlsReader::importWindowGoesOn()
{
    TestEnv env;
    TSelectExcelIntoForm form;
    form.TypeCode = "001";
    form.show();
    const QString hostile = Fixture("hostile-freexl-segv.xls");
    // Queued in the test environment before the click that picks a file.
    env.ui.openFiles << hostile;
    form.KXComboEdit1ButtonClick();
    // The failure text must be the only message shown.
    QCOMPARE(env.ui.texts(), QStringList{Failure(hostile)});
    // After the refusal, DBGridShow stays visible and DBGrid1 stays hidden.
    QVERIFY(form.DBGridShow->isVisible() && !form.DBGrid1->isVisible());
    // The next file reads as ever.
    env.ui.openFiles << Fixture("archives.xls");
    form.KXComboEdit1ButtonClick();
    QVERIFY(form.DBGrid1->isVisible());
    // The good file after the hostile one must give its 6 rows.
    QCOMPARE(form.DBGrid1->model()->rowCount(), 6);
}

QTEST_MAIN(TestXlsReader)
#include "tst_xlsreader.moc"
