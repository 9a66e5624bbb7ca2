// Amounts in Chinese capitals, rounding and number patterns as reports write them.
#include "printing/ReportFormatLogic.h"

#include <QTest>

using namespace ReportFormat;

// QtTest runs each private slot as a test. A slot named X_data fills the table of rows that slot X
// reads back with QFETCH, once per row.
class TestReportFormat : public QObject {
    Q_OBJECT
private slots:
    void capitalAmount_data();
    void capitalAmount();
    void capitalAmountRefusesMoreThanTwelveDigits();
    void rounding_data();
    void rounding();
    void numberPatterns_data();
    void numberPatterns();
};

void TestReportFormat::capitalAmount_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // The input text doubles as the row name, so a failing row is reported by the amount it was
    // given.
    auto row = [](const char *value, const char *expected) { QTest::newRow(value) << QString(value) << QString(expected); };
    // Zero and empty input both give empty text rather than a written zero.
    row("0", "");
    row("", "");
    // A lone fen keeps a 零 for the empty jiao place. Unlike whole-yuan and jiao endings, it takes
    // no 整.
    row("0.05", "零伍分");
    row("0.5", "伍角整");
    row("10.10", "壹拾元壹角整");
    row("1234.5", "壹仟贰佰叁拾肆元伍角整");
    row("10000", "壹万元整");
    // The zeros that span the 万 group collapse into a single 零 after 亿.
    row("100000001", "壹亿零壹元整");
    row("100010000", "壹亿零壹万元整");
    row("105.07", "壹佰零伍元零柒分");
    row("2003", "贰仟零叁元整");
    // Here no 零 is written between 万 and 叁佰, although the thousands place is zero.
    row("20300", "贰万叁佰元整");
    row("12345678.9", "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角整");
    row("999999999999.99", "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分");
    row("-5", "负伍元整");
    row("-0.3", "负叁角整");
    // 0.004 rounds to zero fen, so it gives empty text, just as "0" does.
    row("0.004", "");
    // 1.005 has no exact double, yet the row expects 壹分, so rounding to fen must reach the half as
    // written.
    row("1.005", "壹元零壹分");
}

void TestReportFormat::capitalAmount()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const TAmountResult r = CapitalAmount(value);
    QCOMPARE(r.Text, expected);
    // Each row expects no message, the empty input included.
    QCOMPARE(r.Message, QString());
}

void TestReportFormat::capitalAmountRefusesMoreThanTwelveDigits()
{
    for (const char *value : {"1000000000000", "-9999999999999.5"}) {
        const TAmountResult r = CapitalAmount(value);
        QCOMPARE(r.Text, QString());
        QCOMPARE(r.Message, QString("所处理数据超出范围!"));
    }
    // Unparseable text gets its own message, distinct from the range message.
    QCOMPARE(CapitalAmount("abc").Message, QString("数据出错"));
    // 999999999999.995 rounds up into the thirteenth digit.
    QCOMPARE(CapitalAmount("999999999999.995").Message, QString("所处理数据超出范围!"));
}

void TestReportFormat::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    // 2.675 is held as a double slightly below the half, yet the expected text rounds it up.
    QTest::newRow("half up") << 2.675 << 2 << "2.68";
    QTest::newRow("half away from zero") << -2.5 << 0 << "-3";
    QTest::newRow("carry through nines") << 9.995 << 2 << "10.00";
    QTest::newRow("below half") << 0.124 << 2 << "0.12";
    // A negative value that rounds to zero is written without a minus sign.
    QTest::newRow("negative to zero") << -0.001 << 2 << "0.00";
    QTest::newRow("no decimals") << 123456789012.0 << 0 << "123456789012";
}

void TestReportFormat::rounding()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(RoundedText(value, decimals), expected);
}

void TestReportFormat::numberPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands") << "#,##0.00" << 1234567.891 << "1,234,567.89";
    QTest::newRow("pads decimals") << "0.00" << 3.0 << "3.00";
    QTest::newRow("optional decimals") << "0.##" << 3.5 << "3.5";
    QTest::newRow("minimum integer digits") << "000" << 7.0 << "007";
    QTest::newRow("no integer digit") << "#.##" << 0.5 << ".5";
    // Quoted text is copied around the number as it stands.
    QTest::newRow("literals") << "\"￥\"#,##0.00\"元\"" << 1500.0 << "￥1,500.00元";
    QTest::newRow("negative") << "#,##0.0" << -1234.56 << "-1,234.6";
    // The section after the first semicolon serves negatives and supplies its own marks, so no
    // minus sign is added.
    QTest::newRow("negative section") << "0.00;(0.00)" << -2.0 << "(2.00)";
    // A third section serves zero.
    QTest::newRow("zero section") << "0.00;-0.00;\"无\"" << 0.0 << "无";
    // An empty pattern writes the shortest plain form, without grouping or an exponent.
    QTest::newRow("no pattern") << "" << 0.1 << "0.1";
    QTest::newRow("large plain") << "" << 1234567.0 << "1234567";
}

void TestReportFormat::numberPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatNumber(pattern, value), expected);
}

// These tests need no application object, so the plain main variant runs them.
QTEST_APPLESS_MAIN(TestReportFormat)
#include "tst_reportformat.moc"
