/*
 * Implements a custom SQLite FTS5 tokenizer and a ranking function, and registers both on a Qt
 * SQLite connection. charAt decodes UTF-8 one character at a time, folding case and full-width
 * forms and classifying each character. segmentUtf8 turns those characters into units (single CJK
 * characters, or runs of letters or of digits) and passes each to a callback. tokenizeUtf8 turns
 * CJK units into overlapping pairs for FTS5, with a different tail rule for documents and for
 * queries. Units exposes the same segmentation with byte offsets mapped back to QString positions,
 * and Register must run on each connection before the index is used.
 */
#include "data/FullTextUnit.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace FullText {

namespace {

// Separator characters are skipped and Cjk characters become units of their own. A Letter or Digit
// run ends where the class changes, so "abc123" gives the two units "abc" and "123".
enum class CharClass { Separator, Cjk, Letter, Digit };
// Chosen from FTS5_TOKENIZE_QUERY in xTokenize; it only decides whether the last character of a
// CJK run is also emitted on its own.
enum class TokenMode { Document, Query };

// start and end are byte offsets into the UTF-8 input, and end is where the next character starts.
// For an invalid byte or a position past the end, code stays 0 and cls stays Separator.
struct TChar {
    char32_t code = 0;
    int start = 0; // byte offsets
    int end = 0;
    CharClass cls = CharClass::Separator;
};

// Covers Han ideographs (basic, extension A, the supplementary-plane ranges, compatibility),
// U+3005, U+3007, hiragana, katakana and Hangul syllables. All of them are indexed one character
// at a time.
bool isCjk(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x3134F)
           || (c >= 0xF900 && c <= 0xFAFF) || c == 0x3005 || c == 0x3007 || (c >= 0x3040 && c <= 0x30FF)
           || (c >= 0xAC00 && c <= 0xD7AF);
}

// Full-width ASCII forms become ASCII, the ideographic space a space, and case is folded.
char32_t fold(char32_t c)
{
    // Example: full-width 'Ａ' U+FF21 minus 0xFEE0 is U+0041 'A', which the ASCII branch below then
    // lowers to 'a'.
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;
    else if (c == 0x3000)
        return U' ';
    // ASCII is lowered by hand; every other character goes through Qt's Unicode case folding.
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Runs on the already folded code, so ASCII capitals have become lowercase by now. Among ASCII,
// only a–z and 0–9 count; punctuation, spaces and controls all separate.
CharClass classify(char32_t c)
{
    if (c < 0x80) {
        if (c >= U'a' && c <= U'z')
            return CharClass::Letter;
        return c >= U'0' && c <= U'9' ? CharClass::Digit : CharClass::Separator;
    }
    // Checked before QChar::isLetter because Qt also counts ideographs as letters. This order is
    // what makes CJK text single-character units instead of one long word.
    if (isCjk(c))
        return CharClass::Cjk;
    if (QChar::isLetter(c))
        return CharClass::Letter;
    return QChar::isNumber(c) ? CharClass::Digit : CharClass::Separator;
}

// The character at byte offset at; a byte that starts no valid UTF-8 sequence is a separator.
TChar charAt(const unsigned char *text, int size, int at)
{
    TChar ch;
    ch.start = at;
    // Past the end, start equals at and end is size; segmentUtf8's loop stops on start >= size.
    if (at >= size) {
        ch.end = size;
        return ch;
    }
    const unsigned char b = text[at];
    int length = 1;
    char32_t code = b;
    // The lead byte sets the length and its payload bits: F0–F4 start four bytes, E0–EF three,
    // C2–DF two, and ASCII one. Bytes 80–C1 (continuation bytes and overlong leads) start no
    // sequence.
    if (b >= 0xF0 && b <= 0xF4)
        length = 4, code = b & 0x07;
    else if (b >= 0xE0)
        length = 3, code = b & 0x0F;
    else if (b >= 0xC2 && b < 0xE0)
        length = 2, code = b & 0x1F;
    else if (b >= 0x80)
        length = 0;
    // An invalid lead, or a sequence cut off by the end of the input, consumes only one byte.
    // Decoding then resumes at the following byte.
    if (length == 0 || at + length > size) {
        ch.end = at + 1;
        return ch;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char c = text[at + i];
        // A byte that is not of the form 10xxxxxx breaks the sequence. Only the lead byte is
        // consumed, so the offending byte is read again as the next character's start.
        if ((c & 0xC0) != 0x80) {
            ch.end = at + 1;
            return ch;
        }
        code = (code << 6) | (c & 0x3F);
    }
    ch.end = at + length;
    // start and end still span the input's own bytes while code is the folded character. Example:
    // 'Ａ' is EF BC A1, giving end = at + 3 and code 'a'.
    ch.code = fold(code);
    ch.cls = classify(ch.code);
    return ch;
}

// Plain 1–4 byte UTF-8 encoding chosen by the size of the code point. It builds the folded form of
// letter and digit runs, whose bytes may differ from the input's after case and width folding.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The units of a text: each Chinese character, and each run of letters or of digits, folded.
// sink(bytes, length, start, end, word) returns SQLITE_OK to go on.
template <typename Sink> int segmentUtf8(const char *input, int size, Sink &&sink)
{
    // Unsigned bytes so that comparisons against 0x80 and above work.
    const auto *text = reinterpret_cast<const unsigned char *>(input);
    // Reused for every run. The sink only sees its bytes during the call, so a sink must copy them
    // before returning.
    std::string word;
    TChar cur = charAt(text, size, 0);
    while (cur.start < size) {
        int rc = SQLITE_OK;
        if (cur.cls == CharClass::Separator) {
            cur = charAt(text, size, cur.end);
            continue;
        }
        if (cur.cls == CharClass::Cjk) {
            // Chinese needs no folding: the unit is the input's own bytes.
            rc = sink(input + cur.start, cur.end - cur.start, cur.start, cur.end, false);
            cur = charAt(text, size, cur.end);
        } else {
            const CharClass cls = cur.cls;
            const int start = cur.start;
            int end = start;
            word.clear();
            // The run stops at the first character of another class, including a separator or an
            // invalid byte. That character stays in cur and is handled by the next pass of the
            // outer loop rather than skipped.
            while (cur.cls == cls) {
                appendUtf8(word, cur.code);
                end = cur.end;
                cur = charAt(text, size, cur.end);
            }
            // start and end are offsets into the input, not into word. Example: "Ｈｉ!" gives word
            // "hi" (2 bytes) with start 0 and end 6.
            rc = sink(word.data(), int(word.size()), start, end, true);
        }
        // A non-OK sink result, such as an FTS5 error, stops segmentation at once and is passed
        // back.
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// The index's tokens, one per position. A Chinese character gives the pair it starts, or itself
// when it ends its run: a word of one character is then found as a prefix, and the index holds
// one token per character. A query's run of two or more characters is its pairs, plus its last
// character when more of the phrase follows (the pairs cover one position fewer).
// put(bytes, length, start, end) returns SQLITE_OK to go on.
template <typename Emit> int tokenizeUtf8(const char *input, int size, TokenMode mode, Emit &&put)
{
    // held, heldStart and heldEnd keep the last CJK character until the next unit shows whether
    // the run goes on. run counts the characters of the current run so far.
    bool held = false; // a Chinese character waiting for what follows it
    int heldStart = 0;
    int heldEnd = 0;
    int run = 0;
    // Emits the held character alone. A document always does this. A query does it only for a run
    // of one character, or when more of the phrase follows (more).
    auto endRun = [&](bool more) {
        held = false;
        if (mode == TokenMode::Document || run == 1 || more)
            return put(input + heldStart, heldEnd - heldStart, heldStart, heldEnd);
        return SQLITE_OK;
    };
    const int rc = segmentUtf8(input, size, [&](const char *bytes, int length, int start, int end, bool word) {
        if (held) {
            // Only a CJK unit starting exactly at the held one's end continues the run; any gap in
            // bytes breaks it. Example document "中国人": 中国 is emitted and 国 held, then 国人 is
            // emitted and 人 held, and finally 人 alone. A query for "中国人" gives only the two pairs,
            // which match positions 0 and 1.
            if (!word && start == heldEnd) {
                // The pair is a single byte span of the input, because the two characters are
                // adjacent.
                const int pair = put(input + heldStart, end - heldStart, heldStart, end);
                heldStart = start;
                heldEnd = end;
                ++run;
                return pair;
            }
            // A word or a non-adjacent CJK character ends the run. more is true because something
            // follows it.
            const int ended = endRun(true);
            if (ended != SQLITE_OK)
                return ended;
        }
        if (word)
            return put(bytes, length, start, end);
        held = true;
        heldStart = start;
        heldEnd = end;
        run = 1;
        return SQLITE_OK;
    });
    // A character still held after the last unit ends its run with nothing after it.
    if (rc != SQLITE_OK || !held)
        return rc;
    return endRun(false);
}

using XToken = int (*)(void *, int, const char *, int, int, int);

// Has no state, so xCreate hands out one static instance and xDelete has nothing to free.
struct TTokenizer {};

int xCreate(void *, const char **, int, Fts5Tokenizer **out)
{
    static TTokenizer instance;
    *out = reinterpret_cast<Fts5Tokenizer *>(&instance);
    return SQLITE_OK;
}

void xDelete(Fts5Tokenizer *) {}

// Each unit goes to FTS5 with flags 0 and with byte offsets into text.
int xTokenize(Fts5Tokenizer *, void *context, int flags, const char *text, int size, XToken token)
{
    const TokenMode mode = (flags & FTS5_TOKENIZE_QUERY) ? TokenMode::Query : TokenMode::Document;
    return tokenizeUtf8(text, size, mode, [&](const char *bytes, int length, int start, int end) {
        return token(context, 0, bytes, length, start, end);
    });
}

// The result is minus the number of distinct phrases with at least one instance in column 0, so
// ascending rank puts rows matching more phrases there first. Example: three query phrases, two of
// them found in column 0, give -2.
void xRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *result, int, sqlite3_value **)
{
    int instances = 0;
    const int rc = api->xInstCount(fts, &instances);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    // One flag per phrase; a negative phrase count is treated as zero.
    std::vector<bool> inTitle(size_t(std::max(api->xPhraseCount(fts), 0)), false);
    for (int i = 0; i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        // An instance whose lookup fails, or whose phrase index is out of range, is skipped
        // instead of failing the whole function.
        if (api->xInst(fts, i, &phrase, &column, &offset) == SQLITE_OK && column == 0 && phrase >= 0
            && size_t(phrase) < inTitle.size())
            inTitle[size_t(phrase)] = true;
    }
    sqlite3_result_int(result, -int(std::count(inTitle.begin(), inTitle.end(), true)));
}

// Gets FTS5's API pointer in the way FTS5 documents: SELECT fts5(?1) with a pointer bound under
// the type "fts5_api_ptr" writes it into api. The result stays null when prepare fails or nothing
// is written.
fts5_api *fts5Api(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(stmt, 1, reinterpret_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(stmt);
    }
    // sqlite3_finalize accepts a null statement, so it runs whether or not prepare succeeded.
    sqlite3_finalize(stmt);
    return api;
}

// Stores the message when the caller asked for one, so error paths can return fail(...) directly.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QList<TUnit> Units(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Byte offset -> offset in text.
    std::vector<int> index(size_t(utf8.size()) + 1, int(text.size()));
    for (int i = 0, b = 0; i < text.size(); ++i) {
        index[size_t(b)] = i;
        const char16_t c = text[i].unicode();
        // A valid surrogate pair is one 4-byte character but two QChars.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            b += 4;
            ++i;
        } else {
            b += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    QList<TUnit> units;
    segmentUtf8(utf8.constData(), int(utf8.size()), [&](const char *bytes, int length, int start, int end, bool word) {
        // The unit text is the folded run for words and the character itself for CJK. start and
        // end become QString positions.
        units.append({QString::fromUtf8(bytes, length), index[size_t(start)], index[size_t(end)], word});
        return SQLITE_OK;
    });
    return units;
}

// Makes text one FTS5 string, with inner double quotes doubled so operators and punctuation inside
// are taken literally. With prefix, the trailing * turns the last token into a prefix query.
// Example: ab"c becomes "ab""c"*.
QString QueryString(const QString &text, bool prefix)
{
    QString escaped = text;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"' + (prefix ? QStringLiteral("*") : QString());
}

bool Register(QSqlDatabase db, QString *error)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt's SQLite driver hands out its handle as a QVariant typed "sqlite3*". Any other driver, or
    // a database with no driver, fails here.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return fail(error, QStringLiteral("全文检索分词器只能用于SQLite数据库"));
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return fail(error, QStringLiteral("数据库没有打开"));
    fts5_api *api = fts5Api(connection);
    if (!api)
        return fail(error, QStringLiteral("SQLite没有全文检索(FTS5)功能"));
    fts5_tokenizer tokenizer{xCreate, xDelete, xTokenize};
    // Both names are the ones the index's tables declare. Registration must therefore happen on
    // each connection before its triggers or MATCH queries run.
    if (api->xCreateTokenizer(api, kTokenizerName, nullptr, &tokenizer, nullptr) != SQLITE_OK
        || api->xCreateFunction(api, kRankName, nullptr, xRank, nullptr) != SQLITE_OK)
        return fail(error, QStringLiteral("全文检索分词器不能注册"));
    return true;
}

} // namespace FullText
