/*
 * Rewrites a SQL statement into the form one database dialect accepts, as chosen by the flags of a
 * TDialect. Translate runs fixed passes over the text: function calls first, then the LIKE passes,
 * sub-select names and null ordering, each pass reading the previous one's output. Every scan
 * steps over quoted literals and quoted names whole, so nothing inside quotes is changed. The
 * function rewriters call Translate again on the arguments they take apart, and the later passes
 * gather insertions by position and apply them from the end.
 */
#include "data/SqlTranslateUnit.h"

#include "data/EngineUnit.h"
#include "data/SchemaUnit.h"

#include <QRegularExpression>
#include <QStringList>
#include <atomic>

namespace SqlTranslate {

namespace {

// QChar::isLetterOrNumber is Unicode-wide, so letters of any script, not only ASCII, count as
// parts of a word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Index just past the string literal or quoted name that starts at i (a quote), or sql.size().
qsizetype skipLiteral(const QString &sql, qsizetype i)
{
    const QChar quote = sql[i];
    ++i;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            // A doubled quote, as in 'it''s', stands for one quote inside the literal and does not
            // end it; the scan steps over both.
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed literal runs to the end of the text, so every caller's scan stops there.
    return i;
}

// The word starting at i (letters, digits, '_'), upper case; empty when none starts there.
QString wordAt(const QString &sql, qsizetype i)
{
    // A position inside a word gives empty, so a scan moving one character at a time sees each
    // word only at its first character: in "XORDER", index 1 is not the word ORDER.
    if (i >= sql.size() || !isWordChar(sql[i]) || (i > 0 && isWordChar(sql[i - 1])))
        return {};
    qsizetype j = i;
    while (j < sql.size() && isWordChar(sql[j]))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

// Calls stop(i, depth) at every character of [from, to) outside literals and quoted names, with
// the depth of parentheses before it, until stop says so; returns that index, or -1.
template <typename F> qsizetype scanDepth(const QString &sql, qsizetype from, qsizetype to, F stop)
{
    // The depth is passed before the character at i is counted, so at a '(' it is the outer depth
    // and at its ')' it still includes that parenthesis.
    int depth = 0;
    for (qsizetype i = from; i < to;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            i = skipLiteral(sql, i);
            continue;
        }
        if (stop(i, depth))
            return i;
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        ++i;
    }
    return -1;
}

// Index of the ')' matching the '(' at open, or -1.
qsizetype matchParen(const QString &sql, qsizetype open)
{
    // Starting at the '(' itself raises the depth to 1, so its partner is the first ')' seen with
    // depth 1 before it; in "(a(b))" from index 0 that is index 5, not 4.
    return scanDepth(sql, open, sql.size(), [&sql](qsizetype i, int depth) { return sql[i] == u')' && depth == 1; });
}

// Position of the keyword at parenthesis depth 0 inside [from, to), or -1.
qsizetype findKeyword(const QString &sql, qsizetype from, qsizetype to, QLatin1StringView word)
{
    return scanDepth(sql, from, to, [&](qsizetype i, int depth) {
        // Matches only as a whole word, in any case, at depth 0 of the range, so FROM inside
        // FROMAGE or inside a nested sub-select's parentheses is passed over.
        return depth == 0 && (i == from || !isWordChar(sql[i - 1]))
               && QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0
               && (i + word.size() >= to || !isWordChar(sql[i + word.size()]));
    });
}

// If a function call name( starts at i, returns the index of its '('.
qsizetype callOpenParen(const QString &sql, qsizetype i, QLatin1StringView name)
{
    // A name that ends a longer word, as in MYEXTRACT(, is not a call of EXTRACT; blanks may stand
    // between the name and its '('.
    if (i > 0 && isWordChar(sql[i - 1]))
        return -1;
    if (QStringView(sql).mid(i, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return -1;
    qsizetype j = i + name.size();
    while (j < sql.size() && sql[j].isSpace())
        ++j;
    return j < sql.size() && sql[j] == u'(' ? j : -1;
}

QString rewriteSubstring(const QString &inner, const TDialect &dialect)
{
    // SUBSTRING(x FROM a FOR b) becomes substr(x, a, b), and without FOR substr(x, a); each part
    // is translated on its own, so calls nested in it are rewritten too. Without a FROM at depth
    // 0, as in SUBSTRING(x, 1, 2), the result is empty and the caller keeps the call. The offsets
    // 4 and 3 step past FROM and FOR.
    const qsizetype from = findKeyword(inner, 0, inner.size(), QLatin1StringView("FROM"));
    if (from < 0)
        return {};
    const qsizetype forAt = findKeyword(inner, from + 4, inner.size(), QLatin1StringView("FOR"));
    const QString value = Translate(inner.left(from).trimmed(), dialect);
    if (forAt < 0)
        return QStringLiteral("substr(%1, %2)").arg(value, Translate(inner.mid(from + 4).trimmed(), dialect));
    return QStringLiteral("substr(%1, %2, %3)")
        .arg(value, Translate(inner.mid(from + 4, forAt - from - 4).trimmed(), dialect),
             Translate(inner.mid(forAt + 3).trimmed(), dialect));
}

QString rewriteExtract(const QString &inner, const TDialect &dialect)
{
    const qsizetype from = findKeyword(inner, 0, inner.size(), QLatin1StringView("FROM"));
    if (from < 0)
        return {};
    // Only YEAR, MONTH and DAY have a strftime format; any other part gives empty, so the call is
    // kept as written.
    const QString part = inner.left(from).trimmed().toUpper();
    const QString value = Translate(inner.mid(from + 4).trimmed(), dialect);
    QString format;
    if (part == u"YEAR")
        format = QStringLiteral("%Y");
    else if (part == u"MONTH")
        format = QStringLiteral("%m");
    else if (part == u"DAY")
        format = QStringLiteral("%d");
    else
        return {};
    // strftime yields text such as '03', which the cast turns into the number 3. All placeholders
    // are filled in one pass, so the % of the format is not read as a further placeholder.
    return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(format, value);
}

// "part FROM CAST(x AS DATE)" for EXTRACT(part FROM x); empty when x is cast already.
QString castExtract(const QString &inner, const TDialect &dialect)
{
    const qsizetype from = findKeyword(inner, 0, inner.size(), QLatin1StringView("FROM"));
    if (from < 0)
        return {};
    // The translated argument is wrapped in CAST(... AS DATE); a value that as a whole is already
    // such a cast gives empty, and the caller then copies the call unchanged.
    const QString value = Translate(inner.mid(from + 4).trimmed(), dialect);
    static const QRegularExpression cast(QStringLiteral("^CAST\\s*\\(.*\\sAS\\s+DATE\\s*\\)$"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (cast.match(value).hasMatch())
        return {};
    return inner.left(from).trimmed() + QStringLiteral(" FROM CAST(") + value + QStringLiteral(" AS DATE)");
}

bool isIdentifierPath(const QString &text)
{
    // Accepts a bare name or table.name of ASCII letters, digits and '_' only; anything else, such
    // as an expression, stops the prefix rewrite.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(text).hasMatch();
}

// The word (or single character) just before position end, blanks skipped.
QString tokenBefore(const QString &text, qsizetype end)
{
    // Blanks before end are skipped first; then a run of word characters is returned whole, or
    // else the single mark, so "... AND " gives AND and "f(" gives "(". Empty text gives empty.
    qsizetype j = end;
    while (j > 0 && text[j - 1].isSpace())
        --j;
    if (j == 0)
        return {};
    qsizetype k = j;
    while (k > 0 && isWordChar(text[k - 1]))
        --k;
    return k < j ? text.mid(k, j - k).toUpper() : QString(text[j - 1]);
}

// "SUBSTRING(column FROM 1 FOR n) = 'n characters'" on a text column is a prefix test: written as a
// range so that an index on the column can answer it. Only where nothing around the comparison
// binds tighter than it. Returns the index past the literal (and the range in out), or -1.
qsizetype rewritePrefixEquality(const QString &sql, const QString &done, qsizetype open, qsizetype close, QString *out)
{
    static const QStringList before =
        QStringLiteral("( , WHERE AND OR NOT ON WHEN THEN ELSE HAVING SELECT").split(u' ');
    static const QStringList after =
        QStringLiteral("AND OR THEN ELSE END WHEN ORDER GROUP LIMIT UNION EXCEPT INTERSECT HAVING FROM").split(u' ');
    // The lead is read from the text already written out, so it sees what stands before the call
    // after earlier rewrites; at the very start there is none and the rewrite may go ahead.
    const QString lead = tokenBefore(done, done.size());
    if (!lead.isEmpty() && !before.contains(lead))
        return -1;
    const QString inner = sql.mid(open + 1, close - open - 1);
    const qsizetype from = findKeyword(inner, 0, inner.size(), QLatin1StringView("FROM"));
    const qsizetype forAt = from < 0 ? -1 : findKeyword(inner, from + 4, inner.size(), QLatin1StringView("FOR"));
    if (forAt < 0)
        return -1;
    const QString column = inner.left(from).trimmed();
    bool lengthOk = false;
    const int length = inner.mid(forAt + 3).trimmed().toInt(&lengthOk);
    // The start must be literally 1 and the length a whole number of at least 0; a parameter or
    // expression in either place keeps the call. Only the last part of table.name is looked up,
    // and it must hold text in every table that has it.
    if (!isIdentifierPath(column) || inner.mid(from + 4, forAt - from - 4).trimmed() != u"1" || !lengthOk
        || length < 0 || !Schema::IsTextColumn(column.section(u'.', -1)))
        return -1;
    qsizetype i = close + 1;
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    if (i >= sql.size() || sql[i] != u'=')
        return -1;
    ++i;
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    if (i >= sql.size() || sql[i] != u'\'')
        return -1;
    // The right side must be one closed string literal; a column or parameter there keeps the
    // comparison as written.
    const qsizetype end = skipLiteral(sql, i);
    if (end > sql.size() || sql[end - 1] != u'\'' || end - i < 2)
        return -1;
    QString prefix = sql.mid(i + 1, end - i - 2);
    prefix.replace(QStringLiteral("''"), QStringLiteral("'"));
    // Lengths are counted in code points after undoing doubled quotes, so SUBSTRING(code FROM 1
    // FOR 3) = 'A0''' qualifies: its text A0' has three characters.
    if (prefix.toUcs4().size() != length)
        return -1;
    qsizetype k = end;
    while (k < sql.size() && sql[k].isSpace())
        ++k;
    // What follows the literal must end the comparison: ')', ',', ';', the end, or a word from
    // after. In "= 'AB' || x" the next mark is '|', whose word is empty, so the rewrite is
    // refused.
    if (k < sql.size() && sql[k] != u')' && sql[k] != u',' && sql[k] != u';') {
        qsizetype w = k;
        while (w < sql.size() && isWordChar(sql[w]))
            ++w;
        if (!after.contains(sql.mid(k, w - k).toUpper()))
            return -1;
    }
    *out = Engine::PrefixRange(column, prefix);
    // The caller resumes past the literal, so the '=' and the literal are replaced along with the
    // call.
    return end;
}

// Prefix tests as ranges; with ownFunctions, SUBSTRING and EXTRACT as the engine's functions.
QString rewriteFunctions(const QString &sql, const TDialect &dialect)
{
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = skipLiteral(sql, i);
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        bool rewritten = false;
        for (const auto &[name, rewrite] :
             {std::pair{QLatin1StringView("SUBSTRING"), &rewriteSubstring},
              std::pair{QLatin1StringView("EXTRACT"), &rewriteExtract}}) {
            const qsizetype open = callOpenParen(sql, i, name);
            if (open < 0)
                continue;
            const qsizetype close = matchParen(sql, open);
            if (close < 0)
                continue;
            if (name == QLatin1StringView("SUBSTRING")) {
                QString range;
                // The prefix test is tried first and in every dialect, whatever ownFunctions says.
                if (const qsizetype past = rewritePrefixEquality(sql, out, open, close, &range); past > 0) {
                    out += range;
                    i = past;
                    rewritten = true;
                    break;
                }
            }
            // Without ownFunctions the call stays, except that EXTRACT gets a date cast where
            // extractFromDate asks for one; the name and its '(' are copied as they stand.
            if (!dialect.ownFunctions) {
                if (name == QLatin1StringView("EXTRACT") && dialect.extractFromDate) {
                    if (const QString cast = castExtract(sql.mid(open + 1, close - open - 1), dialect); !cast.isEmpty()) {
                        out += sql.mid(i, open - i + 1) + cast + u')';
                        i = close + 1;
                        rewritten = true;
                        break;
                    }
                }
                // The call is then copied one character at a time below, so calls nested in its
                // arguments are still found; the name is not matched again mid-word because
                // callOpenParen rejects a position after a word character.
                continue;
            }
            const QString replacement = rewrite(sql.mid(open + 1, close - open - 1), dialect);
            // An empty replacement means the form was not recognised, so the call is left as
            // written.
            if (replacement.isEmpty())
                continue;
            out += replacement;
            i = close + 1;
            rewritten = true;
            break;
        }
        if (!rewritten) {
            out += c;
            ++i;
        }
    }
    return out;
}

// Words that end an ORDER BY list or follow a sub-select where its name would stand.
bool endsClause(const QString &word)
{
    // orderNulls stops an ORDER BY list at these words; nameSubSelects takes one of them, or
    // nothing, after a sub-select's ')' as the sign that no alias follows.
    static const QStringList words = QStringLiteral(
        "LIMIT OFFSET FETCH FOR UNION EXCEPT INTERSECT WHERE GROUP HAVING ORDER JOIN LEFT RIGHT INNER OUTER "
        "CROSS FULL NATURAL ON USING WINDOW")
                                         .split(u' ');
    return words.contains(word);
}

// Calls f(position, word) for every word outside literals and quoted names.
template <typename F> void forEachWord(const QString &sql, F f)
{
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            i = skipLiteral(sql, i);
            continue;
        }
        const QString word = wordAt(sql, i);
        if (word.isEmpty()) {
            ++i;
            continue;
        }
        f(i, word);
        i += word.size();
    }
}

// Inserts (position, text) pairs, last first.
QString insertAll(QString sql, QList<std::pair<qsizetype, QString>> inserts)
{
    // Inserting at the highest position first leaves the text before it unshifted, so every lower
    // position collected from the unchanged text still points where it did.
    std::sort(inserts.begin(), inserts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[at, text] : inserts)
        sql.insert(at, text);
    return sql;
}

// Gives every ORDER BY term without its own NULLS an explicit null position, NULLS LAST after a
// term ending in DESC and NULLS FIRST otherwise, so nulls sort as the smallest value: "ORDER BY a
// DESC, b LIMIT 5" becomes "ORDER BY a DESC NULLS LAST, b NULLS FIRST LIMIT 5".
QString orderNulls(const QString &sql)
{
    QList<std::pair<qsizetype, QString>> inserts;
    qsizetype orderAt = -1;
    forEachWord(sql, [&](qsizetype i, const QString &word) {
        if (word == u"ORDER") {
            orderAt = i;
            return;
        }
        // ORDER counts only when BY follows with nothing but blanks between; any other word resets
        // the wait.
        if (word != u"BY" || orderAt < 0 || !sql.mid(orderAt + 5, i - orderAt - 5).trimmed().isEmpty()) {
            orderAt = -1;
            return;
        }
        orderAt = -1;
        // The terms from here to the end of the clause, split at commas of their own depth.
        qsizetype termStart = i + 2;
        int depth = 0;
        auto finishTerm = [&](qsizetype end) {
            const QString term = sql.mid(termStart, end - termStart);
            QStringList words;
            forEachWord(term, [&](qsizetype, const QString &w) { words << w; });
            // An empty term, as after a trailing comma, or one already naming NULLS is left alone.
            if (term.trimmed().isEmpty() || words.contains(QStringLiteral("NULLS")))
                return;
            // The insertion goes after the term's last non-blank character, so it follows DESC
            // directly rather than the blanks before a comma or keyword.
            qsizetype last = end;
            while (last > termStart && sql[last - 1].isSpace())
                --last;
            inserts.append({last, words.value(words.size() - 1) == u"DESC" ? QStringLiteral(" NULLS LAST")
                                                                            : QStringLiteral(" NULLS FIRST")});
        };
        qsizetype j = termStart;
        while (j < sql.size()) {
            const QChar c = sql[j];
            if (c == u'\'' || c == u'"') {
                j = skipLiteral(sql, j);
                continue;
            }
            if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                // A ')' with no '(' of its own ends the list: the ORDER BY sat inside a sub-select
                // or another parenthesis.
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && c == u',') {
                finishTerm(j);
                termStart = j + 1;
            } else if (depth == 0 && c == u';') {
                break;
            } else if (depth == 0) {
                const QString w = wordAt(sql, j);
                // Whole words are tested, so a column such as limit_date is not taken for LIMIT;
                // they are then skipped whole, since wordAt finds nothing mid-word.
                if (!w.isEmpty() && endsClause(w))
                    break;
                if (!w.isEmpty()) {
                    j += w.size();
                    continue;
                }
            }
            ++j;
        }
        // The last term ends where the scan stopped, at the clause end or the end of the text.
        finishTerm(j);
    });
    return insertAll(sql, inserts);
}

// Gives an alias KX_SUBn to each parenthesised SELECT right after FROM or JOIN that is followed by
// nothing or a clause-ending word; one followed by AS or a bare name already has an alias and is
// left alone.
QString nameSubSelects(const QString &sql)
{
    // One counter for the whole process, atomic so concurrent calls never hand out the same
    // number; aliases therefore differ within and across statements.
    static std::atomic<int> counter{0};
    QList<std::pair<qsizetype, QString>> inserts;
    QString previous;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            i = skipLiteral(sql, i);
            // previous holds the last word seen; a literal or any mark other than a blank clears
            // it, so a sub-select after a comma, as in FROM t, (SELECT ...), is not named.
            previous.clear();
            continue;
        }
        if (c == u'(' && (previous == u"FROM" || previous == u"JOIN")) {
            qsizetype k = i + 1;
            // Extra opening parentheses are stepped over, so FROM ((SELECT ...)) is recognised;
            // the alias goes after the ')' matching the first one.
            while (k < sql.size() && (sql[k].isSpace() || sql[k] == u'('))
                ++k;
            const qsizetype close = matchParen(sql, i);
            if (close > 0 && wordAt(sql, k) == u"SELECT") {
                qsizetype n = close + 1;
                while (n < sql.size() && sql[n].isSpace())
                    ++n;
                const QString next = wordAt(sql, n);
                if (next.isEmpty() || endsClause(next))
                    inserts.append({close + 1, QStringLiteral(" AS KX_SUB") + QString::number(++counter)});
            }
        }
        const QString word = wordAt(sql, i);
        if (!word.isEmpty()) {
            previous = word;
            i += word.size();
            continue;
        }
        if (!c.isSpace())
            previous.clear();
        ++i;
    }
    return insertAll(sql, inserts);
}

// "[NOT] LIKE" after a column that holds numbers or dates: its text is compared.
QString likeOnText(const QString &sql)
{
    // Anchored at the end of the text before LIKE, the pattern takes the optional table prefix,
    // the name and an optional NOT.
    static const QRegularExpression column(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*(NOT\\s+)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<std::pair<qsizetype, QString>> inserts;
    forEachWord(sql, [&](qsizetype i, const QString &word) {
        if (word != u"LIKE")
            return;
        const QRegularExpressionMatch m = column.match(QStringView(sql).left(i));
        if (!m.hasMatch())
            return;
        const QString name = m.captured(2);
        // Only a name the schema knows and that is not text in every table having it is cast; an
        // unknown name, such as an alias, is left alone.
        if (Schema::IsTextColumn(name) || !Schema::IsKnownColumn(name))
            return;
        // The cast opens before the table prefix and closes right after the name, ahead of any
        // NOT: amount NOT LIKE '1%' becomes CAST(amount AS VARCHAR) NOT LIKE '1%'.
        inserts.append({m.capturedStart(0), QStringLiteral("CAST(")});
        inserts.append({m.capturedEnd(2), QStringLiteral(" AS VARCHAR)")});
    });
    return insertAll(sql, inserts);
}

// LIKE as the embedded engine reads it: ASCII letters of either case match (the text columns
// compare bytes, so only those fold), and a backslash in the pattern is a plain character. A
// pattern without ASCII letters keeps the plain LIKE, which matches the same and costs less.
QString likeAsEmbedded(const QString &sql)
{
    static const QRegularExpression asciiLetter(QStringLiteral("[A-Za-z]"));
    QList<std::pair<qsizetype, QString>> inserts;
    forEachWord(sql, [&](qsizetype i, const QString &word) {
        if (word != u"LIKE")
            return;
        qsizetype k = i + word.size();
        while (k < sql.size() && sql[k].isSpace())
            ++k;
        // A pattern that is not a literal, such as a parameter or column, may hold any letters, so
        // it always gets ILIKE and no ESCAPE clause.
        if (k >= sql.size() || sql[k] != u'\'') {
            inserts.append({i, QStringLiteral("I")});
            return;
        }
        const qsizetype end = skipLiteral(sql, k);
        if (QStringView(sql).mid(k, end - k).contains(asciiLetter))
            inserts.append({i, QStringLiteral("I")});
        qsizetype n = end;
        while (n < sql.size() && sql[n].isSpace())
            ++n;
        // An empty escape string leaves no escape character, so a backslash matches itself; an
        // ESCAPE the statement already has is kept.
        if (wordAt(sql, n) != u"ESCAPE")
            inserts.append({end, QStringLiteral(" ESCAPE ''")});
    });
    return insertAll(sql, inserts);
}

} // namespace

// The order matters: likeOnText finds LIKE as a whole word, which it would no longer see once
// likeAsEmbedded had made it ILIKE. Each pass works on the previous result, so positions are found
// afresh every time.
QString Translate(const QString &sql, const TDialect &dialect)
{
    QString out = rewriteFunctions(sql, dialect);
    if (dialect.likeOnText)
        out = likeOnText(out);
    if (dialect.likeAsEmbedded)
        out = likeAsEmbedded(out);
    if (dialect.nameSubSelects)
        out = nameSubSelects(out);
    if (dialect.nullsOrder)
        out = orderNulls(out);
    return out;
}

} // namespace SqlTranslate
