/*
 * Checks how archive, detail and lending numbers are proposed, generated again and checked for
 * repeats, using TKXQuery objects set up with the same insert, stamp and check rules the register
 * uses. ArchiveQuery builds and opens the archive query and applies the numbering scope for a
 * category; Propose appends a record and reads the number the insert rules filled in. Each test
 * seeds rows directly with SQL, saves through the query and then reads the stored rows and the
 * messages that env.ui recorded. The data rows label the int scopes 0 to 3 as all archives, first
 * level, category and unchecked.
 */
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/QuerySetupUnit.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "fields/NumberingLogic.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// Takes the first four characters of WorkDate; for "2024-05-17" it gives "2024", and YearMonth
// below gives "202405".
QString Year() { return WorkDate.left(4); }

// Writes straight to the table, past every insert and check rule, so the rows stand for archives
// already stored. Values are quoted through Engine::QuotedStr.
void AddArchive(const QString &key, const QString &typeId, const QString &number, const QString &text3 = {})
{
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,"
                                   "ARCHIVE_NAME,TEXT_FIELD3) VALUES("
                                       + Engine::QuotedStr(key) + "," + Engine::QuotedStr(typeId) + ","
                                       + Engine::QuotedStr(number) + ",'名'," + Engine::QuotedStr(text3) + ")"));
}

// The register's archive query as the register and editor set it up.
std::unique_ptr<TKXQuery> ArchiveQuery(TNumberScope scope, bool autoNumber, const QString &typeCode)
{
    auto q = std::make_unique<TKXQuery>();
    q->SetDatabaseName(kDatabaseName);
    q->SetTableName("KX_ARCHIVE_MASTER_TABLE", false);
    q->SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE");
    q->SetUpdateSql("update KX_ARCHIVE_MASTER_TABLE set ARCHIVE_ID = :ARCHIVE_ID, ARCHIVE_NAME = :ARCHIVE_NAME, "
                    "ARCHIVE_TYPE_ID = :ARCHIVE_TYPE_ID, TEXT_FIELD3 = :TEXT_FIELD3 "
                    "where ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID",
                    {}, "delete from KX_ARCHIVE_MASTER_TABLE where ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID");
    q->YearMonth = WorkDate.left(7).remove('-');
    // Field definitions are loaded for the first three characters of the type code, so "001005"
    // uses those of "001".
    const TFieldDefinitions defs = LoadFieldDefinitions(typeCode.left(3), false);
    q->SetInsertData(Numbering::ArchiveInsertRules(autoNumber, "档案编号"));
    q->SetEditData(QuerySetup::EditStamps());
    q->SetCheckData(Numbering::ArchiveCheckRules(defs, scope, autoNumber));
    // Returns null when the query cannot open; each caller checks this with QVERIFY before using
    // it.
    if (!q->OpenQuery())
        return nullptr;
    // The range is applied to the query after it has been opened.
    Numbering::SetArchiveRange(*q, scope, typeCode);
    return q;
}

// Starts a new archive of the category and returns its proposed number.
QString Propose(TKXQuery &q, const QString &typeCode)
{
    // The "<refused>" marker can never equal an expected number, so a refused append fails the
    // comparison visibly. The type is set before the number is read, because the expected number
    // depends on the category.
    if (!q.AppendRecord())
        return "<refused>";
    q.SetFieldText("ARCHIVE_TYPE_ID", typeCode);
    q.SetFieldText("ARCHIVE_NAME", "名称");
    return q.FieldText("ARCHIVE_ID");
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    void schemeSettings();
    void archiveSerialPerScope_data();
    void archiveSerialPerScope();
    void typedNumbersAndRepeats_data();
    void typedNumbersAndRepeats();
    void takenProposalIsGeneratedAgain();
    void sameSecondKeysStayUnique();
    void manualNumberingLeavesNumberEmpty();
    void repeatedTextIsAsked();
    void detailNumbersRunPerArchive();
    void lendingNumberRule();
};

// Without stored settings every automatic option is off except backups, and the scope is All.
// Saving Category writes "2" to the category setting and sets TypeDigits to 2. A stored "7" is out
// of range and loads as All.
void TestNumbering::schemeSettings()
{
    TestEnv env;
    TNumberingScheme s = TNumberingScheme::Load();
    QVERIFY(!s.AutoArchiveId && !s.AutoDetailId && !s.AutoLendId && !s.RemindOverdue);
    QVERIFY(s.AutoBackup); // no "不自动数据备份" row: backups are offered
    QCOMPARE(s.Scope, TNumberScope::All);

    s.AutoArchiveId = true;
    s.AutoLendId = true;
    s.AutoBackup = false;
    s.Scope = TNumberScope::Category;
    s.Save();
    QCOMPARE(TypeDigits, 2);
    QCOMPARE(ReadIdSetting("档案编号"), QString("是"));
    QCOMPARE(ReadIdSetting("档案明细编号"), QString("否"));
    QCOMPARE(ReadIdSetting("不自动数据备份"), QString("是"));
    QCOMPARE(ReadIdSetting("分类编号"), QString("2"));
    const TNumberingScheme back = TNumberingScheme::Load();
    QVERIFY(back.AutoArchiveId && back.AutoLendId && !back.AutoDetailId && !back.AutoBackup);
    QCOMPARE(back.Scope, TNumberScope::Category);

    SaveSetting("分类编号", "7");
    QCOMPARE(TNumberingScheme::Load().Scope, TNumberScope::All);
}

// Expected serials, traced: all archives and unchecked continue after the largest this year, 7,
// giving 8. First level 001 holds 5 and 7, giving 8; 002 holds 3, giving 4; 003 holds nothing,
// giving 1. Category 001 counts only its own 5, giving 6, and 001002 gives 8. The row from 2001
// never counts because its year prefix differs.
void TestNumbering::archiveSerialPerScope_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QString>("serial");
    // Stored: 001 has serials 5 (in 001) and 7 (in 001002); 002 has 3; 2001's 99 is another year.
    QTest::newRow("all archives") << 0 << "002" << "000008";
    QTest::newRow("first-level 001") << 1 << "001005" << "000008";
    QTest::newRow("first-level 002") << 1 << "002" << "000004";
    QTest::newRow("first-level 003 starts") << 1 << "003" << "000001";
    QTest::newRow("category 001") << 2 << "001" << "000006";
    QTest::newRow("category 001002") << 2 << "001002" << "000008";
    QTest::newRow("unchecked runs over all") << 3 << "003" << "000008";
}

void TestNumbering::archiveSerialPerScope()
{
    QFETCH(int, scope);
    QFETCH(QString, typeCode);
    QFETCH(QString, serial);
    TestEnv env;
    AddArchive("A1", "001", Year() + "000005");
    AddArchive("A2", "001002", Year() + "000007");
    AddArchive("A3", "002", Year() + "000003");
    AddArchive("A4", "003", "2001000099");
    auto q = ArchiveQuery(TNumberScope(scope), true, typeCode);
    QVERIFY(q);
    QCOMPARE(Propose(*q, typeCode), Year() + serial);
    // After saving, exactly one stored row carries the proposed number, and no message was shown.
    QVERIFY(q->SaveRecord());
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = '" + Year()
                                             + serial + "'"),
             1.0);
    QVERIFY(env.ui.messages.isEmpty());
}

// With "X-1" stored under 001001, a repeat is refused only when the new category falls in the same
// scope: any category under All, 001009 under first level 001, and exactly 001001 under Category.
// Unchecked saves even in the same category, and a quote inside the number must not break the
// check.
void TestNumbering::typedNumbersAndRepeats_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    // Stored: "X-1" in 001001.
    QTest::newRow("repeat in all") << 0 << "002" << "X-1" << false;
    QTest::newRow("repeat in first level") << 1 << "001009" << "X-1" << false;
    QTest::newRow("other first level") << 1 << "002" << "X-1" << true;
    QTest::newRow("repeat in category") << 2 << "001001" << "X-1" << false;
    QTest::newRow("other category") << 2 << "001002" << "X-1" << true;
    QTest::newRow("unchecked") << 3 << "001001" << "X-1" << true;
    QTest::newRow("new number") << 0 << "001001" << "X-2" << true;
    QTest::newRow("quote in number") << 0 << "001001" << "X'1" << true;
}

void TestNumbering::typedNumbersAndRepeats()
{
    QFETCH(int, scope);
    QFETCH(QString, typeCode);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    TestEnv env;
    AddArchive("A1", "001001", "X-1");
    // Only All and unchecked give an empty range condition, since neither narrows the archives by
    // category.
    QCOMPARE(Numbering::CheckRange(TNumberScope(scope), typeCode).isEmpty(), scope == 0 || scope == 3);
    auto q = ArchiveQuery(TNumberScope(scope), false, typeCode);
    QVERIFY(q);
    Propose(*q, typeCode);
    q->SetFieldText("ARCHIVE_ID", typed);
    QCOMPARE(q->SaveRecord(), saved);
    if (!saved)
        QCOMPARE(env.ui.last(), QString("档案编号重复"));
    else
        QVERIFY(env.ui.messages.isEmpty());
}

void TestNumbering::takenProposalIsGeneratedAgain()
{
    TestEnv env;
    auto q = ArchiveQuery(TNumberScope::All, true, "001");
    QVERIFY(q);
    // On an empty archive the first proposal is serial 000001. When another record takes it before
    // saving, the save generates 000002 instead of refusing.
    const QString first = Propose(*q, "001");
    QCOMPARE(first, Year() + "000001");
    // Another record took the proposal before this one was saved.
    AddArchive("Aother", "001", first);
    QVERIFY(q->SaveRecord());
    QCOMPARE(q->FieldText("ARCHIVE_ID"), Year() + "000002");

    // Editing never renumbers: a changed number that is taken is refused.
    TCheckDataArray checks = q->CheckData();
    // With NoRegenerate set on the first check rule, a taken number cannot be replaced, so the
    // edit back to the first number is refused.
    checks[0].NoRegenerate = true;
    q->SetCheckData(checks);
    QVERIFY(q->EditRecord());
    q->SetFieldText("ARCHIVE_ID", first);
    QVERIFY(!q->SaveRecord());
    QCOMPARE(env.ui.last(), QString("档案编号重复"));
}

void TestNumbering::sameSecondKeysStayUnique()
{
    TestEnv env;
    // Unchecked scope with manual numbers lets all three records keep the same typed number. The
    // keys come from the insert rules, and the pattern accepts a three-digit sequence when records
    // are saved within one second.
    auto q = ArchiveQuery(TNumberScope::NoCheck, false, "001");
    QVERIFY(q);
    QStringList keys;
    for (int i = 0; i < 3; ++i) {
        Propose(*q, "001");
        q->SetFieldText("ARCHIVE_ID", "同号");
        keys << q->FieldText("ARCHIVE_RECORD_ID");
        QVERIFY(q->SaveRecord());
    }
    // Unchecked numbers may repeat; record keys never do.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = '同号'"), 3.0);
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(DISTINCT ARCHIVE_RECORD_ID) FROM KX_ARCHIVE_MASTER_TABLE"), 3.0);
    static const QRegularExpression form("^A\\d{12}(\\d{3})?$"); // a second taken gets a sequence
    for (const QString &key : keys)
        QVERIFY2(form.match(key).hasMatch(), qPrintable(key));
    // A key that is already stored is refused when it cannot be generated again.
    Propose(*q, "001");
    // Giving the first insert rule Kind "A" and an already stored key means the key is not
    // generated again, so the repeat must be refused with the record number message.
    TInsertDataArray rules = q->InsertData();
    rules[0].Kind = "A";
    rules[0].Value = keys.first();
    q->SetInsertData(rules);
    q->SetFieldText("ARCHIVE_RECORD_ID", keys.first());
    QVERIFY(!q->SaveRecord());
    QCOMPARE(env.ui.last(), QString("纪录编号重复"));
}

void TestNumbering::manualNumberingLeavesNumberEmpty()
{
    TestEnv env;
    auto q = ArchiveQuery(TNumberScope::All, false, "001");
    QVERIFY(q);
    // Without automatic numbering the number stays empty, while the edit stamps still fill the
    // creator and date and a record key is still generated.
    QCOMPARE(Propose(*q, "001"), QString());
    QCOMPARE(q->FieldText("CREATE_NAME"), UserName);
    QCOMPARE(q->FieldText("CREATE_DATE"), WorkDate);
    QVERIFY(QRegularExpression("^A\\d{12}(\\d{3})?$").match(q->FieldText("ARCHIVE_RECORD_ID")).hasMatch());
}

void TestNumbering::repeatedTextIsAsked()
{
    TestEnv env;
    TSlotChoice c;
    c.Title = "文号";
    c.PoolIndex = FieldDefinitions::PoolIndex("TEXT_FIELD3");
    c.InputKind = 0;
    c.Iteration = true;
    // Marks TEXT_FIELD3 of category 001 as checked for repeats. ArchiveQuery loads these
    // definitions, so its check rules include the field.
    QCOMPARE(TFieldSlotEditor("001", false).Apply(3, "", c).outcome, TSlotResult::Saved);
    AddArchive("A1", "001", "N1", "发文1号");
    AddArchive("A2", "002", "N2", "发文2号");
    auto q = ArchiveQuery(TNumberScope::FirstLevel, false, "001");
    QVERIFY(q);

    // Only within the scope; No keeps the record open, Yes saves.
    Propose(*q, "001");
    q->SetFieldText("ARCHIVE_ID", "N3");
    q->SetFieldText("TEXT_FIELD3", "发文2号");
    // The same text stored under 002 lies outside first level 001, so nothing is asked.
    QVERIFY(q->SaveRecord());
    QVERIFY(env.ui.messages.isEmpty());

    Propose(*q, "001");
    q->SetFieldText("ARCHIVE_ID", "N4");
    q->SetFieldText("TEXT_FIELD3", "发文1号");
    // Each queued answer replies to one question: false keeps the record unsaved, and the next
    // save, answered true, stores it.
    env.ui.answers.enqueue(false);
    QVERIFY(!q->SaveRecord());
    QCOMPARE(env.ui.last(), QString("文号重复,是否保存 ?"));
    env.ui.answers.enqueue(true);
    QVERIFY(q->SaveRecord());

    // An empty field is not a repeat.
    env.ui.clear();
    Propose(*q, "001");
    q->SetFieldText("ARCHIVE_ID", "N5");
    QVERIFY(q->SaveRecord());
    Propose(*q, "001");
    q->SetFieldText("ARCHIVE_ID", "N6");
    QVERIFY(q->SaveRecord());
    QVERIFY(env.ui.messages.isEmpty());
}

// Detail numbers continue per archive. SetDetailArchive switches the archive before each append,
// so A1, A1, A2, A1 get 0001, 0002, 0001 and 0003.
void TestNumbering::detailNumbersRunPerArchive()
{
    TestEnv env;
    TKXQuery q;
    q.SetDatabaseName(kDatabaseName);
    q.SetTableName("KX_ARCHIVE_DETAIL_TABLE", false);
    q.SetSql("SELECT * FROM KX_ARCHIVE_DETAIL_TABLE");
    q.SetUpdateSql("update KX_ARCHIVE_DETAIL_TABLE set DETAIL_ARCHIVE_ID = :DETAIL_ARCHIVE_ID "
                   "where DETAIL_RECORD_ID = :OLD_DETAIL_RECORD_ID",
                   {}, {});
    q.SetInsertData(Numbering::DetailInsertRules(true, "资料编号", "A1"));
    q.SetCheckData(Numbering::DetailCheckRules("资料编号", "A1", true));
    QVERIFY(q.OpenQuery());
    QStringList numbers;
    for (const QString &archive : QStringList{"A1", "A1", "A2", "A1"}) {
        Numbering::SetDetailArchive(q, archive);
        QVERIFY(q.AppendRecord());
        q.SetFieldText("ARCHIVE_RECORD_ID", archive);
        numbers << q.FieldText("DETAIL_ARCHIVE_ID");
        QVERIFY(q.FieldText("DETAIL_RECORD_ID").startsWith('C'));
        QVERIFY(q.SaveRecord());
    }
    QCOMPARE(numbers, (QStringList{"0001", "0002", "0001", "0003"}));

    // A typed item number repeats only within its archive.
    Numbering::SetDetailArchive(q, "A2");
    QVERIFY(q.AppendRecord());
    q.SetFieldText("ARCHIVE_RECORD_ID", "A2");
    TCheckDataArray checks = q.CheckData();
    checks[0].NoRegenerate = true;
    q.SetCheckData(checks);
    q.SetFieldText("DETAIL_ARCHIVE_ID", "0003");
    QVERIFY(q.SaveRecord());
    QVERIFY(q.AppendRecord());
    q.SetFieldText("ARCHIVE_RECORD_ID", "A2");
    q.SetFieldText("DETAIL_ARCHIVE_ID", "0001");
    QVERIFY(!q.SaveRecord());
    QCOMPARE(env.ui.last(), QString("资料编号重复"));
}

void TestNumbering::lendingNumberRule()
{
    TestEnv env;
    // With the stored lending number ending in serial 41 for this year, the next proposal is
    // serial 42. The eight-digit serial follows the four-digit year and takes nothing from
    // YearMonth.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID) VALUES('"
                                       + Year() + "00000041','A1')"));
    TKXQuery q;
    q.SetDatabaseName(kDatabaseName);
    q.SetTableName("KX_ARCHIVE_LEND_TABLE", false);
    q.SetSql("SELECT * FROM KX_ARCHIVE_LEND_TABLE");
    q.YearMonth = WorkDate.left(7).remove('-');
    q.SetInsertData({Numbering::LendNumberRule()});
    QVERIFY(q.OpenQuery());
    QVERIFY(q.AppendRecord());
    QCOMPARE(q.FieldText("LEND_ID"), Year() + "00000042");
}

QTEST_MAIN(TestNumbering)
#include "tst_numbering.moc"
