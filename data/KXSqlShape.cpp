/*
 * Splits a SELECT statement into the parts the query edits: where FROM and ORDER BY begin, the
 * first table and its qualifier, whether only one table is read and whether the statement is
 * plain. Parse first lists the words at bracket depth zero outside quotes, then reads the
 * structure from that list alone. Unordered and WithColumn cut and rebuild the text at positions
 * Parse stored, so they expect a shape made by Parse.
 */
#include "data/KXSqlShape.h"

#include <algorithm>

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace {

struct Word {
    QString upper;
    int pos;
};

// Words outside quotes and brackets, with their positions; depth 0 only.
QList<Word> TopLevelWords(const QString &s, QList<int> *commas)
{
    QList<Word> words;
    int depth = 0;
    for (int i = 0; i < s.size();) {
        const QChar c = s.at(i);
        // Quoted text is skipped whole, treating a doubled quote as an escape, so words and commas
        // inside it never count.
        if (c == '\'' || c == '"' || c == '`') {
            int j = i + 1;
            while (j < s.size()) {
                if (s.at(j) == c) {
                    if (j + 1 < s.size() && s.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
        } else if (c == '[') {
            const int j = s.indexOf(']', i);
            i = j < 0 ? int(s.size()) : j + 1;
        } else if (c == '(') {
            ++depth;
            ++i;
        } else if (c == ')') {
            --depth;
            ++i;
        } else if (c.isLetter() || c == '_') {
            int j = i;
            // Dots stay inside a word, so "T.ID" is a single word.
            while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == '_' || s.at(j) == '.'))
                ++j;
            if (depth == 0)
                words.append({s.mid(i, j - i).toUpper(), i});
            i = j;
        } else {
            // Only commas at depth zero are recorded; Parse uses them to find a second FROM item.
            if (c == ',' && depth == 0 && commas)
                commas->append(i);
            ++i;
        }
    }
    return words;
}

bool IsIdentifier(const QString &word)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(word).hasMatch();
}

bool IsClauseWord(const QString &upper)
{
    static const QStringList words{"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "UNION", "INTERSECT",
                                   "EXCEPT", "WINDOW", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER",
                                   "CROSS", "NATURAL", "FULL", "ON", "USING", "AS", "INDEXED", "NOT"};
    return words.contains(upper);
}

} // namespace

KXSqlShape KXSqlShape::Parse(const QString &sql)
{
    KXSqlShape shape;
    shape.text = sql.trimmed();
    while (shape.text.endsWith(';'))
        shape.text = shape.text.chopped(1).trimmed();
    QList<int> commas;
    const QList<Word> words = TopLevelWords(shape.text, &commas);
    // A statement that does not begin with SELECT keeps only its text; every other member keeps
    // its default.
    if (words.isEmpty() || words.first().upper != "SELECT")
        return shape;

    bool limit = false;
    bool grouped = false;
    bool compound = false;
    int fromIndex = -1;
    int orderIndex = -1;
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words.at(i).upper;
        if (w == "FROM" && fromIndex < 0)
            fromIndex = i;
        else if (w == "ORDER" && i + 1 < words.size() && words.at(i + 1).upper == "BY")
            orderIndex = i;
        else if (w == "LIMIT")
            limit = true;
        else if (w == "GROUP" || w == "HAVING")
            grouped = true;
        else if (w == "UNION" || w == "INTERSECT" || w == "EXCEPT")
            compound = true;
    }
    const bool distinct = words.size() > 1 && (words.at(1).upper == "DISTINCT" || words.at(1).upper == "ALL");
    if (fromIndex >= 0)
        shape.fromPos = words.at(fromIndex).pos;
    // ORDER BY is recorded only without LIMIT or a compound, so cutting it off cannot change which
    // rows are read.
    if (orderIndex >= 0 && !limit && !compound) {
        shape.orderPos = words.at(orderIndex).pos;
        // The offset of 2 skips "BY". For example, "SELECT * FROM T ORDER BY NAME DESC" gives
        // orderBy "NAME DESC".
        shape.orderBy = shape.text.mid(words.at(orderIndex + 1).pos + 2).trimmed();
    }
    if (fromIndex < 0 || fromIndex + 1 >= words.size())
        return shape;

    // The first FROM item: "table [AS] [alias]", not a sub-select.
    const Word &table = words.at(fromIndex + 1);
    // Anything between FROM and the next word, such as a bracketed sub-select, means the first
    // item is not a plain table.
    const QString between = shape.text.mid(shape.fromPos + 4, table.pos - shape.fromPos - 4);
    if (!between.trimmed().isEmpty() || !IsIdentifier(table.upper) || IsClauseWord(table.upper))
        return shape;
    // Names are copied from the text, so they keep their written case.
    shape.firstTable = shape.text.mid(table.pos, table.upper.size());
    shape.firstQualifier = shape.firstTable;
    shape.firstItemEnd = table.pos + int(table.upper.size());
    int next = fromIndex + 2;
    if (next < words.size() && words.at(next).upper == "AS")
        ++next;
    if (next < words.size()) {
        const Word &alias = words.at(next);
        const int end = table.pos + int(table.upper.size());
        const QString gap = shape.text.mid(end, alias.pos - end);
        // An alias follows directly, separated by blanks (or AS) only.
        if (!gap.contains(',') && IsIdentifier(alias.upper) && !IsClauseWord(alias.upper)) {
            shape.firstQualifier = shape.text.mid(alias.pos, alias.upper.size());
            shape.firstItemEnd = alias.pos + int(alias.upper.size());
            ++next;
        } else if (words.at(next - 1).upper == "AS") {
            --next;
        }
    }
    // Nothing joined: the FROM list ends where WHERE or ORDER BY (or the statement) begins.
    const int fromEnd = next < words.size() ? words.at(next).pos : int(shape.text.size());
    // For example, "SELECT * FROM T A WHERE X = 1" is one table, while "FROM T, U" or "FROM T JOIN
    // U" is not.
    shape.oneTable = (next >= words.size() || words.at(next).upper == "WHERE" || next == orderIndex)
                     && std::none_of(commas.cbegin(), commas.cend(),
                                     [&](int comma) { return comma > shape.fromPos && comma < fromEnd; });
    shape.plain = !limit && !grouped && !compound && !distinct;
    return shape;
}

QString KXSqlShape::Unordered() const
{
    // Without ORDER BY, the whole text is returned.
    return orderPos < 0 ? text : text.left(orderPos).trimmed();
}

QString KXSqlShape::WithColumn(const QString &column) const
{
    if (fromPos < 0)
        return text;
    // For example, "SELECT A FROM T" with column ROWID gives "SELECT A, ROWID FROM T".
    return text.left(fromPos).trimmed() + ", " + column + ' ' + text.mid(fromPos);
}
