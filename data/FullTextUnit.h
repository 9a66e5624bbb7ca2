#pragma once
// What the full-text index needs of each connection: its tokenizer and its ranking.
// Chinese has no spaces between words, so runs of Chinese characters are indexed by overlapping
// pairs: a word of two or more characters is found by its pairs, a word of one character as the
// start of a pair or the end of a run. Latin letters and digits form words of their own (split
// where letters meet digits). Case and full-/half-width forms are folded away.
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace FullText {

// The names the index's tables declare (tokenize = '…', rank = '…()').
inline constexpr char kTokenizerName[] = "kxchinese";
// Best first (lowest): minus the number of the query's words and phrases found in the number or
// name (the first column).
inline constexpr char kRankName[] = "kxrank";

// What a text is read as: each Chinese character, and each word of letters or of digits.
struct TUnit {
    QString text;   // folded
    int start = 0;  // offsets in the text
    int end = 0;
    bool word = false; // letters or digits; false: one Chinese character
};
QList<TUnit> Units(const QString &text);

// A text as one string of the index's query language; prefix: it may begin a longer word.
QString QueryString(const QString &text, bool prefix = false);

// Registers the tokenizer and the ranking on the connection's own SQLite handle. Every connection
// that opens a database holding the index must do this before reading or writing archives,
// items, attachments or lendings: the index's triggers run the tokenizer.
bool Register(QSqlDatabase db, QString *error = nullptr);

} // namespace FullText
