/*
 * Turns numbers into report text: rounding done on decimal digits, capital Chinese amount words,
 * and spreadsheet-like number patterns. RoundedText prints the shortest round-trip digits and
 * rounds that string, so CapitalAmount and FormatNumber round the same way. CapitalAmount cuts the
 * rounded integer digits into groups of four joined by 万 and 亿, then adds 角 and 分. FormatNumber
 * picks a pattern section by sign, parses its placeholders into a Section, and puts the prefix,
 * digits and suffix together.
 */
#include "printing/ReportFormatLogic.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ReportFormat {

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

QString Digit(QChar d) { return QString(kDigits.at(d.digitValue())); }

// One group of up to four digits, as the table of written forms gives it.
QString Group(const QString &g)
{
    auto z = [&g](int i) { return g.at(i) == u'0'; };
    auto d = [&g](int i) { return Digit(g.at(i)); };
    const QString qian = QStringLiteral("仟"), bai = QStringLiteral("佰"), shi = QStringLiteral("拾"),
                  ling = QStringLiteral("零");
    switch (g.size()) {
    case 1:
        return z(0) ? QString() : d(0);
    case 2:
        if (z(0))
            return z(1) ? ling : ling + d(1);
        return z(1) ? d(0) + shi : d(0) + shi + d(1);
    case 3:
        if (z(0) && z(1) && z(2))
            return ling;
        if (z(1))
            return z(2) ? d(0) + bai : d(0) + bai + ling + d(2);
        return z(2) ? d(0) + bai + d(1) + shi : d(0) + bai + d(1) + shi + d(2);
    default:
        break;
    }
    // Four digits: the thousands, then the last three by their zeros.
    QString head;
    if (!z(0))
        head = d(0) + qian;
    QString tail;
    // For example, "1005" gives 壹仟零伍, and "0155" after 万 gives 零壹佰伍拾伍.
    if (!z(1)) {
        tail = d(1) + bai;
        if (!z(2))
            tail += d(2) + shi + (z(3) ? QString() : d(3));
        else if (!z(3))
            tail += ling + d(3);
        // A group without thousands starts with 零 only before a full Y佰Z拾W.
        if (z(0) && !z(2) && !z(3))
            tail = ling + tail;
    } else if (!z(2)) {
        tail = ling + d(2) + shi + (z(3) ? QString() : d(3));
    } else if (!z(3)) {
        tail = ling + d(3);
    }
    return head + tail;
}

QString IntegerWords(const QString &digits)
{
    const int n = int(digits.size());
    if (n <= 4)
        return Group(digits);
    // "123456789" gives Group("1") + 亿 + Group("2345") + 万 + Group("6789").
    if (n <= 8)
        return Group(digits.left(n - 4)) + QStringLiteral("万") + Group(digits.right(4));
    const QString middle = digits.mid(n - 8, 4);
    // Nothing between 亿 and the last group: no 万 of an empty group.
    return Group(digits.left(n - 8)) + QStringLiteral("亿") + Group(middle)
           + (middle == QLatin1StringView("0000") ? QString() : QStringLiteral("万")) + Group(digits.right(4));
}

QString DecimalWords(const QString &dec)
{
    // The two characters are the two places RoundedText gives. "05" gives 零伍分, and "50" gives 伍角.
    const bool z1 = dec.at(0) == u'0', z2 = dec.at(1) == u'0';
    if (z1 && z2)
        return {};
    if (z1)
        return QStringLiteral("零") + Digit(dec.at(1)) + QStringLiteral("分");
    if (z2)
        return Digit(dec.at(0)) + QStringLiteral("角");
    return Digit(dec.at(0)) + QStringLiteral("角") + Digit(dec.at(1)) + QStringLiteral("分");
}

// "123.456" rounded to places, half away from zero, on the digits themselves.
QString RoundDigits(const QString &text, int places)
{
    QString intPart = text.section(u'.', 0, 0);
    QString frac = text.section(u'.', 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    // "9.996" at 2 places carries on the 6, and "999" ripples to "1000", which splits into
    // "10.00".
    bool carry = frac.size() > places && frac.at(places) >= u'5';
    frac = frac.left(places).leftJustified(places, u'0');
    QString digits = intPart + frac;
    for (qsizetype i = digits.size() - 1; carry && i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            carry = false;
        }
    }
    if (carry)
        digits.prepend(u'1');
    const qsizetype split = digits.size() - places;
    return places > 0 ? digits.left(split) + u'.' + digits.mid(split) : digits;
}

struct Section {
    QString prefix, suffix;
    int minInt = 0;
    int minDec = 0, maxDec = 0;
    bool thousands = false;
};

// Splits a pattern at ";" outside quotes.
QStringList Sections(const QString &pattern)
{
    // Quoted text keeps its ";" and its quote marks, which ParseSection needs. `0;"a;b"0` gives
    // two sections.
    QStringList out{QString()};
    QChar quote;
    for (QChar ch : pattern) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'"' || ch == u'\'') {
            quote = ch;
        } else if (ch == u';') {
            out << QString();
            continue;
        }
        out.last() += ch;
    }
    return out;
}

Section ParseSection(const QString &text)
{
    Section s;
    // Text before the first placeholder is the prefix and text after the last is the suffix;
    // literals between placeholders are dropped. "#,##0.0#" gives thousands, minInt 1, maxDec 2
    // and minDec 1.
    bool inDigits = false, seenDigits = false, afterPoint = false;
    bool intZero = false;
    QString literal;
    QChar quote;
    for (QChar ch : text) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            else
                literal += ch;
            continue;
        }
        if (ch == u'"' || ch == u'\'') {
            quote = ch;
            continue;
        }
        const bool placeholder = ch == u'0' || ch == u'#' || ch == u'.' || ch == u',';
        if (!placeholder) {
            literal += ch;
            continue;
        }
        if (!seenDigits) {
            s.prefix = literal;
            seenDigits = inDigits = true;
        }
        literal.clear();
        if (ch == u'.') {
            afterPoint = true;
        } else if (ch == u',') {
            if (!afterPoint)
                s.thousands = true;
        } else if (afterPoint) {
            ++s.maxDec;
            if (ch == u'0')
                s.minDec = s.maxDec;
        } else if (ch == u'0' || intZero) {
            intZero = true;
            ++s.minInt;
        }
    }
    // A section with no placeholder is all prefix.
    if (inDigits)
        s.suffix = literal;
    else
        s.prefix = literal;
    return s;
}

QString Grouped(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // "1234567" gets commas before indices 1 and 4, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

} // namespace

QString RoundedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Shortest digits round as written: 2.675 becomes "2.675" and then "2.68".
    const QString shortest = QLocale::c().toString(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const QString rounded = RoundDigits(shortest, decimals);
    const bool zero = rounded.count(u'0') + rounded.count(u'.') == rounded.size();
    // The sign appears only when a digit survives rounding, so -0.004 at 2 places gives "0.00".
    return value < 0 && !zero ? u'-' + rounded : rounded;
}

TAmountResult CapitalAmount(const QString &valueText)
{
    TAmountResult result;
    QString text = valueText.trimmed();
    // Empty input counts as 0 and returns an empty Text with no Message.
    if (text.isEmpty())
        text = QStringLiteral("0");
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        result.Message = QStringLiteral("数据出错");
        return result;
    }
    const QString rounded = RoundedText(std::fabs(value), 2);
    const QString digits = rounded.section(u'.', 0, 0);
    const QString dec = rounded.section(u'.', 1);
    if (digits.size() > 12) {
        result.Message = QStringLiteral("所处理数据超出范围!");
        return result;
    }
    if (dec == QLatin1StringView("00") && digits == QLatin1StringView("0"))
        return result;
    // 100.05 gives 壹佰元零伍分. For 0.5 the integer part is empty, so 元伍角 gains 整 and loses its leading
    // 元, giving 伍角整.
    QString words = IntegerWords(digits) + QStringLiteral("元") + DecimalWords(dec);
    if (!words.contains(QStringLiteral("分")))
        words += QStringLiteral("整");
    if (words.startsWith(QStringLiteral("元")))
        words.remove(0, 1);
    result.Text = (value < 0 ? QStringLiteral("负") : QString()) + words;
    return result;
}

QString FormatNumber(const QString &pattern, double value)
{
    if (pattern.isEmpty())
        return GeneralText(value);
    const QStringList sections = Sections(pattern);
    QString chosen = sections.at(0);
    bool minus = value < 0;
    // A negative section supplies its own sign, so the minus is dropped; the third section applies
    // to exactly zero.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        chosen = sections.at(1);
        minus = false;
    } else if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        chosen = sections.at(2);
    }
    const Section s = ParseSection(chosen);
    QString rounded = RoundedText(std::fabs(value), s.maxDec);
    QString intPart = rounded.section(u'.', 0, 0);
    QString frac = rounded.section(u'.', 1);
    // "#,##0.0#" with 1234.5 rounds to "1234.50", is trimmed to "5", and gives "1,234.5". "#.##"
    // with 0.5 gives ".5".
    while (frac.size() > s.minDec && frac.endsWith(u'0'))
        frac.chop(1);
    if (intPart == QLatin1StringView("0") && s.minInt == 0)
        intPart.clear();
    intPart = intPart.rightJustified(s.minInt, u'0');
    if (s.thousands)
        intPart = Grouped(intPart);
    QString number = intPart;
    if (!frac.isEmpty())
        number += u'.' + frac;
    const bool nonZero = std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (minus && nonZero)
        number.prepend(u'-');
    return s.prefix + number + s.suffix;
}

QString GeneralText(double value)
{
    // A negative zero compares equal to 0 and also gives "0".
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

} // namespace ReportFormat
