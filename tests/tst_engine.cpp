/*
 * Unit tests for the database layer. They cover the SQL text it rewrites for the embedded engine
 * and for the server, the prefix ranges it builds, how it quotes strings and checks dates and
 * numbers, and the listing, verifying and packing of tables. They also cover a frozen copy of the
 * file, and nested transactions against the exclusive maintenance lock. Most tests build a
 * `TestEnv` first and then reach the database through `Engine::Database()`. The pure text checks
 * (`translate`, `dates`, `numbers`) need no database.
 */
#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>

// Each private slot is a Qt Test case. A slot ending in `_data` fills the table of rows that its
// partner slot then reads with `QFETCH`.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void translate_data();
    void translate();
    void translateForServer_data();
    void translateForServer();
    void prefixRanges_data();
    void prefixRanges();
    void translatedSqlRuns();
    void quoting();
    void hostileValues_data();
    void hostileValues();
    void likeAsEmbedded_data();
    void likeAsEmbedded();
    void dates_data();
    void dates();
    void numbers_data();
    void numbers();
    void tablesVerifyPack();
    void packOnlyWithFreePages();
    void frozenDatabaseHoldsOneMoment();
    void nestedTransactions();
    void transactionRefusedWhileLocked();
};

void TestEngine::translate_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // A prefix test becomes a range only when the `FOR` length equals the literal's length and
    // counts from 1. The range's top bound is the prefix with its last character raised by one:
    // '001002' becomes '001003'.
    QTest::newRow("prefix test") << " SUBSTRING(ARCHIVE_TYPE_ID  FROM 1  FOR  6) = '001002'"
                                 << " (ARCHIVE_TYPE_ID >= '001002' AND ARCHIVE_TYPE_ID < '001003')";
    // The prefix '2029' ends in '9', and the next character after '9' is ':', so the top bound is
    // '202:'. The other `SubString`, which starts at 5, is only renamed to `substr` with commas.
    QTest::newRow("prefix test, alias, counter")
        << "SELECT MAX(SubString(A.ARCHIVE_ID FROM 5 FOR 6)) From T A WHERE SubString(A.ARCHIVE_ID FROM 1 FOR 4) = '2029' AND X = 1"
        << "SELECT MAX(substr(A.ARCHIVE_ID, 5, 6)) From T A WHERE (A.ARCHIVE_ID >= '2029' AND A.ARCHIVE_ID < '202:') AND X = 1";
    // `FOR` 3 against the four-character 'G001' cannot be a prefix test, so it stays a plain
    // `substr` comparison.
    QTest::newRow("prefix of other length") << "SUBSTRING(ARCHIVE_TYPE_ID FROM 1 FOR 3) = 'G001'"
                                            << "substr(ARCHIVE_TYPE_ID, 1, 3) = 'G001'";
    QTest::newRow("prefix on a number column") << "SUBSTRING(NUMBER_FIELD1 FROM 1 FOR 2) = '12'"
                                               << "substr(NUMBER_FIELD1, 1, 2) = '12'";
    // Next to a `||`, which binds tighter than `=`, the `SUBSTRING` is not the whole side of the
    // comparison, so no range is built on either side.
    QTest::newRow("prefix inside a tighter operator") << "X || SUBSTRING(ARCHIVE_ID FROM 1 FOR 2) = 'ab'"
                                                      << "X || substr(ARCHIVE_ID, 1, 2) = 'ab'";
    QTest::newRow("prefix before a tighter operator") << "WHERE SUBSTRING(ARCHIVE_ID FROM 1 FOR 2) = 'ab' || 'c'"
                                                      << "WHERE substr(ARCHIVE_ID, 1, 2) = 'ab' || 'c'";
    QTest::newRow("alias and case") << "SELECT MAX(SubString(A.ID FROM 2 FOR 3)) From T"
                                    << "SELECT MAX(substr(A.ID, 2, 3)) From T";
    QTest::newRow("no for") << "SUBSTRING(X FROM 4)" << "substr(X, 4)";
    // The inner call is rewritten as well, and a parenthesised length such as `(1+1)` is carried
    // over as written.
    QTest::newRow("nested") << "SUBSTRING(SUBSTRING(X FROM 2 FOR 5) FROM 1 FOR (1+1))"
                            << "substr(substr(X, 2, 5), 1, (1+1))";
    // `EXTRACT` becomes `strftime` cast to `INTEGER`, so the result still compares with the number
    // 2026.
    QTest::newRow("extract") << "EXTRACT(YEAR FROM LEND_DATE) = 2026"
                             << "CAST(strftime('%Y', LEND_DATE) AS INTEGER) = 2026";
    QTest::newRow("extract month/day") << "extract(month from D) + EXTRACT( DAY FROM D)"
                                       << "CAST(strftime('%m', D) AS INTEGER) + CAST(strftime('%d', D) AS INTEGER)";
    // Text inside quotes, including a doubled quote, is copied unchanged, so functions named
    // inside a literal are left alone.
    QTest::newRow("literal untouched") << "SELECT 'SUBSTRING(X FROM 1 FOR 2)' FROM T WHERE N = 'it''s EXTRACT(YEAR FROM x)'"
                                       << "SELECT 'SUBSTRING(X FROM 1 FOR 2)' FROM T WHERE N = 'it''s EXTRACT(YEAR FROM x)'";
    QTest::newRow("from inside literal argument") << "SUBSTRING('FROM' FROM 1 FOR 2)" << "substr('FROM', 1, 2)";
    // Only whole names are matched; `MYSUBSTRING` merely contains `SUBSTRING` and is not touched.
    QTest::newRow("other names kept") << "SELECT MYSUBSTRING(X) FROM T" << "SELECT MYSUBSTRING(X) FROM T";
}

// The embedded engine's own function names: its dialect whichever engine the suite runs on.
void TestEngine::translate()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(Engine::TranslateSql(sql, Engine::TEdition::Embedded), expected);
}

void TestEngine::translateForServer_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // On the server, `SUBSTRING` and `EXTRACT` stay as they are. The date column is cast to
    // `DATE`, because the stored value is given to `EXTRACT` through a cast.
    QTest::newRow("standard functions stay")
        << "SELECT MAX(SubString(A.ARCHIVE_ID FROM 5 FOR 6)) FROM T A WHERE EXTRACT(YEAR FROM LEND_DATE) = 2026"
        << "SELECT MAX(SubString(A.ARCHIVE_ID FROM 5 FOR 6)) FROM T A WHERE EXTRACT(YEAR FROM CAST(LEND_DATE AS DATE)) = 2026";
    QTest::newRow("prefix test as a range") << "WHERE SUBSTRING(ARCHIVE_TYPE_ID FROM 1 FOR 3) = '001'"
                                            << "WHERE (ARCHIVE_TYPE_ID >= '001' AND ARCHIVE_TYPE_ID < '002')";
    // Ascending keys get `NULLS FIRST` and `DESC` keys get `NULLS LAST`, so NULLs sort as the
    // embedded engine sorts them, where NULL is smallest. This holds for a function call as a key
    // too, and the clause ends before `LIMIT`.
    QTest::newRow("nulls as the embedded engine orders them")
        << "SELECT * FROM T ORDER BY A, B DESC, f(C, D) LIMIT 5"
        << "SELECT * FROM T ORDER BY A NULLS FIRST, B DESC NULLS LAST, f(C, D) NULLS FIRST LIMIT 5";
    // An unnamed sub-select gets a `KX_SUB` alias with a number. `translateForServer` strips the
    // number before comparing.
    QTest::newRow("order inside a sub-select")
        << "SELECT X FROM (SELECT * FROM T ORDER BY A) WHERE X > 1 ORDER BY X DESC"
        << "SELECT X FROM (SELECT * FROM T ORDER BY A NULLS FIRST) AS KX_SUB WHERE X > 1 ORDER BY X DESC NULLS LAST";
    QTest::newRow("named sub-select kept") << "SELECT * FROM (SELECT 1) Q" << "SELECT * FROM (SELECT 1) Q";
    // `DATE_` and `NUMBER_` columns are cast to `VARCHAR` before `LIKE`. Every `LIKE` gains
    // `ESCAPE ''`, so a backslash is an ordinary character. A pattern with letters becomes
    // `ILIKE`, so case is ignored.
    QTest::newRow("like on a date") << "WHERE A.DATE_FIELD1 LIKE '%2024%' AND NUMBER_FIELD2 NOT LIKE '1%' AND NOTE LIKE 'x'"
                                    << "WHERE CAST(A.DATE_FIELD1 AS VARCHAR) LIKE '%2024%' ESCAPE '' AND CAST(NUMBER_FIELD2 AS "
                                       "VARCHAR) NOT LIKE '1%' ESCAPE '' AND NOTE ILIKE 'x' ESCAPE ''";
    // A `LIKE` that already has its own `ESCAPE` is left as it is; the lowercase `like` keeps its
    // spelling as `Ilike`.
    QTest::newRow("like with its own escape") << "WHERE NOTE LIKE '!%%' ESCAPE '!' OR NOTE like 'a''\\'"
                                              << "WHERE NOTE LIKE '!%%' ESCAPE '!' OR NOTE Ilike 'a''\\' ESCAPE ''";
    // A pattern with no ASCII letters stays `LIKE`. A bound parameter cannot be inspected, so `:P`
    // gets `ILIKE`.
    QTest::newRow("like without letters") << "WHERE NOTE LIKE '%合同%' OR NOTE NOT LIKE :P"
                                          << "WHERE NOTE LIKE '%合同%' ESCAPE '' OR NOTE NOT ILIKE :P";
    QTest::newRow("literals untouched") << "SELECT 'ORDER BY X', 'Y LIKE' FROM T" << "SELECT 'ORDER BY X', 'Y LIKE' FROM T";
}

// The server's dialect; running it again on its own result changes nothing (the lists translate
// the statements they build from translated text).
void TestEngine::translateForServer()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QString translated = Engine::TranslateSql(sql, Engine::TEdition::Server);
    // The sub-select numbers differ from one call to the next, so they are removed before both
    // comparisons.
    static const QRegularExpression numbered("KX_SUB\\d+");
    translated.replace(numbered, "KX_SUB");
    QCOMPARE(translated, expected);
    // Translating a second time must give the same text. That only holds if NULLS, casts, ESCAPE
    // and aliases that were already added are recognised and not added again.
    QString again = Engine::TranslateSql(Engine::TranslateSql(sql, Engine::TEdition::Server), Engine::TEdition::Server);
    again.replace(numbered, "KX_SUB");
    QCOMPARE(again, expected);
}

void TestEngine::prefixRanges_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("range");
    // U+10FFFF is the highest code point, so no character can follow it. It is stored as a
    // surrogate pair in `QString`.
    const QString top = QString::fromUcs4(U"\U0010FFFF");
    QTest::newRow("digits") << "009" << "(C >= '009' AND C < '00:')";
    // The quote in the prefix is doubled in the lower bound. The top bound raises the quote (0x27)
    // to '(' (0x28), which needs no quoting.
    QTest::newRow("quote") << "a'" << "(C >= 'a''' AND C < 'a(')";
    QTest::newRow("chinese") << "档案" << "(C >= '档案' AND C < '档桉')";
    // Raising U+D7FF skips the surrogate block and lands on U+E000, because a lone surrogate is
    // not a character.
    QTest::newRow("before surrogates") << QString(QChar(0xD7FF))
                                       << "(C >= '" + QString(QChar(0xD7FF)) + "' AND C < '" + QString(QChar(0xE000)) + "')";
    // When the last character is U+10FFFF, it is dropped and the one before it is raised, so 'a'
    // followed by U+10FFFF gives the bound 'b'.
    QTest::newRow("last character at the top") << "a" + top << "(C >= 'a" + top + "' AND C < 'b')";
    // With nothing above the prefix, and likewise for an empty prefix, there is no top bound and
    // only `>=` remains.
    QTest::newRow("nothing above") << top << "(C >= '" + top + "')";
    QTest::newRow("empty") << "" << "(C >= '')";
}

// The range selects exactly the texts that start with the prefix.
void TestEngine::prefixRanges()
{
    QFETCH(QString, prefix);
    QFETCH(QString, range);
    QCOMPARE(Engine::PrefixRange("C", prefix), range);
    TestEnv env;
    QSqlQuery q(Engine::Database());
    // A text column as the program's tables have them on each engine: compared byte by byte.
    QVERIFY(q.exec(TestEnv::OnServer() ? "CREATE TABLE P (C TEXT COLLATE \"C\")" : "CREATE TABLE P (C TEXT)"));
    const QString top = QString::fromUcs4(U"\U0010FFFF");
    // The texts include values just inside and just outside each range. Examples are '0099'
    // against '00:' for '009', 'a(' for "a'", and '档桉' for '档案'. The list also has U+E000 and
    // strings that start with U+10FFFF.
    const QStringList texts{"", "0", "00", "009", "0099", "00:", "01", "a", "a'", "a'b", "a(", "档", "档案", "档案室",
                            "档桉", QString(QChar(0xD7FF)) + "x", QString(QChar(0xE000)), "a" + top, "b", top + "z"};
    QVERIFY(q.prepare("INSERT INTO P VALUES (?)"));
    for (const QString &t : texts) {
        q.addBindValue(t);
        QVERIFY(q.exec());
    }
    QVERIFY(q.exec("SELECT C FROM P WHERE " + range + " ORDER BY C"));
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    QStringList expected;
    for (const QString &t : texts) {
        if (t.startsWith(prefix))
            expected << t;
    }
    // `QString` compares UTF-16 code units, which would put U+10FFFF (a surrogate pair) before
    // U+E000. Sorting by UTF-8 bytes gives code-point order, the same order the byte-wise column
    // gives for `ORDER BY C`.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    QCOMPARE(found, expected);
}

void TestEngine::translatedSqlRuns()
{
    TestEnv env;
    QSqlQuery q(Engine::Database());
    // The one-argument `TranslateSql` is run for whichever engine the suite is on. Characters 4 to
    // 6 of '001002003' are '002'.
    QVERIFY(q.exec(Engine::TranslateSql(
        "SELECT SUBSTRING('001002003' FROM 4 FOR 3), EXTRACT(YEAR FROM '2026-12-12'), EXTRACT(DAY FROM '2026-12-05')")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("002"));
    QCOMPARE(q.value(1).toInt(), 2026);
    QCOMPARE(q.value(2).toInt(), 5);
}

void TestEngine::quoting()
{
    QCOMPARE(Engine::QuotedStr("abc"), QString("'abc'"));
    // Each single quote inside the value is doubled, and the whole value is wrapped in one pair of
    // quotes.
    QCOMPARE(Engine::QuotedStr("' OR '1'='1"), QString("''' OR ''1''=''1'"));
    TestEnv env;
    QSqlQuery q(Engine::Database());
    QVERIFY(q.exec("SELECT " + Engine::QuotedStr("x' OR '1'='1")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("x' OR '1'='1"));
}

void TestEngine::hostileValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << "x' OR '1'='1";
    QTest::newRow("statement after") << "x'); DELETE FROM SYS_USER_TABLE; --";
    // These rows hold backslashes, `E''` strings and `$$` quoting, which some engines read as
    // string syntax. `QuotedStr` must keep them as plain characters there too.
    QTest::newRow("backslash before quote") << "x\\'; DELETE FROM SYS_USER_TABLE; --";
    QTest::newRow("backslash at the end") << "x\\";
    QTest::newRow("escape string syntax") << "E'\\x27 OR 1=1";
    QTest::newRow("dollar quotes") << "$$; DELETE FROM SYS_USER_TABLE; $$";
    QTest::newRow("comment") << "x /* y */ -- z";
    QTest::newRow("semicolons and percent") << ";;%_%";
    QTest::newRow("double quote") << "\"SYS_USER_TABLE\"";
    QTest::newRow("Chinese and quote") << "档案'名称";
}

// A typed value goes into statements only through QuotedStr: on every engine it comes back as
// typed, as one value, and changes no statement (the table holds the one row written).
void TestEngine::hostileValues()
{
    QFETCH(QString, value);
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_USER_TABLE(USE_ID, USE_NAME, NOTE) VALUES('U1', 'n', "
                                       + Engine::QuotedStr(value) + ")"));
    QSqlQuery q(Engine::Database());
    QVERIFY(q.exec("SELECT NOTE FROM SYS_USER_TABLE WHERE NOTE = " + Engine::QuotedStr(value)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), value);
    QVERIFY(!q.next());
    // A count of one shows that no part of the value ran as a statement of its own, such as the
    // `DELETE`.
    QVERIFY(q.exec("SELECT COUNT(*) FROM SYS_USER_TABLE") && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // Surrounding the value with `%` must still find its own row, even when it holds `%`, `_` or a
    // backslash. That row only matches if the backslash is not read as an escape.
    QVERIFY(q.exec(Engine::TranslateSql("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE NOTE LIKE "
                                        + Engine::QuotedStr(u'%' + value + u'%')))
            && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestEngine::likeAsEmbedded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("other case") << "Report ABC" << "%abc%" << true;
    QTest::newRow("backslash") << "C:\\docs\\a" << "%\\docs\\%" << true;
    // A backslash does not escape, so `\%` is a literal backslash followed by a wildcard, and
    // 'a%b' does not match.
    QTest::newRow("backslash is no escape") << "a%b" << "a\\%b" << false;
    // Only ASCII letters ignore case, so 'Ä' does not match 'ä'.
    QTest::newRow("only ASCII folds") << "Ä" << "ä" << false;
    QTest::newRow("Chinese") << "档案室" << "%案%" << true;
    QTest::newRow("Chinese, letter in the other case") << "档案A室" << "%案a%" << true;
    QTest::newRow("no letters, backslash") << "档\\案" << "%\\案" << true;
    QTest::newRow("underscore") << "a1b" << "a_b" << true;
}

// Typed 相似 text finds the same rows on every engine: the embedded engine's LIKE is the rule.
void TestEngine::likeAsEmbedded()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_USER_TABLE(USE_ID, USE_NAME, NOTE) VALUES('U1', 'n', "
                                       + Engine::QuotedStr(text) + ")"));
    // `GetSQLNumber` returns a double, so the expected count is 1.0 or 0.0.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_USER_TABLE WHERE NOTE LIKE " + Engine::QuotedStr(pattern)),
             matches ? 1.0 : 0.0);
}

void TestEngine::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::newRow("iso") << "2026-12-01" << "'2026-12-01'";
    // Accepted dates come back as one quoted ISO literal, with month and day padded to two digits
    // and slashes or a compact form normalised.
    QTest::newRow("short parts") << "2026-2-3" << "'2026-02-03'";
    QTest::newRow("slashes") << "2026/02/03" << "'2026-02-03'";
    QTest::newRow("compact") << "20260203" << "'2026-02-03'";
    // A date that does not exist, or text that does not parse as a whole, gives the bare `NULL`
    // and never a quoted string.
    QTest::newRow("impossible day") << "2026-02-30" << "NULL";
    QTest::newRow("text") << "abc" << "NULL";
    QTest::newRow("injection") << "2026-01-01' OR '1'='1" << "NULL";
}

void TestEngine::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(Engine::SqlDate(text), literal);
}

void TestEngine::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("plain") << " -12.5 " << true;
    // A number may have spaces around it, a sign, thousands separators and an exponent. Text after
    // the digits, infinity, NaN and values beyond the double range (1e400) are refused.
    QTest::newRow("thousands") << "1,234.50" << true;
    QTest::newRow("exponent") << "1e5" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("text") << "12abc" << false;
    QTest::newRow("infinity") << "inf" << false;
    QTest::newRow("not a number") << "nan" << false;
    QTest::newRow("too large") << "1e400" << false;
    QTest::newRow("injection") << "1 OR 1=1" << false;
}

void TestEngine::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(Engine::IsNumber(text), number);
}

void TestEngine::tablesVerifyPack()
{
    TestEnv env;
    const QStringList tables = Engine::ListTables();
    QVERIFY(tables.contains("KX_ARCHIVE_MASTER_TABLE"));
    QVERIFY(tables.contains("SYS_USER_TABLE"));
    // The exclusive lock can be taken and released on every engine before the embedded-only part.
    QVERIFY(Engine::BeginExclusive());
    QVERIFY(Engine::Commit());
    EMBEDDED_ONLY("the integrity check and pack of the database file; the server's come with its maintenance");
    QString report;
    // A verify that passes leaves the report empty.
    QVERIFY(Engine::Verify(&report));
    QVERIFY(report.isEmpty());
    QVERIFY(Engine::Pack());
    // After a pack, the exclusive lock can be taken again.
    QVERIFY(Engine::BeginExclusive());
    QVERIFY(Engine::Commit());
}

namespace {
qint64 FreePages()
{
    QSqlQuery q(Engine::Database());
    return q.exec("PRAGMA freelist_count") && q.next() ? q.value(0).toLongLong() : -1;
}
} // namespace

void TestEngine::packOnlyWithFreePages()
{
    EMBEDDED_ONLY("the free pages of the database file; the server has no such file");
    TestEnv env;
    const QString file = Engine::DatabaseFile(DataPath);
    QVERIFY(Engine::Pack());
    // Packing leaves no free pages, so the file read next is the packed state.
    QCOMPARE(FreePages(), 0);
    // Nothing to give back: the file stays as it is (a pack rewrites it, and its header counts the change).
    const QByteArray packed = ReadTestFile(file);
    QVERIFY(Engine::Pack());
    QCOMPARE(ReadTestFile(file), packed);
    // Deleted rows leave free pages, which the pack gives back.
    QSqlQuery q(Engine::Database());
    QVERIFY(q.exec("CREATE TABLE T_PACK(X)"));
    // A 400000-byte blob fills many pages. Deleting it leaves them on the free list.
    QVERIFY(q.exec("INSERT INTO T_PACK(X) VALUES(zeroblob(400000))"));
    QVERIFY(q.exec("DELETE FROM T_PACK"));
    QVERIFY(FreePages() > 0);
    const qint64 before = QFileInfo(file).size();
    QVERIFY(Engine::Pack());
    QCOMPARE(FreePages(), 0);
    QVERIFY(QFileInfo(file).size() < before);
}

namespace {
int Users()
{
    QSqlQuery q(Engine::Database());
    q.exec("SELECT COUNT(*) FROM SYS_USER_TABLE");
    // -1 means the count query returned no row.
    return q.next() ? q.value(0).toInt() : -1;
}
bool AddUser(const QString &id)
{
    QSqlQuery q(Engine::Database());
    // The id is pasted straight into the statement, so callers pass only short digit strings.
    return q.exec("INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME) VALUES('" + id + "','n" + id + "')");
}
} // namespace

void TestEngine::frozenDatabaseHoldsOneMoment()
{
    EMBEDDED_ONLY("the database file held and read as it lies");
    TestEnv env;
    QVERIFY(AddUser("1"));
    const int users = Users();
    const QString file = Engine::DatabaseFile(DataPath);
    QByteArray held;
    {
        Engine::TFrozenDatabase frozen(file);
        QVERIFY(frozen.Freeze());
        // Verification is started while the file is held. `Verified()` is checked only after the
        // whole file has been read.
        frozen.StartVerify();
        // While the file is held, a writer on another connection cannot change it.
        QVERIFY(Engine::OpenConnection("writer", file));
        {
            QSqlQuery writer(QSqlDatabase::database("writer"));
            // A zero busy timeout makes the blocked insert fail at once instead of waiting for the
            // hold to end.
            QVERIFY(writer.exec("PRAGMA busy_timeout = 0"));
            QVERIFY(!writer.exec("INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME) VALUES('2','n2')"));
        }
        // The writer query has left its scope first, because Qt warns when a connection is removed
        // while a query still uses it.
        QSqlDatabase::removeDatabase("writer");
        held = frozen.readAll();
        // The bytes read must be the file's whole size as the frozen view reports it.
        QCOMPARE(held.size(), frozen.size());
        QVERIFY(frozen.Verified());
    }
    // Let go, the file is what was read, and writing goes on.
    QCOMPARE(ReadTestFile(file), held);
    QVERIFY(AddUser("2"));
    QCOMPARE(Users(), users + 1);
}

void TestEngine::nestedTransactions()
{
    TestEnv env;
    {
        // An active outer guard holds user 1. The inner guards below nest inside it.
        Engine::TTransaction outer;
        QVERIFY(outer.active());
        QVERIFY(AddUser("1"));
        {
            // A failing inner part undoes only itself.
            Engine::TTransaction inner;
            QVERIFY(inner.active());
            QVERIFY(AddUser("2"));
        }
        // Only user 1 remains, because the inner guard that did not commit undid user 2 when it
        // went out of scope.
        QCOMPARE(Users(), 1);
        {
            Engine::TTransaction inner;
            QVERIFY(AddUser("3"));
            QVERIFY(inner.commit());
        }
        // Committing an inner guard leaves the outer transaction open.
        QVERIFY(Engine::InTransaction());
        QVERIFY(outer.commit());
    }
    QVERIFY(!Engine::InTransaction());
    // The users are 1 and 3.
    QCOMPARE(Users(), 2);
    {
        // The outer owner decides: a committed inner part goes when the outer one rolls back.
        Engine::TTransaction outer;
        // Both guards are created in one scope and destroyed in reverse order. The inner commit is
        // made, then the outer guard, never committed, rolls back user 4.
        Engine::TTransaction inner;
        QVERIFY(AddUser("4"));
        QVERIFY(inner.commit());
    }
    QCOMPARE(Users(), 2);
    // Inside the maintenance lock a guard is a part of it.
    QVERIFY(Engine::BeginExclusive());
    {
        Engine::TTransaction part;
        QVERIFY(part.active());
        QVERIFY(AddUser("5"));
        // This commit only closes the part. The transaction stays open until `Engine::Commit()`.
        QVERIFY(part.commit());
    }
    QVERIFY(Engine::InTransaction());
    QVERIFY(Engine::Commit());
    // User 5 is added, so the users are 1, 3 and 5.
    QCOMPARE(Users(), 3);
}

void TestEngine::transactionRefusedWhileLocked()
{
    EMBEDDED_ONLY("the engine's one write lock on the file; the server lets writers of other rows go on");
    TestEnv env;
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
    other.setDatabaseName(Engine::Database().databaseName());
    // A zero busy timeout makes this connection's lock attempts fail at once instead of waiting.
    other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
    QVERIFY(other.open());
    {
        QSqlQuery lock(other);
        // The other connection holds the exclusive lock, so the guard cannot begin. Its commit
        // then fails and no transaction is recorded.
        QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
        Engine::TTransaction transaction;
        QVERIFY(!transaction.active());
        QVERIFY(!transaction.commit());
        QVERIFY(!Engine::InTransaction());
        QVERIFY(lock.exec("ROLLBACK"));
    }
    other.close();
    // The `other` handle is reset before `removeDatabase`, so no copy of the connection is still
    // in use when it is removed.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
    // Once the lock is released, a new guard begins and commits as normal.
    Engine::TTransaction transaction;
    QVERIFY(transaction.active());
    QVERIFY(AddUser("1"));
    QVERIFY(transaction.commit());
    QCOMPARE(Users(), 1);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
