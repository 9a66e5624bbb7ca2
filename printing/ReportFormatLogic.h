#pragma once
// How numbers are written on reports: amounts in Chinese capitals, number patterns, and the
// plain form of a number.
#include <QString>

namespace ReportFormat {

inline const QString kCapitalAmount = QStringLiteral("大写金额");

struct TAmountResult {
    QString Text;
    QString Message; // set when the value cannot be written; Text is then empty
};

// The amount in capitals of a number given as text ("" counts as 0): 1234.5 gives
// "壹仟贰佰叁拾肆元伍角整". Rounded to fen; more than 12 integer digits are refused.
TAmountResult CapitalAmount(const QString &valueText);

// value rounded half away from zero to decimals places, as its decimal text (no exponent). The
// rounding is done on the shortest text of the value, so 1.005 gives "1.01".
QString RoundedText(double value, int decimals);

// A number written by a pattern of "0", "#", "," and ".", with optional positive;negative;zero
// sections and literal text around the digits ("#,##0.00元"). An empty pattern gives GeneralText.
QString FormatNumber(const QString &pattern, double value);

// The plain form: up to 15 significant digits, no trailing zeros.
QString GeneralText(double value);

} // namespace ReportFormat
