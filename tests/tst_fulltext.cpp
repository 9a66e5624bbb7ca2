// Full-text search: what the tokenizer finds (Chinese words of one, two and four characters,
// mixed Chinese, Latin and digits, full-width letters, case), the index following inserts,
// edits, deletes, moves, attachments and lendings in the transaction of the write (and nothing
// of a rolled-back one), the categories a user may see, phrases and several words, ranking and
// pages, the marked snippet, and a database from before the index brought up to date.
#include "data/EngineUnit.h"
#include "data/FullTextIndexUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "maintenance/RepairLogic.h"
#include "records/FullTextHitUnit.h"
#include "records/SelectArchivesDetailFormUnit.h"
#include "records/ShowArchivesFormUnit.h"
#include "search/FullTextFormUnit.h"
#include "search/FullTextSearchLogic.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

using namespace FullTextSearch;

namespace {

// Runs one statement on the engine's database. Any failure aborts the whole run with qFatal, so a
// setup error cannot show up as a wrong hit list.
void Exec(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Adds one category under the parent code prior, always with ORDER_ID 1.
void AddCategory(const QString &code, const QString &prior, const QString &name)
{
    Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES("
         + Engine::QuotedStr(code) + "," + Engine::QuotedStr(prior) + "," + Engine::QuotedStr(name) + ",1)");
}

// An empty note is stored as NULL, not as an empty string.
void AddArchive(const QString &key, const QString &type, const QString &number, const QString &name,
                const QString &note = {})
{
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,TEXT_NOTE) "
         "VALUES(" + Engine::QuotedStr(key) + "," + Engine::QuotedStr(type) + "," + Engine::QuotedStr(number) + ","
         + Engine::QuotedStr(name) + "," + (note.isEmpty() ? QString("NULL") : Engine::QuotedStr(note)) + ")");
}

void AddItem(const QString &archive, const QString &key, const QString &number, const QString &name)
{
    Exec("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID,DETAIL_ARCHIVE_NAME) "
         "VALUES(" + Engine::QuotedStr(archive) + "," + Engine::QuotedStr(key) + "," + Engine::QuotedStr(number) + ","
         + Engine::QuotedStr(name) + ")");
}

// The record keys of every hit of text, best first ("A:" archives, "D:" items).
QStringList Hits(const QString &text, const TScope &scope = {})
{
    // Reads page 0 with up to 100 hits per page.
    TPage page;
    QString error;
    if (!Search(ParseQuery(text), scope, 0, 100, &page, &error))
        qFatal("search: %s", qPrintable(error));
    QStringList keys;
    for (const THit &hit : page.hits)
        keys << (hit.item ? "D:" : "A:") + hit.recordId;
    // A query with more than 100 hits, or a total that disagrees with the hits returned, aborts
    // the run.
    if (keys.size() != page.total)
        qFatal("total %d for %lld hits", page.total, qint64(keys.size()));
    return keys;
}

// The record keys of the hits of text read one page of one hit at a time.
QStringList PageByPage(const QString &text)
{
    QStringList keys;
    // Pages of one hit are read until Search fails or a page comes back empty. The keys have no
    // "A:"/"D:" prefix.
    for (int page = 0;; ++page) {
        TPage p;
        if (!Search(ParseQuery(text), {}, page, 1, &p) || p.hits.isEmpty())
            return keys;
        keys << p.hits.first().recordId;
    }
}

// The marked parts of text for query.
QStringList MarkedParts(const QString &query, const QString &text)
{
    QStringList parts;
    // Marks gives (start, end) offsets into text, so the length of each part is end minus start.
    for (const auto &m : Marks(ParseQuery(query).phrases, text))
        parts << text.mid(m.first, m.second - m.first);
    return parts;
}

} // namespace

class TestFullText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tokenizer_data();
    void tokenizer();
    void emptyQueries();
    void indexFollowsWrites();
    void rolledBackWritesLeaveTheIndex();
    void attachmentsAndLendings();
    void scopeOfAUser();
    void phrasesAndSeveralWords();
    void charactersTheEngineCannotHold_data();
    void charactersTheEngineCannotHold();
    void rankingAndPages();
    void marks_data();
    void marks();
    void snippetAroundTheFirstMark();
    void upgradeBuildsTheIndex();
    void rebuildVerifyAndPack();
    void repairMakesTheIndexAnew_data();
    void repairMakesTheIndexAnew();
    void window();
    void hitOpensTheArchiveOrItsItems();
    void windowOfAUserWithCategories();
};

void TestFullText::initTestCase()
{
    // Every test here is skipped unless the embedded engine runs.
    EMBEDDED_ONLY("the full-text index lives in the embedded engine; the server edition's full-text window "
                  "says it is not there yet (tst_mainwindow)");
}

void TestFullText::tokenizer_data()
{
    // Each row indexes text as an archive name and tells whether query must find it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    const QString words = "档案管理";
    QTest::newRow("one character, first") << words << "档" << true;
    QTest::newRow("one character, inside") << words << "案" << true;
    QTest::newRow("one character, last") << words << "理" << true;
    QTest::newRow("one character, absent") << words << "通" << false;
    // Two characters match only when they stand together and in that order.
    QTest::newRow("two characters") << words << "案管" << true;
    QTest::newRow("two characters, last pair") << words << "管理" << true;
    QTest::newRow("two characters, not together") << words << "档管" << false;
    QTest::newRow("two characters, reversed") << words << "案档" << false;
    QTest::newRow("four characters") << words << "档案管理" << true;
    QTest::newRow("three of a longer word") << "中华人民共和国" << "人民共" << true;
    QTest::newRow("four of a longer word") << "中华人民共和国" << "人民共和" << true;
    // Four characters match only as a run that appears in the text.
    QTest::newRow("four, one character off") << "中华人民共和国" << "人民和国" << false;
    // The pair 纪要关于 is split by the blank in the text, so no pair spans it.
    QTest::newRow("pairs across a blank") << "会议纪要 关于基建" << "纪要关于" << false;

    const QString mixed = "2024年度GB/T 9704标准";
    QTest::newRow("mixed: year and Chinese") << mixed << "2024年度" << true;
    QTest::newRow("mixed: Chinese and letters") << mixed << "年度GB" << true;
    QTest::newRow("mixed: as written") << mixed << "2024年度GB/T" << true;
    QTest::newRow("mixed: one character before letters") << mixed << "度GB" << true;
    QTest::newRow("mixed: letters with slash") << mixed << "gb/t" << true;
    QTest::newRow("mixed: digits and Chinese") << mixed << "9704标准" << true;
    // Digits match from the start of a number: 97 begins 9704, while 704 lies inside it and is not
    // found.
    QTest::newRow("mixed: number prefix") << mixed << "97" << true;
    QTest::newRow("mixed: inside a number") << mixed << "704" << false;
    // Letters followed by digits form one word, so GB5 is a prefix of GB50016.
    QTest::newRow("mixed: letters then digits") << "GB50016规范" << "GB5" << true;
    QTest::newRow("mixed: a year that is not there") << mixed << "2023年度" << false;

    // Full-width and half-width letters and digits are treated as the same characters, and case is
    // ignored in both the text and the query.
    QTest::newRow("full-width letters found by half-width") << "ＡＢＣ公司章程" << "abc公司" << true;
    QTest::newRow("half-width letters found by full-width") << "ABC公司章程" << "ＡＢＣ" << true;
    QTest::newRow("full-width digits") << "第１２号通知" << "12号" << true;
    QTest::newRow("case of the text") << "ISO9001认证" << "iso" << true;
    QTest::newRow("case of the query") << "iso9001认证" << "ISO9001认证" << true;
}

void TestFullText::tokenizer()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, found);
    TestEnv env;
    AddArchive("K1", "001", "1", text);
    // A second, unrelated archive makes the exact list check show that only K1 is ever returned.
    AddArchive("K2", "001", "2", "无关的记录");
    QCOMPARE(Hits(query), found ? QStringList{"A:K1"} : QStringList{});
}

void TestFullText::emptyQueries()
{
    TestEnv env;
    AddArchive("K1", "001", "1", "档案");
    // A null string, blanks, an ideographic space, punctuation alone and an empty pair of quotes
    // all parse to an empty query with no hits.
    for (const QString &text : {QString(), QString("   "), QString("\u3000"), QString("/ - ·"), QString("\"\"")}) {
        const TQuery query = ParseQuery(text);
        QVERIFY2(query.isEmpty(), qPrintable(text));
        QCOMPARE(Hits(text), QStringList{});
    }
    // Quotes in the text never end the index's own phrase early.
    QCOMPARE(Hits("档\"案"), QStringList{"A:K1"});
    // OR is an ordinary word here, and every word must match; 1 is not in the record, so nothing
    // is found.
    QCOMPARE(Hits("档\"\"案 OR 1"), QStringList{});
    // A NUL pasted into the edit, inside a phrase or between words, separates as a blank does.
    QCOMPARE(Hits(QString("\"档") + QChar(0) + "案\""), Hits("\"档 案\""));
    QCOMPARE(Hits(QString("档") + QChar(0) + "案"), QStringList{"A:K1"});
}

void TestFullText::indexFollowsWrites()
{
    TestEnv env;
    AddArchive("K1", "001", "WS-1", "基建工程通知");
    AddItem("K1", "D1", "0001", "施工图纸");
    // Words of an archive give "A:" hits and words of an item give "D:" hits.
    QCOMPARE(Hits("通知"), QStringList{"A:K1"});
    QCOMPARE(Hits("图纸"), QStringList{"D:D1"});

    Exec("UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '财务审计报告' WHERE ARCHIVE_RECORD_ID = 'K1'");
    QCOMPARE(Hits("通知"), QStringList{});
    QCOMPARE(Hits("审计"), QStringList{"A:K1"});
    // A further item column is indexed too, and the words already indexed stay findable.
    Exec("UPDATE KX_ARCHIVE_DETAIL_TABLE SET DETAIL_TEXT_FIELD3 = '张三' WHERE DETAIL_RECORD_ID = 'D1'");
    QCOMPARE(Hits("张三"), QStringList{"D:D1"});
    QCOMPARE(Hits("图纸"), QStringList{"D:D1"});

    // A move changes the category, not the words.
    Exec("UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_TYPE_ID = '002' WHERE ARCHIVE_RECORD_ID = 'K1'");
    QCOMPARE(Hits("审计"), QStringList{"A:K1"});

    Exec("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'D1'");
    QCOMPARE(Hits("图纸"), QStringList{});
    Exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'");
    QCOMPARE(Hits("审计"), QStringList{});
    // A new row may take the rowid of a deleted one; it brings only its own words.
    AddArchive("K2", "001", "WS-2", "会议纪要");
    QCOMPARE(Hits("审计"), QStringList{});
    QCOMPARE(Hits("纪要"), QStringList{"A:K2"});

    // An archive deleted before its items takes them out of the index; they go later unseen.
    AddItem("K2", "D2", "0001", "签到表");
    Exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K2'");
    QCOMPARE(Hits("签到"), QStringList{});
    // Editing an orphan item still adds nothing to the index.
    Exec("UPDATE KX_ARCHIVE_DETAIL_TABLE SET DETAIL_ARCHIVE_NAME = '签到名单' WHERE DETAIL_RECORD_ID = 'D2'");
    QCOMPARE(Hits("签到"), QStringList{});
    // Its archive back (as a rebuild copies tables in any order): found again.
    AddArchive("K2", "001", "WS-2", "会议纪要");
    QCOMPARE(Hits("签到"), QStringList{"D:D2"});
    Exec("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'D2'");
    QCOMPARE(Hits("签到"), QStringList{});
    // A row replaced whole leaves no trace of the old one.
    Exec("INSERT OR REPLACE INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) "
         "VALUES('K2','001','WS-2','人事任免')");
    QCOMPARE(Hits("纪要"), QStringList{});
    QCOMPARE(Hits("任免"), QStringList{"A:K2"});
    QString report;
    // Verify checks the database, index included, after all these writes.
    QVERIFY2(Engine::Verify(&report), qPrintable(report));
}

void TestFullText::rolledBackWritesLeaveTheIndex()
{
    TestEnv env;
    AddArchive("K1", "001", "WS-1", "基建工程通知");
    {
        // The transaction is rolled back when it leaves scope without commit().
        Engine::TTransaction transaction;
        AddArchive("K2", "001", "WS-2", "基建预算");
        Exec("UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '人事任免' WHERE ARCHIVE_RECORD_ID = 'K1'");
        Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME) VALUES('L1','K1','李四')");
        // Within the transaction the index already follows.
        QCOMPARE(Hits("基建"), QStringList{"A:K2"});
        QCOMPARE(Hits("李四"), QStringList{"A:K1"});
    } // not committed
    // After the rollback the index again holds K1's first name and nothing of K2 or the lending.
    QCOMPARE(Hits("基建"), QStringList{"A:K1"});
    QCOMPARE(Hits("任免"), QStringList{});
    QCOMPARE(Hits("李四"), QStringList{});
    QCOMPARE(Hits("工程通知"), QStringList{"A:K1"});

    // A part given up inside a kept transaction (a savepoint) leaves only the part that was kept.
    {
        Engine::TTransaction outer;
        AddArchive("K3", "001", "WS-3", "设备采购合同");
        {
            // A transaction opened inside another is active and acts as a savepoint; leaving its
            // scope without commit undoes only its own part.
            Engine::TTransaction inner;
            QVERIFY(inner.active());
            Exec("UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '车辆维修' WHERE ARCHIVE_RECORD_ID = 'K3'");
            Exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'");
            QCOMPARE(Hits("维修"), QStringList{"A:K3"});
        }
        QVERIFY(outer.commit());
    }
    // The inner rename and the inner delete of K1 are undone, while the outer insert of K3 is
    // kept.
    QCOMPARE(Hits("维修"), QStringList{});
    QCOMPARE(Hits("采购"), QStringList{"A:K3"});
    QCOMPARE(Hits("基建"), QStringList{"A:K1"});
    QString report;
    QVERIFY2(Engine::Verify(&report), qPrintable(report));
}

void TestFullText::attachmentsAndLendings()
{
    TestEnv env;
    AddArchive("K1", "001", "WS-1", "基建工程");
    AddItem("K1", "D1", "0001", "施工图纸");
    Exec("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME) "
         "VALUES('F1','K1','验收报告.pdf')");
    Exec("INSERT INTO KX_MARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID,ARCHIVE_RECORD_ID,PICTURE_TITLE_NAME) "
         "VALUES('P1','K1','现场照片')");
    Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME) VALUES('L1','K1','王五')");
    Exec("INSERT INTO KX_DARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,DETAIL_RECORD_ID,FILE_TITLE_NAME) "
         "VALUES('F2','D1','总平面图.dwg')");
    Exec("INSERT INTO KX_DARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID,DETAIL_RECORD_ID,PICTURE_TITLE_NAME) "
         "VALUES('P2','D1','立面效果')");
    // Titles of archive files and pictures and the borrower's name give archive hits; titles of
    // item files and pictures give item hits.
    QCOMPARE(Hits("验收"), QStringList{"A:K1"});
    QCOMPARE(Hits("照片"), QStringList{"A:K1"});
    QCOMPARE(Hits("王五"), QStringList{"A:K1"});
    QCOMPARE(Hits("平面图"), QStringList{"D:D1"});
    QCOMPARE(Hits("效果"), QStringList{"D:D1"});
    // Words of the archive and of what hangs on it are found together.
    QCOMPARE(Hits("王五 基建"), QStringList{"A:K1"});

    // Changing the borrower replaces the old name in the index.
    Exec("UPDATE KX_ARCHIVE_LEND_TABLE SET LEND_NAME = '赵六' WHERE LEND_ID = 'L1'");
    QCOMPARE(Hits("王五"), QStringList{});
    QCOMPARE(Hits("赵六"), QStringList{"A:K1"});
    // A return stamps the date; the names stay found.
    Exec("UPDATE KX_ARCHIVE_LEND_TABLE SET RETURN_DATE = '2024-06-01' WHERE LEND_ID = 'L1'");
    QCOMPARE(Hits("赵六"), QStringList{"A:K1"});

    // The register's delete cascade, step by step.
    Exec("DELETE FROM KX_MARCHIVE_MASTER_FILE_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'");
    QCOMPARE(Hits("验收"), QStringList{});
    QCOMPARE(Hits("照片"), QStringList{"A:K1"});
    // Deleting the items takes their own words out of the index.
    Exec("DELETE FROM KX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'");
    QCOMPARE(Hits("施工"), QStringList{});
    // Titles of items deleted before are orphans: nothing of theirs is found.
    QCOMPARE(Hits("平面图"), QStringList{});
    // Clears the item file rows whose items are gone.
    Exec("DELETE FROM KX_DARCHIVE_MASTER_FILE_TABLE WHERE NOT(DETAIL_RECORD_ID IN (SELECT DETAIL_RECORD_ID FROM "
         "KX_ARCHIVE_DETAIL_TABLE))");
    Exec("DELETE FROM KX_MARCHIVE_MASTER_PICTURE_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'");
    Exec("DELETE FROM KX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'");
    Exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'");
    for (const char *word : {"基建", "照片", "赵六"})
        QCOMPARE(Hits(word), QStringList{});

    // Attachments copied in before their owner (as a rebuild may do) are found with it.
    Exec("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME) "
         "VALUES('F3','K3','移交清单')");
    // A file whose archive does not exist yet is not found.
    QCOMPARE(Hits("移交"), QStringList{});
    AddArchive("K3", "001", "WS-3", "档案移交");
    // Once the archive arrives, the earlier file's title is found as that archive's hit.
    QCOMPARE(Hits("清单"), QStringList{"A:K3"});
    QString report;
    QVERIFY2(Engine::Verify(&report), qPrintable(report));
}

void TestFullText::scopeOfAUser()
{
    TestEnv env;
    AddCategory("001", "G001", "文书档案");
    // 001001 is a subcategory of 001.
    AddCategory("001001", "001", "合同");
    AddCategory("002", "G001", "人事档案");
    AddArchive("K1", "001001", "WS-1", "采购合同通知");
    AddItem("K1", "D1", "0001", "合同通知附件");
    AddArchive("K2", "002", "RS-1", "人事任免通知");
    AddItem("K2", "D2", "0001", "任免通知名单");

    const QStringList all{"A:K1", "A:K2", "D:D1", "D:D2"};
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    // The second argument true gives the T01 scope every category.
    QCOMPARE(sorted(Hits("通知", BrowseScope("T01", true))), all);
    env.addUser("U1", "王五", "secret", false);
    // A user with no categories listed sees what the register shows him: everything.
    QCOMPARE(sorted(Hits("通知", BrowseScope("U1", false))), all);
    // Listing 001 also covers its subcategory 001001, so K1 and its item stay in scope while K2
    // does not.
    Exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE(USE_ID,ARCHIVE_TYPE_ID) VALUES('U1','001')");
    const TScope scope = BrowseScope("U1", false);
    QVERIFY(!scope.all);
    QCOMPARE(sorted(Hits("通知", scope)), (QStringList{"A:K1", "D:D1"}));
    QCOMPARE(Hits("任免", scope), QStringList{});
    // The administrator is never narrowed.
    Exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE(USE_ID,ARCHIVE_TYPE_ID) VALUES('T01','001')");
    QVERIFY(BrowseScope("T01", true).all);
    // An archive moved out of the user's categories takes its items with it.
    Exec("UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_TYPE_ID = '002' WHERE ARCHIVE_RECORD_ID = 'K1'");
    QCOMPARE(Hits("通知", scope), QStringList{});
    // A listed code is data: it never changes the statement.
    TScope odd;
    odd.all = false;
    odd.roots = {"0') OR (1=1"};
    QCOMPARE(Hits("通知", odd), QStringList{});

    TPage page;
    // Each hit carries the category path, number and name; an item hit also carries its archive's
    // key and category.
    QVERIFY(Search(ParseQuery("任免"), BrowseScope("T01", true), 0, 10, &page));
    QCOMPARE(page.hits.first().typePath, QString("人事档案"));
    QCOMPARE(page.hits.first().number, QString("RS-1"));
    QCOMPARE(page.hits.first().name, QString("人事任免通知"));
    // Archives sort before items, so the item hit is last.
    QCOMPARE(page.hits.last().item, true);
    QCOMPARE(page.hits.last().archiveId, QString("K2"));
    QCOMPARE(page.hits.last().typeId, QString("002"));
}

void TestFullText::phrasesAndSeveralWords()
{
    TestEnv env;
    AddArchive("K1", "001", "1", "关于基建工程的通知");
    AddArchive("K2", "001", "2", "工程 通知 汇编");
    AddArchive("K3", "001", "3", "基建预算");
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    // Every unquoted word must appear, in any place: K1 and K2 hold both words, while K3 lacks 通知.
    QCOMPARE(sorted(Hits("工程 通知")), (QStringList{"A:K1", "A:K2"}));
    // An ideographic space separates words like a blank.
    QCOMPARE(sorted(Hits("基建　通知")), QStringList{"A:K1"}); // ideographic space
    // No archive holds all three: K1 lacks 汇编 and K2 lacks 基建.
    QCOMPARE(Hits("基建 通知 汇编"), QStringList{});
    // A quoted phrase matches as written, blanks included.
    QCOMPARE(Hits("\"工程 通知\""), QStringList{"A:K2"});
    // Chinese curly quotes and full-width quotes also mark a phrase.
    QCOMPARE(Hits("“基建工程”"), QStringList{"A:K1"});
    QCOMPARE(Hits("＂工程的通知＂"), QStringList{"A:K1"});
    // Quoted letters match whole words, unquoted ones begin words.
    AddArchive("K4", "001", "GB50016", "建筑设计防火规范");
    QCOMPARE(Hits("GB5"), QStringList{"A:K4"});
    QCOMPARE(Hits("\"GB5\""), QStringList{});
    QCOMPARE(Hits("\"GB50016\""), QStringList{"A:K4"});
}

void TestFullText::charactersTheEngineCannotHold_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("hits");
    // Typed or pasted into the search box: they separate words like a blank.
    QTest::newRow("NUL") << QString("工程") + QChar(0) + "通知" << QStringList{"A:K1"};
    QTest::newRow("U+FFFF") << QString("工程") + QChar(0xFFFF) + "通知" << QStringList{"A:K1"};
    // Dropping the U+FFFE leaves just 工程, which K1 holds.
    QTest::newRow("U+FFFE") << QString("工程") + QChar(0xFFFE) << QStringList{"A:K1"};
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "通知" << QStringList{"A:K1"};
    // A query of only NUL is empty and finds nothing.
    QTest::newRow("only NUL") << QString(QChar(0)) << QStringList{};
    QTest::newRow("NUL in a phrase") << QString("\"工程") + QChar(0) + "\"" << QStringList{"A:K1"};
}

void TestFullText::charactersTheEngineCannotHold()
{
    QFETCH(QString, query);
    QFETCH(QStringList, hits);
    TestEnv env;
    // A name stored with such characters (as an older import could store them).
    QSqlQuery q(Engine::Database());
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) "
              "VALUES('K1','001','1',?)");
    // Bound as a value, so the characters reach the column as they are.
    q.addBindValue(QString("关于工程") + QChar(0) + "的通知" + QChar(0xFFFF));
    QVERIFY(q.exec());
    TPage page;
    QString error;
    // The search must succeed, not fail with an error, whatever such characters the stored name
    // holds.
    QVERIFY2(Search(ParseQuery(query), {}, 0, 10, &page, &error), qPrintable(error));
    QStringList keys;
    for (const THit &hit : page.hits)
        keys << "A:" + hit.recordId;
    QCOMPARE(keys, hits);
}

void TestFullText::rankingAndPages()
{
    TestEnv env;
    // The word in the remark only, then in the name.
    AddArchive("K1", "001", "1", "会议纪要", "涉及基建事项");
    AddArchive("K2", "001", "2", "基建工程", QString());
    // A word in the name outranks the same word found only in the remark.
    QCOMPARE(Hits("基建"), (QStringList{"A:K2", "A:K1"}));

    // Every word in the number or name first, then one of two; archives before items; newest first.
    AddArchive("K3", "001", "3", "基建预算");
    AddItem("K1", "D1", "1", "基建预算明细");
    AddArchive("K4", "001", "4", "预算", "基建");
    // K3 and item D1 have both words in their number or name, with the archive first; K4 has only
    // 预算 in its name. K1 and K2 lack 预算 and are left out.
    QCOMPARE(Hits("基建 预算"), (QStringList{"A:K3", "D:D1", "A:K4"}));
    // Three words: more of them in the number or name first, also across pages.
    AddArchive("T1", "001", "11", "会议", "招标文件审计意见");
    AddArchive("T2", "001", "12", "招标", "文件审计意见");
    AddArchive("T3", "001", "13", "审计招标文件", QString());
    AddArchive("T4", "001", "14", "招标文件", "审计");
    // T3 has all three words in its name, T4 two, T2 one and T1 none, since all of T1's are in its
    // remark.
    QCOMPARE(Hits("招标 文件 审计"), (QStringList{"A:T3", "A:T4", "A:T2", "A:T1"}));
    QCOMPARE(PageByPage("招标 文件 审计"), (QStringList{"T3", "T4", "T2", "T1"}));
    QCOMPARE(PageByPage("基建 预算"), (QStringList{"K3", "D1", "K4"}));

    // P00 to P11 have 决算 in the name; P12 to P24 have it only in the remark.
    for (int i = 0; i < 25; ++i)
        AddArchive(QString("P%1").arg(i, 2, 10, QChar('0')), "001", QString::number(100 + i),
                   i < 12 ? QString("年度决算") : QString("会议纪要"), i < 12 ? QString() : QString("决算"));
    // Name hits come first, newest first (P11 down to P00), then remark hits, also newest first
    // (P24 down to P12).
    QStringList expected;
    for (int i = 11; i >= 0; --i)
        expected << QString("P%1").arg(i, 2, 10, QChar('0'));
    for (int i = 24; i >= 12; --i)
        expected << QString("P%1").arg(i, 2, 10, QChar('0'));
    QStringList seen;
    for (int page = 0; page < 3; ++page) {
        TPage p;
        QVERIFY(Search(ParseQuery("决算"), {}, page, 10, &p));
        QCOMPARE(p.total, 25);
        // 25 hits in pages of 10 gives 10, 10 and 5.
        QCOMPARE(p.hits.size(), page < 2 ? 10 : 5);
        for (const THit &hit : p.hits)
            seen << hit.recordId;
    }
    QCOMPARE(seen, expected);
    TPage beyond;
    // A page past the end is empty, but the search still succeeds.
    QVERIFY(Search(ParseQuery("决算"), {}, 3, 10, &beyond));
    QVERIFY(beyond.hits.isEmpty());
}

void TestFullText::marks_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("two characters") << "基建" << "关于基建工程和基建预算" << QStringList{"基建", "基建"};
    QTest::newRow("one character") << "建" << "基建" << QStringList{"建"};
    // Adjacent marks for two words merge into one span.
    QTest::newRow("several words") << "工程 预算" << "工程预算" << QStringList{"工程预算"};
    // Only the word GB is marked, not the "/T" after it.
    QTest::newRow("letters begin a word") << "gb" << "GB/T 标准" << QStringList{"GB"};
    QTest::newRow("full-width") << "abc" << "ＡＢＣ公司" << QStringList{"ＡＢＣ"};
    QTest::newRow("mixed") << "2024年度GB" << "见2024年度GB/T" << QStringList{"2024年度GB"};
    QTest::newRow("pairs stay together") << "纪要关于" << "纪要 关于" << QStringList{};
    QTest::newRow("nothing") << "通知" << "会议纪要" << QStringList{};
}

void TestFullText::marks()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    QCOMPARE(MarkedParts(query, text), marked);
}

// The text is 50 甲, then 基建, then 50 乙: 102 characters.
void TestFullText::snippetAroundTheFirstMark()
{
    const QString text = QString(50, QChar(u'甲')) + "基建" + QString(50, QChar(u'乙'));
    QList<QPair<int, int>> marks = Marks(ParseQuery("基建").phrases, text);
    // A window of 30 characters around the first mark; Snippet rewrites the marks to offsets
    // inside the snippet.
    const QString snippet = Snippet(text, &marks, 30);
    QVERIFY(snippet.startsWith("…"));
    QVERIFY(snippet.endsWith("…"));
    QCOMPARE(marks.size(), 1);
    QCOMPARE(snippet.mid(marks[0].first, marks[0].second - marks[0].first), QString("基建"));
    // 30 characters of text plus an ellipsis on each side make 32.
    QCOMPARE(snippet.size(), 32);

    // The checks above need no database; from here they do.
    TestEnv env;
    // The title is defined for category 001, while the archive below is in 001001, so a
    // subcategory uses its parent's field titles.
    Exec("INSERT INTO SYS_ARCHIVE_FIELD_TABLE(ARCHIVE_TYPE_ID,FIELD_NAME,FIELD_DISPLAY_NAME) "
         "VALUES('001','TEXT_FIELD3','责任者')");
    AddArchive("K1", "001001", "1", "会议纪要");
    Exec("UPDATE KX_ARCHIVE_MASTER_TABLE SET TEXT_FIELD3 = '基建处' WHERE ARCHIVE_RECORD_ID = 'K1'");
    Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME) VALUES('L1','K1','张三')");
    TPage page;
    QVERIFY(Search(ParseQuery("基建"), {}, 0, 10, &page));
    QCOMPARE(page.hits.first().field, QString("责任者"));
    // The snippet is the short field in full, with no ellipsis.
    QCOMPARE(page.hits.first().snippet, QString("基建处"));
    QVERIFY(Search(ParseQuery("张三"), {}, 0, 10, &page));
    // A lending hit reports a fixed field title.
    QCOMPARE(page.hits.first().field, QString("借阅人"));
    // The field holding most of the words gives the snippet.
    Exec("UPDATE KX_ARCHIVE_MASTER_TABLE SET TEXT_NOTE = '基建处会议决定' WHERE ARCHIVE_RECORD_ID = 'K1'");
    QVERIFY(Search(ParseQuery("基建 会议"), {}, 0, 10, &page));
    QCOMPARE(page.hits.first().field, QString("备注"));
    QCOMPARE(page.hits.first().snippet, QString("基建处会议决定"));
    QCOMPARE(page.hits.first().marks.size(), 2);
    // Words found in different fields: each field that holds some, the words marked in each.
    QVERIFY(Search(ParseQuery("纪要 张三"), {}, 0, 10, &page));
    // Field titles are joined with 、 and the fields' texts with ；, and the marks are offsets into
    // that joined text.
    QCOMPARE(page.hits.first().field, QString("名称、借阅人"));
    QCOMPARE(page.hits.first().snippet, QString("会议纪要；张三"));
    QStringList marked;
    for (const auto &m : page.hits.first().marks)
        marked << page.hits.first().snippet.mid(m.first, m.second - m.first);
    QCOMPARE(marked, (QStringList{"纪要", "张三"}));
}

void TestFullText::upgradeBuildsTheIndex()
{
    TestEnv env;
    AddArchive("K1", "001", "WS-1", "基建工程通知");
    AddItem("K1", "D1", "0001", "施工图纸");
    Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME) VALUES('L1','K1','王五')");
    // As a database from before the index looks.
    QSqlDatabase db = Engine::Database();
    QStringList drops;
    {
        QSqlQuery q(db);
        // ORDER BY type DESC puts triggers before tables, so triggers are dropped before the
        // tables they name.
        q.exec("SELECT type, name FROM sqlite_master WHERE (type = 'trigger' OR sql LIKE 'CREATE VIRTUAL%' OR name = "
               "'KX_FULLTEXT_ATTACHED_TABLE') ORDER BY type DESC");
        while (q.next())
            drops << "DROP " + q.value(0).toString() + " " + q.value(1).toString();
    }
    for (const QString &sql : drops)
        Exec(sql);
    // The schema version is set back as well, so Upgrade takes the path of an older database.
    Exec("PRAGMA user_version = 3");
    QVERIFY(!FullTextIndex::Exists(db));

    // Records the last caption, maximum and position that Upgrade reports, and never asks it to
    // stop.
    struct TRecorded : TProgress {
        QString caption;
        qint64 maximum = -1, position = -1;
        void SetCaption(const QString &c) override { caption = c; }
        void SetMaximum(qint64 m) override { maximum = m; }
        void SetPosition(qint64 p) override { position = p; }
        bool StopPressed() override { return false; }
    } progress;
    QString error;
    QVERIFY2(Schema::Upgrade(db, progress, &error), qPrintable(error));
    QCOMPARE(progress.caption, QString("正在建立全文检索索引......"));
    QCOMPARE(progress.maximum, 2);
    // The position reaches the maximum once the build ends.
    QCOMPARE(progress.position, 2);
    QCOMPARE(Hits("通知"), QStringList{"A:K1"});
    QCOMPARE(Hits("王五"), QStringList{"A:K1"});
    QCOMPARE(Hits("图纸"), QStringList{"D:D1"});
    // From then on the triggers keep it.
    AddArchive("K2", "001", "WS-2", "会议通知");
    QCOMPARE(Hits("会议"), QStringList{"A:K2"});

    // Nothing to build the second time: no progress shown.
    TRecorded again;
    QVERIFY(Schema::Upgrade(db, again, &error));
    QVERIFY(again.caption.isEmpty());
}

void TestFullText::rebuildVerifyAndPack()
{
    TestEnv env;
    // Five archives K0 to K4, each with 基建 and its own number.
    for (int i = 0; i < 5; ++i)
        AddArchive("K" + QString::number(i), "001", QString::number(i), "第" + QString::number(i) + "号基建文件");
    // Gaps in the rowids before a pack.
    Exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID IN ('K0','K2')");
    // After a pack the remaining archives are still found by their own words.
    QVERIFY(Engine::Pack());
    QCOMPARE(Hits("3号"), QStringList{"A:K3"});
    QCOMPARE(Hits("基建").size(), 3);

    QString error;
    QVERIFY2(FullTextIndex::Rebuild(Engine::Database(), NoProgress(), &error), qPrintable(error));
    QCOMPARE(Hits("4号"), QStringList{"A:K4"});
    AddArchive("K9", "001", "9", "基建决算");
    QCOMPARE(Hits("决算"), QStringList{"A:K9"});
    QString report;
    QVERIFY2(Engine::Verify(&report), qPrintable(report));
    // IsIndexTable recognises the index's own engine tables by name, and not the data tables.
    QVERIFY(FullTextIndex::IsIndexTable("KX_FULLTEXT_ARCHIVE_INDEX_data"));
    QVERIFY(!FullTextIndex::IsIndexTable("KX_ARCHIVE_MASTER_TABLE"));
}

void TestFullText::repairMakesTheIndexAnew_data()
{
    // The table to damage and the lines the repair must report; {saved} is replaced by the count
    // of rows kept.
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("archive rows lost") << "KX_ARCHIVE_MASTER_TABLE"
                                       << QStringList{"KX_ARCHIVE_MASTER_TABLE 数据文件已修复,但有损坏的数据行不能读出而丢失(保存了{saved}行)",
                                                      "丢失的数据行在修复前的备份里：/备份/修复前", QString(51, '-')};
    // Damage in the index alone is not reported: the index is simply made anew.
    QTest::newRow("index damaged") << "KX_FULLTEXT_ARCHIVE_INDEX_data" << QStringList{};
}

void TestFullText::repairMakesTheIndexAnew()
{
    QFETCH(QString, damaged);
    QFETCH(QStringList, lines);
    TestEnv env;
    env.addArchives(1, 3000);
    // Damages page 1 of the chosen table so that Verify fails before the repair.
    env.damagePage(damaged, 1);
    QVERIFY(!Engine::Verify());

    const RepairLogic::TRepairOutcome outcome = RepairLogic::RepairTables("/备份/修复前", NoProgress());
    QCOMPARE(outcome.error, QString());
    QString report;
    QVERIFY2(Engine::Verify(&report), qPrintable(report));
    // Every hit is a row that was saved, and every saved row is found.
    const qint64 saved = GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE");
    lines.replaceInStrings("{saved}", QString::number(saved));
    QCOMPARE(outcome.lines, lines);
    TPage page;
    // The test relies on every generated archive holding these words, so the total must equal the
    // number of saved rows.
    QVERIFY(Search(ParseQuery("档案名称"), {}, 0, 20, &page));
    QCOMPARE(page.total, int(saved));
    QCOMPARE(Hits("编号2999"), QStringList{"A:A00002999"});
    // The triggers came back with the index.
    AddArchive("K1", "001", "9", "基建决算");
    QCOMPARE(Hits("决算"), QStringList{"A:K1"});
}

void TestFullText::window()
{
    TestEnv env;
    AddCategory("001", "G001", "文书档案");
    AddCategory("001001", "001", "财务");
    // 25 archives plus one item make 26 hits for 决算.
    for (int i = 0; i < 25; ++i)
        AddArchive(QString("P%1").arg(i, 2, 10, QChar('0')), "001001", "CW-" + QString::number(i), "年度决算报告");
    AddItem("P00", "D1", "0001", "决算附表");
    TFullTextForm form;
    form.show();
    QCOMPARE(form.windowTitle(), QString("全文检索窗口"));
    QStringList headers;
    for (int c = 0; c < form.Grid_Hits->columnCount(); ++c)
        headers << form.Grid_Hits->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"档案类别", "类型", "编号", "名称", "字段", "内容"}));

    form.Edit_Words->setText("决算");
    QTest::mouseClick(form.button_find, Qt::LeftButton);
    // With 20 rows per page, 26 hits fill two pages.
    QCOMPARE(form.Label_Count->text(), QString("共找到 26 条，第 1/2 页"));
    QCOMPARE(form.Grid_Hits->rowCount(), 20);
    QStringList first;
    for (int c = 0; c < form.Grid_Hits->columnCount(); ++c)
        first << form.Grid_Hits->item(0, c)->text();
    // The newest archive, CW-24, comes first; the category path joins the parent's name and the
    // category's name with a space.
    QCOMPARE(first, (QStringList{"文书档案 财务", "档案", "CW-24", "年度决算报告", "名称", "年度决算报告"}));
    // Marks are stored in the cell as QPoints: x is the start and y the end.
    const QVariantList marks = form.Grid_Hits->item(0, 5)->data(TFullTextForm::kMarksRole).toList();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(QString("年度决算报告").mid(marks[0].toPoint().x(), marks[0].toPoint().y() - marks[0].toPoint().x()),
             QString("决算"));
    QVERIFY(!form.Button_Prior->isEnabled());
    QVERIFY(form.Button_Next->isEnabled());

    QTest::mouseClick(form.Button_Next, Qt::LeftButton);
    QCOMPARE(form.Label_Count->text(), QString("共找到 26 条，第 2/2 页"));
    QCOMPARE(form.Grid_Hits->rowCount(), 6);
    // The item hit is the last of page 2's six rows.
    QCOMPARE(form.Grid_Hits->item(5, 1)->text(), QString("档案明细资料"));
    QCOMPARE(form.Grid_Hits->item(5, 2)->text(), QString("0001"));
    QVERIFY(form.Button_Prior->isEnabled());
    QVERIFY(!form.Button_Next->isEnabled());
    QTest::mouseClick(form.Button_Prior, Qt::LeftButton);
    // Page() counts from 0.
    QCOMPARE(form.Page(), 0);

    // Double-click opens the hit.
    QList<THit> opened;
    // OpenHit is replaced so the double-click records the hit instead of opening a window.
    form.OpenHit = [&opened](const THit &hit) { opened << hit; };
    QTableWidgetItem *cell = form.Grid_Hits->item(2, 3);
    const QPoint at = form.Grid_Hits->visualItemRect(cell).center();
    QTest::mouseClick(form.Grid_Hits->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form.Grid_Hits->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(opened.size(), 1);
    // Row 2 of page 1 is the third newest archive: P24, P23, then P22.
    QCOMPARE(opened.first().recordId, QString("P22"));

    // F10 searches what was typed; nothing found is said on the window.
    form.Edit_Words->setText("不存在的词语");
    QTest::keyClick(&form, Qt::Key_F10);
    QCOMPARE(form.Label_Count->text(), QString("没有找到符合条件的档案资料"));
    QCOMPARE(form.Grid_Hits->rowCount(), 0);
    QVERIFY(!form.Button_Next->isEnabled());
    // Nothing found is told on the label, with no message box.
    QVERIFY(env.ui.messages.isEmpty());

    // Nothing to look up.
    form.Edit_Words->setText(" / ");
    QTest::mouseClick(form.button_find, Qt::LeftButton);
    // An empty query shows a message box instead of searching.
    QCOMPARE(env.ui.texts(), QStringList{"请输入要检索的文字"});
    QCOMPARE(env.ui.messages.first().caption, QString("提示信息"));

    // Words from elsewhere (the register's box).
    form.SearchFor("CW-3");
    QCOMPARE(form.Label_Count->text(), QString("共找到 1 条，第 1/1 页"));
    QCOMPARE(form.Edit_Words->text(), QString("CW-3"));
    QCOMPARE(form.Grid_Hits->item(0, 4)->text(), QString("编号"));
    // The category's own titles where it defines them.
    Exec("INSERT INTO SYS_ARCHIVE_FIELD_TABLE(ARCHIVE_TYPE_ID,FIELD_NAME,FIELD_DISPLAY_NAME) "
         "VALUES('001','ARCHIVE_ID','案卷号')");
    QTest::keyClick(&form, Qt::Key_F10);
    // Searching again picks up the category's own title for the number field.
    QCOMPARE(form.Grid_Hits->item(0, 4)->text(), QString("案卷号"));
}

void TestFullText::windowOfAUserWithCategories()
{
    TestEnv env;
    AddCategory("001", "G001", "文书档案");
    AddCategory("002", "G001", "人事档案");
    AddArchive("K1", "001", "WS-1", "会议通知");
    AddArchive("K2", "002", "RS-1", "任免通知");
    env.addUser("U1", "王五", "secret", false);
    Exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE(USE_ID,ARCHIVE_TYPE_ID) VALUES('U1','002')");
    // The form takes the user from these globals, so it searches only that user's categories.
    UserID = "U1";
    IsSystemUser = false;
    TFullTextForm form;
    form.show();
    form.SearchFor("通知");
    QCOMPARE(form.Label_Count->text(), QString("共找到 1 条，第 1/1 页"));
    // Only the archive in U1's category 002 is shown.
    QCOMPARE(form.Grid_Hits->item(0, 0)->text(), QString("人事档案"));
}

void TestFullText::hitOpensTheArchiveOrItsItems()
{
    TestEnv env;
    AddCategory("001", "G001", "文书档案");
    AddCategory("001001", "001", "财务");
    AddArchive("P1", "001001", "CW-1", "年度决算报告");
    AddArchive("P2", "001001", "CW-2", "季度报告");
    AddItem("P2", "D1", "0001", "决算附表");
    AddItem("P2", "D2", "0002", "说明");
    TFullTextForm form;
    form.show();
    TPage page;
    QString error;
    QVERIFY(Search(ParseQuery("决算"), {}, 0, 10, &page, &error));
    // One archive hit (P1) and one item hit (D1 of P2).
    QCOMPARE(page.hits.size(), 2);
    for (const THit &hit : page.hits) {
        QString shown;
        int items = -1;
        // Handles the next modal dialog: it reads what the dialog shows, then rejects it so that
        // OpenFullTextHit returns.
        OnNextModal([&](QDialog *dialog) {
            if (auto *archive = qobject_cast<TShowArchivesForm *>(dialog)) {
                shown = archive->Query->FieldText("ARCHIVE_ID");
            } else if (auto *list = qobject_cast<TSelectArchivesDetailForm *>(dialog)) {
                shown = list->Label240->text();
                items = list->Query->RecordCount();
                // The item list opened from a hit cannot add items.
                QVERIFY(!list->button_add->isEnabled());
            }
            dialog->reject();
        });
        OpenFullTextHit(&form, hit);
        if (hit.item) {
            // An item hit opens the item list of its archive P2, which holds both items.
            QCOMPARE(shown, QString("档案编号: CW-2  档案名称: 季度报告"));
            QCOMPARE(items, 2);
        } else {
            QCOMPARE(shown, QString("CW-1"));
        }
    }
}

QTEST_MAIN(TestFullText)
#include "tst_fulltext.moc"
