// The editing protocol of TKXQuery on real tables: generated values, checks, validation,
// write-through save and delete.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

// Reads one value from the test database as text; every expected value compared against it in the
// tests below is built the same way, so a NULL inside a `||` concatenation shows up as a mismatch.
QString Cell(const QString &sql) { return GetSQLString(kDatabaseName, sql); }
// Counts are read as a number and cut to int, so a `COUNT(*)` compares directly with the integer
// literals in the checks.
int Count(const QString &sql) { return int(GetSQLNumber(kDatabaseName, sql)); }

// The user list as the user window sets it up.
std::unique_ptr<TKXQuery> UserQuery()
{
    auto q = std::make_unique<TKXQuery>();
    q->setObjectName("Query");
    // The spacing in this statement matches the form `SetTableName` builds itself (see
    // `upDateTableRewritesStatements`), so both ways of setting up the list read the same.
    q->SetSql("SELECT  *  FROM  SYS_USER_TABLE ORDER BY USE_ID");
    q->SetTableName("SYS_USER_TABLE", false);
    // Update and delete find the row by `:OLD_USE_ID`, the key as it was before editing, so a
    // changed `USE_ID` still reaches the stored row. The insert lists `STOP_RIGHT`, `CREATE_NAME`
    // and `CREATE_DATE`, which come from the insert rules below. The update lists `EDIT_NAME` and
    // `EDIT_DATE`, which come from the edit data.
    q->SetUpdateSql("update SYS_USER_TABLE\nset\n  USE_ID = :USE_ID,\n  USE_NAME = :USE_NAME,\n  NOTE = :NOTE,\n"
                    "  EDIT_NAME = :EDIT_NAME,\n  EDIT_DATE = :EDIT_DATE\nwhere\n  USE_ID = :OLD_USE_ID",
                    "insert into SYS_USER_TABLE\n  (USE_ID, USE_NAME, NOTE, STOP_RIGHT, CREATE_NAME, CREATE_DATE)\n"
                    "values\n  (:USE_ID, :USE_NAME, :NOTE, :STOP_RIGHT, :CREATE_NAME, :CREATE_DATE)",
                    "delete from SYS_USER_TABLE\nwhere\n  USE_ID = :OLD_USE_ID");
    TFieldsData id;
    id.FieldName = "USE_ID";
    id.DisplayLabel = "用户编号";
    // A required field that is left blank is refused on save with "<label>必须有一个值", as the
    // "required" validation row shows.
    id.Required = true;
    TFieldsData name;
    name.FieldName = "USE_NAME";
    name.DisplayLabel = "用户姓名";
    name.Required = true;
    TFieldsData created;
    created.FieldName = "CREATE_DATE";
    created.DisplayLabel = "建档日期";
    created.CheckType = "D";
    q->SetFieldsData({id, name, created});
    // Builds a check that looks the typed value up in the same column of the user table.
    // `FailWhenFound` turns a hit into a refused save with the given message. The trigger field
    // limits when an edit runs the check, as `duplicateCheckRunsOnlyWhenKeyChanges` shows.
    auto duplicate = [](const QString &field, const QString &message) {
        TCheckData c;
        c.Terms = {TCheckTerm{field, field, {}, {}, "C"}};
        c.TriggerField = field;
        c.SqlHead = "SELECT " + field + " FROM SYS_USER_TABLE WHERE ";
        c.Message = message;
        c.FailWhenFound = true;
        return c;
    };
    q->SetCheckData({duplicate("USE_ID", "用户编号重复"), duplicate("USE_NAME", "用户名称重复")});
    // Kind "A" rules put a fixed value into the new row on append.
    // `appendSaveStampsAndEditFindsRowBySnapshot` reads `STOP_RIGHT`, `CREATE_NAME` and
    // `CREATE_DATE` back as 有效, `UserName` and `WorkDate`.
    TInsertData state{"STOP_RIGHT", "用户状态", {}, 0, "有效", nullptr, "A", {}};
    TInsertData by{"CREATE_NAME", "建档人员", {}, 0, UserName, nullptr, "A", {}};
    TInsertData on{"CREATE_DATE", "建档日期", {}, 0, WorkDate, nullptr, "A", {}};
    q->SetInsertData({state, by, on});
    // Filled in when an edit starts: `EditRecord` is followed at once by `EDIT_NAME` equal to
    // `UserName`.
    q->SetEditData({{"EDIT_NAME", UserName}, {"EDIT_DATE", WorkDate}});
    return q;
}

bool AddUser(TKXQuery &q, const QString &id, const QString &name)
{
    // `&&` stops at the first step that fails and returns false, so a refused save leaves the
    // query in Insert with the row still open; later checks rely on that state.
    return q.AppendRecord() && q.SetFieldText("USE_ID", id) && q.SetFieldText("USE_NAME", name) && q.SaveRecord();
}

// A category query whose key gets one generated value.
std::unique_ptr<TKXQuery> TypeQuery(const TInsertData &rule)
{
    // No `SetSql` here; each test opens the category table through its table name alone.
    auto q = std::make_unique<TKXQuery>();
    q->setObjectName("Query");
    q->SetTableName("KX_ARCHIVE_TYPE_TABLE");
    q->SetUpdateSql("update KX_ARCHIVE_TYPE_TABLE set ARCHIVE_TYPE_ID = :ARCHIVE_TYPE_ID, NOTE = :NOTE "
                    "where ARCHIVE_TYPE_ID = :OLD_ARCHIVE_TYPE_ID",
                    "insert into KX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, NOTE) values (:ARCHIVE_TYPE_ID, :NOTE)",
                    "delete from KX_ARCHIVE_TYPE_TABLE where ARCHIVE_TYPE_ID = :OLD_ARCHIVE_TYPE_ID");
    q->SetInsertData({rule});
    // Fixed year-month and day stamps make the Y, M and D counters predictable. For example, kind
    // "M" with prefix A builds on "A202405".
    q->YearMonth = "202405";
    q->DayStamp = "20240512";
    return q;
}

// A failed `QVERIFY` here returns only from this helper. The failure is still recorded, but the
// calling test goes on to its next step. Both values go through `Engine::QuotedStr`, so keys
// holding quotes insert as typed.
void AddType(const QString &id, const QString &note = {})
{
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, NOTE) VALUES ("
                                       + Engine::QuotedStr(id) + "," + Engine::QuotedStr(note) + ")"));
}

} // namespace

// Each slot builds its own `TestEnv`. Row counts such as 0 or 33 assume the tables start empty in
// each slot.
class TestKXQuery : public QObject {
    Q_OBJECT
private slots:
    void counters_data();
    void counters();
    void insertRuleFailures();
    void timeStampKeysAreUnique();
    void appendSaveStampsAndEditFindsRowBySnapshot();
    void quotesInKeysAndValues();
    void saveAfterRowDeletedElsewhere();
    void duplicateCheckRunsOnlyWhenKeyChanges();
    void newRowNeverReplacesStoredRow();
    void saveRefusedWhileDatabaseLocked();
    void regenerationOnDuplicate();
    void askInsteadRemembersConfirmedStatement();
    void assignAndCollectedMessages();
    void validationMessages_data();
    void validationMessages();
    void deleteConfirmation();
    void deleteFailure();
    void deleteOfARowNotFound();
    void rowWithEmptyKeyIsOneRow();
    void masterMustHaveRows();
    void newRowNotFoundAfterSave();
    void statementsWithoutTableName();
    void upDateTableRewritesStatements();
    void engineErrors();
};

// Each row gives the stored keys, the rule kind, prefix, digit count and condition, and the key
// `AppendRecord` must generate.
void TestKXQuery::counters_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");

    // With nothing stored the counter starts at 1, padded to 3 digits after the prefix: "G001".
    QTest::newRow("first") << QStringList{} << "C" << "G" << 3 << "" << "G001";
    // Lowercase "c" gives the same result as "C". The largest stored counter is 7, so the next key
    // is G008, not G003.
    QTest::newRow("after G001 G007") << QStringList{"G001", "G007"} << "c" << "G" << 3 << "" << "G008";
    // Only keys with the rule's prefix count: H999 is passed over, and G002 leads to G003.
    QTest::newRow("other prefixes ignored") << QStringList{"G002", "H999"} << "C" << "G" << 3 << "" << "G003";
    QTest::newRow("no prefix") << QStringList{"005", "012"} << "C" << "" << 3 << "" << "013";
    // With 0 digits there is no padding: 7 becomes "8".
    QTest::newRow("no digits") << QStringList{"7"} << "C" << "" << 0 << "" << "8";
    // `counters` stores G004 with NOTE 'a' and every other key with 'b'. The condition therefore
    // leaves only G004, and the next key is G005, although G009 exists.
    QTest::newRow("condition") << QStringList{"G004", "G009"} << "C" << "G" << 3 << "NOTE = 'a'" << "G005";
    // Kind Y puts the year from `YearMonth` after the prefix. Its 7 digits are 4 for 2024 plus a
    // 3-digit counter. A2023009 belongs to another year and is ignored, so A2024005 leads to
    // A2024006.
    QTest::newRow("year") << QStringList{"A2024001", "A2024005", "A2023009"} << "Y" << "A" << 7 << "" << "A2024006";
    QTest::newRow("year, first") << QStringList{"A2023009"} << "Y" << "A" << 7 << "" << "A2024001";
    // Month keys carry "202405" and then 3 counter digits, 9 digits in all. The April key
    // A202404007 does not count.
    QTest::newRow("month") << QStringList{"A202405003", "A202404007"} << "M" << "A" << 9 << "" << "A202405004";
    // Day keys carry `DayStamp` "20240512" and then 2 counter digits. The 11th's key is ignored:
    // 02 becomes 03.
    QTest::newRow("day") << QStringList{"2024051202", "2024051109"} << "D" << "" << 10 << "" << "2024051203";
    // Typed numbers that are not numbers do not count (as 0 they would stop the counter at 1).
    QTest::newRow("text after the prefix") << QStringList{"G007", "G-A1", "G第1页"} << "C" << "G" << 3 << "" << "G008";
    // Without a prefix, "A-1" and "第1页" are not numbers and are skipped. Only 005 counts, giving
    // 006.
    QTest::newRow("text, no prefix") << QStringList{"005", "A-1", "第1页"} << "C" << "" << 3 << "" << "006";
    // When nothing stored is a number the counter starts over at 001.
    QTest::newRow("text, only text") << QStringList{"A-1"} << "C" << "" << 3 << "" << "001";
    // "A2024B-1" has the year but no number behind it, so only A2024003 counts.
    QTest::newRow("text in the year") << QStringList{"A2024003", "A2024B-1"} << "Y" << "A" << 7 << "" << "A2024004";
}

void TestKXQuery::counters()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, kind);
    QFETCH(QString, prefix);
    QFETCH(int, digits);
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    TestEnv env;
    for (const QString &id : stored)
        AddType(id, id == "G004" ? "a" : "b");
    // The rule's values are given in the order used throughout this file: column, label,
    // condition, digit count, fixed value, a null pointer, kind and prefix.
    auto q = TypeQuery({"ARCHIVE_TYPE_ID", "分类编号", condition, digits, {}, nullptr, kind, prefix});
    QVERIFY(q->OpenQuery());
    QVERIFY(q->AppendRecord());
    QCOMPARE(q->FieldText("ARCHIVE_TYPE_ID"), expected);
    // Saving proves the generated key is written, not just shown. The count then checks that it
    // lands exactly once.
    QVERIFY(q->SaveRecord());
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = " + Engine::QuotedStr(expected)), 1);
    // A generated key must come without any message to the user.
    QVERIFY(env.ui.messages.isEmpty());
}

void TestKXQuery::insertRuleFailures()
{
    TestEnv env;
    struct Case {
        TInsertData rule;
        QString day;
        bool tableName;
        QString message;
    };
    // One rule per case, each with the one message it must produce. An "A" rule with an empty
    // value is refused. A "D" rule is given an empty day. A counter is run without a table name.
    // G99 needs a third digit that the 2-digit rule does not allow. A condition names a column the
    // engine rejects.
    const QList<Case> cases{
        {{"NOTE", "备注", {}, 0, {}, nullptr, "A", {}}, "20240512", true, "备注字段需插入的值是空的"},
        {{"ARCHIVE_TYPE_ID", "分类", {}, 10, {}, nullptr, "D", {}}, "", true, "没有Day值"},
        {{"ARCHIVE_TYPE_ID", "分类", {}, 3, {}, nullptr, "C", "G"}, "20240512", false, "Query必须有一个表名"},
        {{"ARCHIVE_TYPE_ID", "分类", {}, 2, {}, nullptr, "C", "G"}, "20240512", true, "分类的自动编号已超过2位"},
        {{"ARCHIVE_TYPE_ID", "分类", "NO_SUCH_COLUMN = 1", 3, {}, nullptr, "C", "G"}, "20240512", true, "数据插入错误"},
        // Past the largest whole number a counter can hold: refused, never wrapped negative.
        {{"ARCHIVE_TYPE_ID", "分类", "NOTE = 'big'", 0, {}, nullptr, "C", {}}, "20240512", true, "分类的自动编号已超过最大值"},
    };
    // G99 makes the 2-digit counter need 100. The second row holds the largest 64-bit integer, and
    // the 'big' condition picks out only that row.
    AddType("G99");
    AddType("9223372036854775807", "big");
    for (const Case &c : cases) {
        env.ui.clear();
        auto q = TypeQuery(c.rule);
        // Set after `TypeQuery`, so the "D" case really runs with no day.
        q->DayStamp = c.day;
        if (!c.tableName)
            q->SetTableName({}, false);
        QVERIFY(q->OpenQuery());
        // A refused append must leave the query in Browse with exactly the two seeded rows, and
        // must not add an empty row to the model.
        QVERIFY2(!q->AppendRecord(), qPrintable(c.message));
        QCOMPARE(env.ui.texts(), QStringList{c.message});
        QCOMPARE(q->state(), TKXQuery::State::Browse);
        QCOMPARE(q->Model()->rowCount(), 2);
    }
}

void TestKXQuery::timeStampKeysAreUnique()
{
    TestEnv env;
    // Keys of this second and the next two are stored already (a run before a restart, a clock
    // set back): new keys take a sequence behind the second instead of colliding or running ahead.
    const QDateTime start = QDateTime::currentDateTime();
    // Seeds keys for the current second and the two after it, as "K" plus yyMMddhhmmss.
    for (int s = 0; s < 3; ++s)
        AddType("K" + start.addSecs(s).toString("yyMMddhhmmss"));
    // Kind "T" with prefix K: a time-stamp key with no counter digits.
    auto q = TypeQuery({"ARCHIVE_TYPE_ID", "分类", {}, 0, {}, nullptr, "T", "K"});
    QVERIFY(q->OpenQuery());
    QStringList keys;
    for (int i = 0; i < 30; ++i) {
        QVERIFY(q->AppendRecord());
        keys << q->FieldText("ARCHIVE_TYPE_ID");
        QVERIFY2(q->SaveRecord(), qPrintable(env.ui.texts().join('|')));
        // Never ahead of the clock: the key tells when the row was made.
        const QString stamp = QDateTime::currentDateTime().toString("yyMMddhhmmss");
        // The 12 digits after K compare as text. This works because yyMMddhhmmss is fixed-width
        // and runs in time order.
        QVERIFY2(keys.last().mid(1, 12) <= stamp, qPrintable(keys.last() + " > " + stamp));
    }
    // A plain stamp, or a stamp followed by a 3-digit sequence when that second is already taken.
    static const QRegularExpression form("^K\\d{12}(\\d{3})?$");
    for (const QString &key : keys)
        QVERIFY2(form.match(key).hasMatch(), qPrintable(key));
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 30);
    // 3 seeded rows plus the 30 saved here make 33.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_TYPE_TABLE"), 33);
    QVERIFY(env.ui.messages.isEmpty());
}

void TestKXQuery::appendSaveStampsAndEditFindsRowBySnapshot()
{
    TestEnv env;
    auto q = UserQuery();
    // The spy is attached before `OpenQuery`, so the Browse state set by opening is among the five
    // changes counted below.
    QSignalSpy states(q.get(), &TKXQuery::stateChanged);
    QVERIFY(q->OpenQuery());
    QVERIFY(AddUser(*q, "U1", "张三"));
    // If any of the three stamped columns were NULL, the concatenation would be NULL and the
    // comparison would fail.
    QCOMPARE(Cell("SELECT CREATE_NAME || '/' || CREATE_DATE || '/' || STOP_RIGHT FROM SYS_USER_TABLE WHERE USE_ID='U1'"),
             UserName + "/" + WorkDate + "/有效");
    QCOMPARE(q->FieldText("USE_ID"), QString("U1"));
    QCOMPARE(q->state(), TKXQuery::State::Browse);

    // Change the key itself: the old row is found by the snapshot and updated, key included.
    QVERIFY(q->EditRecord());
    QCOMPARE(q->FieldText("EDIT_NAME"), UserName);
    QVERIFY(q->SetFieldText("USE_ID", "U9"));
    QVERIFY(q->SetFieldText("NOTE", "备注"));
    QVERIFY(q->SaveRecord());
    // One row after changing the key shows the save updated the old row instead of inserting a
    // second one.
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 1);
    QCOMPARE(Cell("SELECT NOTE || '/' || EDIT_DATE FROM SYS_USER_TABLE WHERE USE_ID='U9'"), "备注/" + WorkDate);
    QCOMPARE(q->FieldText("USE_ID"), QString("U9"));
    // The model's row 0 shows the saved NOTE, so the list matches the table without reopening.
    QCOMPARE(q->Model()->index(0, q->FieldIndex("NOTE")).data().toString(), QString("备注"));
    QCOMPARE(states.size(), 5); // browse, insert, browse, edit, browse
    QVERIFY(env.ui.messages.isEmpty());
}

void TestKXQuery::quotesInKeysAndValues()
{
    TestEnv env;
    auto q = UserQuery();
    QVERIFY(q->OpenQuery());
    // Quotes in both the key and the name still let the row be found again by the update and the
    // delete below.
    QVERIFY(AddUser(*q, "a'b", "O'Hara"));
    QVERIFY(q->EditRecord());
    // The value must be stored exactly as typed, quotes included. It is read back through a
    // doubled-quote literal.
    QVERIFY(q->SetFieldText("NOTE", "x' OR '1'='1"));
    QVERIFY(q->SaveRecord());
    QCOMPARE(Cell("SELECT NOTE FROM SYS_USER_TABLE WHERE USE_ID = 'a''b'"), QString("x' OR '1'='1"));
    QVERIFY(q->DeleteRecord());
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 0);
}

void TestKXQuery::saveAfterRowDeletedElsewhere()
{
    TestEnv env;
    auto q = UserQuery();
    QVERIFY(q->OpenQuery());
    QVERIFY(AddUser(*q, "U1", "张三"));
    QVERIFY(q->EditRecord());
    QVERIFY(q->SetFieldText("NOTE", "改"));
    // Removes the row behind the query's back, between the edit and the save.
    QVERIFY(ExecSQL(kDatabaseName, "DELETE FROM SYS_USER_TABLE"));
    // The update finds no row. The save fails with the deleted-elsewhere message, and the edit
    // stays open with the typed NOTE kept. The count of 0 shows the row was not inserted again.
    QVERIFY(!q->SaveRecord());
    QCOMPARE(env.ui.last(), QString("该记录已被其它用户删除"));
    QCOMPARE(q->state(), TKXQuery::State::Edit);
    QCOMPARE(q->FieldText("NOTE"), QString("改"));
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 0);
}

void TestKXQuery::duplicateCheckRunsOnlyWhenKeyChanges()
{
    TestEnv env;
    auto q = UserQuery();
    QVERIFY(q->OpenQuery());
    QVERIFY(AddUser(*q, "U1", "张三"));
    QVERIFY(AddUser(*q, "U2", "李四"));
    // Unchanged keys: the checks would find the row itself, so running them would refuse.
    QVERIFY(q->EditRecord());
    QVERIFY(q->SetFieldText("NOTE", "n"));
    QVERIFY(q->SaveRecord());
    QVERIFY(env.ui.messages.isEmpty());
    // A key changed to one in use is refused and the edit stays open.
    QVERIFY(q->EditRecord());
    // U1 belongs to the other row, so changing the key runs the `USE_ID` check, and the check
    // finds U1.
    QVERIFY(q->SetFieldText("USE_ID", "U1"));
    QVERIFY(!q->SaveRecord());
    QCOMPARE(env.ui.texts(), QStringList{"用户编号重复"});
    QCOMPARE(q->state(), TKXQuery::State::Edit);
    // Cancelling puts back the key from before the edit.
    q->CancelRecord();
    QCOMPARE(q->FieldText("USE_ID"), QString("U2"));
    // A new row always runs its checks.
    env.ui.clear();
    // U3 is free, but 李四 already belongs to U2. Only the name check fails, so exactly one message
    // is expected.
    QVERIFY(!AddUser(*q, "U3", "李四"));
    QCOMPARE(env.ui.texts(), QStringList{"用户名称重复"});
    QCOMPARE(q->state(), TKXQuery::State::Insert);
}

void TestKXQuery::newRowNeverReplacesStoredRow()
{
    TestEnv env;
    auto q = UserQuery();
    // With no checks left, only the save itself stands between the new row and the stored one with
    // the same key.
    q->SetCheckData({});
    QVERIFY(q->OpenQuery());
    QVERIFY(AddUser(*q, "U1", "张三"));
    QVERIFY(!AddUser(*q, "U1", "李四"));
    QCOMPARE(env.ui.last(), QString("该记录已经存在，不能作为新记录保存"));
    // The stored name stays 张三: the new row neither replaced nor overwrote it.
    QCOMPARE(Cell("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID='U1'"), QString("张三"));
    QCOMPARE(q->state(), TKXQuery::State::Insert);
}

void TestKXQuery::saveRefusedWhileDatabaseLocked()
{
    EMBEDDED_ONLY("the engine's one write lock on the file: the server lets writers of other rows go on "
                  "(tst_concurrency covers writers of the same rows)");
    TestEnv env;
    auto q = UserQuery();
    QVERIFY(q->OpenQuery());
    // A second connection to the same database file, standing in for another writer.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
    other.setDatabaseName(Engine::Database().databaseName());
    QVERIFY(other.open());
    {
        // Another writer holds the write lock: the checks still read, the write cannot begin.
        QSqlQuery lock(other);
        // `BEGIN IMMEDIATE` takes SQLite's write lock at once and keeps it until the ROLLBACK
        // below.
        QVERIFY(lock.exec("BEGIN IMMEDIATE"));
        QVERIFY(!AddUser(*q, "U1", "张三"));
        QCOMPARE(env.ui.last(), QString("数据保存过程发生错误"));
        QCOMPARE(q->state(), TKXQuery::State::Insert);
        QVERIFY(lock.exec("ROLLBACK"));
    }
    // The handle is closed and dropped before `removeDatabase`. `QSqlDatabase` expects no object
    // to still refer to a connection when it is removed.
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 0);
    // Once the lock is gone the same row saves.
    QVERIFY(q->SaveRecord());
    QCOMPARE(Cell("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID='U1'"), QString("张三"));
}

void TestKXQuery::regenerationOnDuplicate()
{
    for (const bool noRegenerate : {false, true}) {
        TestEnv env;
        auto q = TypeQuery({"ARCHIVE_TYPE_ID", "分类", {}, 3, {}, nullptr, "C", "G"});
        TCheckData c;
        c.Terms = {TCheckTerm{"ARCHIVE_TYPE_ID", "ARCHIVE_TYPE_ID", {}, {}, "C"}};
        c.TriggerField = "ARCHIVE_TYPE_ID";
        c.SqlHead = "SELECT ARCHIVE_TYPE_ID FROM KX_ARCHIVE_TYPE_TABLE WHERE ";
        c.Message = "分类编号重复";
        c.FailWhenFound = true;
        c.NoRegenerate = noRegenerate;
        q->SetCheckData({c});
        QVERIFY(q->OpenQuery());
        QVERIFY(q->AppendRecord());
        QCOMPARE(q->FieldText("ARCHIVE_TYPE_ID"), QString("G001"));
        // Another writer takes G001 between generating the key and saving it.
        AddType("G001"); // taken meanwhile
        if (noRegenerate) {
            // With `NoRegenerate` the duplicate check refuses the save with its message.
            QVERIFY(!q->SaveRecord());
            QCOMPARE(env.ui.texts(), QStringList{"分类编号重复"});
        } else {
            // Without it, the key is generated again as G002 and saved. The 2 rows are G001 and
            // G002, and no message is shown.
            QVERIFY(q->SaveRecord());
            QCOMPARE(q->FieldText("ARCHIVE_TYPE_ID"), QString("G002"));
            QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_TYPE_TABLE"), 2);
            QVERIFY(env.ui.messages.isEmpty());
        }
    }
}

void TestKXQuery::askInsteadRemembersConfirmedStatement()
{
    TestEnv env;
    auto q = UserQuery();
    TCheckData c;
    c.Terms = {TCheckTerm{"NOTE", "NOTE", {}, {}, "C"}};
    c.TriggerField = "NOTE";
    c.SqlHead = "SELECT NOTE FROM SYS_USER_TABLE WHERE ";
    c.Message = "备注已用过,是否继续";
    c.FailWhenFound = true;
    c.AskInstead = true;
    // `SkipWhenEmpty` means rows with no NOTE never run this check.
    c.SkipWhenEmpty = true;
    q->SetCheckData({c});
    QVERIFY(q->OpenQuery());
    // No other row has NOTE 同 yet, so the check finds nothing and nothing is asked.
    QVERIFY(q->AppendRecord() && q->SetFieldText("USE_ID", "U1") && q->SetFieldText("USE_NAME", "a")
            && q->SetFieldText("NOTE", "同") && q->SaveRecord());
    QVERIFY(env.ui.messages.isEmpty()); // nothing found, nothing asked

    QVERIFY(q->AppendRecord() && q->SetFieldText("USE_ID", "U2") && q->SetFieldText("USE_NAME", "b")
            && q->SetFieldText("NOTE", "同"));
    // Answers are queued before the save that asks. With `AskInstead`, the check's hit becomes a
    // question ending in " ?", and "no" refuses the save.
    env.ui.answers << false;
    QVERIFY(!q->SaveRecord());
    QCOMPARE(env.ui.messages.size(), 1);
    QCOMPARE(env.ui.messages.last().kind, TUiSeam::Kind::Question);
    QCOMPARE(env.ui.last(), QString("备注已用过,是否继续 ?"));
    // The same save asked again and answered yes goes through, making two questions in all.
    env.ui.answers << true;
    QVERIFY(q->SaveRecord());
    QCOMPARE(env.ui.messages.size(), 2);

    // The same statement confirmed last time is not asked again.
    QVERIFY(q->AppendRecord() && q->SetFieldText("USE_ID", "U3") && q->SetFieldText("USE_NAME", "c")
            && q->SetFieldText("NOTE", "同"));
    // The check's statement is the same as the one confirmed last time, because NOTE is again 同.
    // No third question is asked, and three rows share that NOTE.
    QVERIFY(q->SaveRecord());
    QCOMPARE(env.ui.messages.size(), 2);
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE NOTE = '同'"), 3);
}

void TestKXQuery::assignAndCollectedMessages()
{
    TestEnv env;
    AddType("001", "类别一");
    auto q = UserQuery();
    // An existence check that fills NOTE from the found row.
    TCheckData exists;
    // The typed `USE_NAME` is looked up in the `ARCHIVE_TYPE_ID` column of the category table.
    exists.Terms = {TCheckTerm{"USE_NAME", "ARCHIVE_TYPE_ID", {}, {}, "C"}};
    exists.TriggerField = "USE_NAME";
    exists.SqlHead = "SELECT NOTE FROM KX_ARCHIVE_TYPE_TABLE WHERE ";
    exists.Message = "没有这个类别";
    // Without `FailWhenFound` the check fails when nothing is found. When it does find a row,
    // `AssignFields` copies that row's NOTE into the new user, so U1 gets 类别一.
    exists.AssignFields = "NOTE";
    q->SetCheckData({exists});
    // Collected check messages go to `CheckMessages` instead of to the user, which is why
    // `ui.messages` stays empty.
    q->CollectCheckMessages = true;
    QVERIFY(q->OpenQuery());
    QVERIFY(AddUser(*q, "U1", "001"));
    QCOMPARE(Cell("SELECT NOTE FROM SYS_USER_TABLE WHERE USE_ID='U1'"), QString("类别一"));
    QVERIFY(!AddUser(*q, "U2", "002"));
    // Saving again fails the same way. `CheckMessages` still holds the message once, not twice.
    QVERIFY(!q->SaveRecord());
    QVERIFY(env.ui.messages.isEmpty());
    QCOMPARE(q->CheckMessages, QString("没有这个类别"));
}

void TestKXQuery::validationMessages_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("batchMessage"); // batch work skips questions, never what a column can hold
    QTest::addColumn<QString>("stored");
    const QString wrongDate = "档案日期是错误的数据";
    const QString wrongNumber = "页数是错误的数据";
    // The widths are in bytes: 180 for the name and 50 for `TEXT_FIELD1`. As the message says, a
    // Chinese character counts as two bytes.
    const QString longName = "档案名称数据太大,不能保存数据\r\n最多可以输入180个英文字符或90个汉字";
    const QString longSecrecy = "保密等级数据太大,不能保存数据\r\n最多可以输入50个英文字符或25个汉字";
    // Blank is refused only with questions on. In batch mode it is saved exactly as typed, two
    // spaces included.
    QTest::newRow("required") << "ARCHIVE_NAME" << "  " << "档案名称必须有一个值" << "" << "  ";
    QTest::newRow("number") << "NUMBER_FIELD1" << "12a" << wrongNumber << wrongNumber << "";
    QTest::newRow("number nan") << "NUMBER_FIELD1" << "nan" << wrongNumber << wrongNumber << "";
    // Thousands separators are dropped: 1,234.5 is stored as 1234.5.
    QTest::newRow("number with separators") << "NUMBER_FIELD1" << "1,234.5" << "" << "" << "1234.5";
    QTest::newRow("date") << "DATE_FIELD1" << "2024-13-45" << wrongDate << wrongDate << "";
    // Month and day are each in range, but February has no 30th.
    QTest::newRow("no such day") << "DATE_FIELD1" << "2024-02-30" << wrongDate << wrongDate << "";
    QTest::newRow("not a date") << "DATE_FIELD1" << "abc" << wrongDate << wrongDate << "";
    // A date written as 2024/5/6 is stored as 2024-05-06.
    QTest::newRow("date rewritten") << "DATE_FIELD1" << "2024/5/6" << "" << "" << "2024-05-06";
    QTest::newRow("empty date") << "DATE_FIELD1" << "" << "" << "" << "";
    QTest::newRow("name of 10,000 characters") << "ARCHIVE_NAME" << QString(10000, 'x') << longName << longName << "";
    QTest::newRow("name at its width") << "ARCHIVE_NAME" << QString(180, 'x') << "" << "" << QString(180, 'x');
    // 30 characters times 2 bytes is 60, which is more than 50. 25 characters make exactly 50 and
    // fit.
    QTest::newRow("30 Chinese characters in 50 bytes") << "TEXT_FIELD1" << QString(30, u'汉') << longSecrecy
                                                       << longSecrecy << "";
    QTest::newRow("25 Chinese characters in 50 bytes") << "TEXT_FIELD1" << QString(25, u'汉') << "" << ""
                                                       << QString(25, u'汉');
    // What the engine would not give back as typed (a NUL also ends a statement's text).
    const QString special = "档案名称里有不能保存的特殊字符,请删除后再保存";
    QTest::newRow("NUL") << "ARCHIVE_NAME" << QString("名") + QChar(0) + "称" << special << special << "";
    QTest::newRow("U+FFFF") << "ARCHIVE_NAME" << QString("名") + QChar(0xFFFF) << special << special << "";
    QTest::newRow("U+FFFE") << "ARCHIVE_NAME" << QString("名") + QChar(0xFFFE) << special << special << "";
    QTest::newRow("lone surrogate") << "ARCHIVE_NAME" << QString("名") + QChar(0xDC00) << special << special << "";
    // A proper surrogate pair is one valid character and must round-trip as typed.
    QTest::newRow("surrogate pair") << "ARCHIVE_NAME" << QString("名𠀀") << "" << "" << QString("名𠀀");
}

void TestKXQuery::validationMessages()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, batchMessage);
    QFETCH(QString, stored);
    // Each row is run twice, with questions on and in batch mode, each time on a fresh `TestEnv`.
    for (const bool batch : {false, true}) {
        TestEnv env;
        TKXQuery q;
        q.SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE");
        q.SetTableName("KX_ARCHIVE_MASTER_TABLE", false);
        q.SetUpdateSql("update KX_ARCHIVE_MASTER_TABLE set ARCHIVE_NAME = :ARCHIVE_NAME where "
                       "ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID",
                       {}, {});
        TFieldsData name{"ARCHIVE_NAME", "档案名称", 0, {}, {}, {}, "C", {}, {}, "T", true, nullptr, true};
        TFieldsData pages{"NUMBER_FIELD1", "页数", 0, {}, {}, {}, "N", {}, {}, "T", false, nullptr, true};
        TFieldsData date{"DATE_FIELD1", "档案日期", 0, {}, {}, {}, "D", {}, {}, "D", false, nullptr, true};
        TFieldsData secrecy{"TEXT_FIELD1", "保密等级", 0, {}, {}, {}, "C", {}, {}, "DT", false, nullptr, true};
        q.SetFieldsData({name, pages, date, secrecy});
        QVERIFY(q.OpenQuery());
        QVERIFY(q.AppendRecord());
        // Batch mode is switched on after `AppendRecord`, before any value is set, so it covers
        // all of the validation on save.
        q.BatchMode = batch;
        q.SetFieldText("ARCHIVE_RECORD_ID", "A1");
        // A valid name goes in first, so only the field under test can make the save fail. The
        // "required" row then overwrites it with blanks.
        q.SetFieldText("ARCHIVE_NAME", "名称");
        q.SetFieldText(field, value);
        const QString expected = batch ? batchMessage : message;
        if (!expected.isEmpty()) {
            QVERIFY(!q.SaveRecord());
            QCOMPARE(env.ui.texts(), QStringList{expected});
            QCOMPARE(q.state(), TKXQuery::State::Insert);
            // A refused save must leave the table without the row.
            QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE"), 0);
            continue;
        }
        QVERIFY(q.SaveRecord());
        QVERIFY(env.ui.messages.isEmpty());
        // The value is read back from the table and from the query's own field. Both must show the
        // same normalised text.
        const QVariant value0 = GetSQLRow(kDatabaseName, "SELECT " + field + " FROM KX_ARCHIVE_MASTER_TABLE");
        QCOMPARE(TKXQuery::VariantText(value0), stored);
        QCOMPARE(q.FieldText(field), stored);
    }
}

void TestKXQuery::deleteConfirmation()
{
    TestEnv env;
    auto q = UserQuery();
    QVERIFY(q->OpenQuery());
    for (const char *id : {"U1", "U2", "U3"})
        QVERIFY(AddUser(*q, id, QString("name") + id));
    // Moves to U1. The first delete below is answered no, so all three rows stay.
    QVERIFY(q->First());
    env.ui.clear();
    env.ui.answers << false;
    QVERIFY(!q->DeleteRecord());
    QCOMPARE(env.ui.texts(), QStringList{"请确认是否删除 ?"});
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 3);

    // The flag skips the question once and is cleared by that delete.
    q->NoDeleteConfirm = true;
    QVERIFY(q->DeleteRecord()); // no question
    QCOMPARE(env.ui.messages.size(), 1);
    QVERIFY(!q->NoDeleteConfirm);
    QVERIFY(q->DeleteRecord()); // asks again
    QCOMPARE(env.ui.messages.size(), 2);
    // U1 and U2 are gone, and the query's current row moves to the one left.
    QCOMPARE(Cell("SELECT USE_ID FROM SYS_USER_TABLE"), QString("U3"));
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldText("USE_ID"), QString("U3"));

    // A delete refused while editing still uses up the flag.
    QVERIFY(q->EditRecord());
    q->NoDeleteConfirm = true;
    QVERIFY(!q->DeleteRecord());
    q->CancelRecord();
    env.ui.answers << false;
    QVERIFY(!q->DeleteRecord());
    QCOMPARE(env.ui.messages.size(), 3);
}

void TestKXQuery::deleteFailure()
{
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('a', '1')"));
    // No table name or delete statement is set, so nothing can remove the row. The delete fails
    // and the row stays in the list.
    TKXQuery q; // no table and no delete statement: nothing can delete the row
    q.SetSql("SELECT * FROM SYS_ID_TABLE");
    QVERIFY(q.OpenQuery());
    q.NoDeleteConfirm = true;
    QVERIFY(!q.DeleteRecord());
    QCOMPARE(env.ui.texts(), QStringList{"数据删除过程发生错误"});
    QCOMPARE(q.RecordCount(), 1);
}

// A key the engine gives back changed (U+FFFF is read as U+FFFD) finds no row to delete: the
// delete fails as a save does, and the row stays where it is.
void TestKXQuery::deleteOfARowNotFound()
{
    TestEnv env;
    // Bound as a parameter, so the key holds U+FFFF exactly as written.
    QSqlQuery insert(Engine::Database());
    insert.prepare("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES (?, '甲')");
    insert.addBindValue(QString("U") + QChar(0xFFFF));
    QVERIFY(insert.exec());
    auto q = UserQuery();
    QVERIFY(q->OpenQuery());
    // The server gives the key back as stored.
    if (!TestEnv::OnServer()) {
        q->NoDeleteConfirm = true;
        QVERIFY(!q->DeleteRecord());
        QCOMPARE(env.ui.texts(), QStringList{"数据删除过程发生错误"});
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 1);
    }
    // Deleted elsewhere meanwhile: not deleted here either, and said so.
    env.ui.clear();
    // The row is removed outside the query. The delete below then finds nothing and fails with the
    // same message.
    QVERIFY(ExecSQL(kDatabaseName, "DELETE FROM SYS_USER_TABLE"));
    q->NoDeleteConfirm = true;
    QVERIFY(!q->DeleteRecord());
    QCOMPARE(env.ui.texts(), QStringList{"数据删除过程发生错误"});
}

void TestKXQuery::rowWithEmptyKeyIsOneRow()
{
    TestEnv env;
    // Two rows without a number and one with an empty one: a key condition would match all three.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES "
                                   "(NULL, '甲'), (NULL, '乙'), ('', '丙'), ('U1', '丁')"));
    auto names = [] {
        QStringList out;
        auto rows = OpenSQL(kDatabaseName, "SELECT USE_NAME || '/' || COALESCE(NOTE, '') FROM SYS_USER_TABLE "
                                           "ORDER BY USE_NAME");
        while (rows->next())
            out << rows->value(0).toString();
        return out;
    };
    auto q = UserQuery();
    // Sorted by name, the rows are 丁, 丙, 乙, 甲, so row 1 is 丙 with the empty key.
    q->SetSql("SELECT * FROM SYS_USER_TABLE ORDER BY USE_NAME"); // 丁 丙 乙 甲
    // Without field rules or checks, the save and delete depend only on how the row is found.
    q->SetFieldsData({});
    q->SetCheckData({});
    QVERIFY(q->OpenQuery());
    QVERIFY(q->SetCurrentRow(1));
    QVERIFY(q->EditRecord());
    QVERIFY(q->SetFieldText("NOTE", "改"));
    QVERIFY2(q->SaveRecord(), qPrintable(env.ui.texts().join('|')));
    // Only 丙 gets the note. Neither NULL-key row is touched.
    QCOMPARE(names(), (QStringList{"丁/", "丙/改", "乙/", "甲/"}));
    q->NoDeleteConfirm = true;
    // After 丙 is deleted the list is 丁, 乙, 甲, so row 1 is now 乙 with a NULL key. The flag is set
    // again because each delete clears it.
    QVERIFY(q->DeleteRecord()); // 丙
    QVERIFY(q->SetCurrentRow(1));
    q->NoDeleteConfirm = true;
    QVERIFY(q->DeleteRecord()); // 乙
    QCOMPARE(names(), (QStringList{"丁/", "甲/"}));

    // A list read by position has no row id to find such a row by: refused, nothing deleted.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES (NULL, '戊')"));
    env.ui.clear();
    TKXQuery distinct;
    // DISTINCT leaves the list with no row id, so the NULL-key row 戊 at row 1 cannot be found. The
    // delete must fail and leave all three rows.
    distinct.SetSql("SELECT DISTINCT * FROM SYS_USER_TABLE ORDER BY USE_NAME"); // 丁 戊 甲
    distinct.SetTableName("SYS_USER_TABLE", false);
    // Borrows the user query's statements, so only the way the list is read differs.
    distinct.SetUpdateSql(q->ModifySql(), q->InsertSql(), q->DeleteSql());
    QVERIFY(distinct.OpenQuery());
    QVERIFY(distinct.SetCurrentRow(1));
    distinct.NoDeleteConfirm = true;
    QVERIFY(!distinct.DeleteRecord());
    QCOMPARE(env.ui.texts(), QStringList{"数据删除过程发生错误"});
    QCOMPARE(names(), (QStringList{"丁/", "戊/", "甲/"}));
}

void TestKXQuery::masterMustHaveRows()
{
    TestEnv env;
    TKXQuery master;
    master.SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE");
    TKXQuery detail;
    detail.SetSql("SELECT * FROM KX_ARCHIVE_DETAIL_TABLE");
    // Master and detail are linked both ways. Opening the master closes the detail, so the detail
    // is opened again before the append.
    detail.QyMaster = &master;
    master.QyDetail = &detail;
    QVERIFY(detail.OpenQuery());
    QVERIFY(master.OpenQuery());
    QVERIFY(!detail.IsActive()); // opening the master closes its detail
    QVERIFY(detail.OpenQuery());
    // The master has no rows, so the detail refuses a new row with the master/detail message.
    QVERIFY(!detail.AppendRecord());
    QCOMPARE(env.ui.texts(), QStringList{"主数据库页面没有数据纪录，从数据页面不能有新的纪录"});
}

void TestKXQuery::newRowNotFoundAfterSave()
{
    TestEnv env;
    // A trigger that takes the new row away again, in each engine's own trigger language.
    if (TestEnv::OnServer())
        QVERIFY(ExecSQL(kDatabaseName, "CREATE FUNCTION lose() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                       "DELETE FROM SYS_USER_TABLE WHERE USE_ID = NEW.USE_ID; RETURN NULL; END $$;"
                                       "CREATE TRIGGER lose AFTER INSERT ON SYS_USER_TABLE FOR EACH ROW EXECUTE FUNCTION lose()"));
    else
        QVERIFY(ExecSQL(kDatabaseName, "CREATE TRIGGER lose AFTER INSERT ON SYS_USER_TABLE "
                                       "BEGIN DELETE FROM SYS_USER_TABLE WHERE USE_ID = NEW.USE_ID; END"));
    auto q = UserQuery();
    QVERIFY(q->OpenQuery());
    // The insert itself succeeds, but the new row is not found afterwards. The save fails with the
    // index message and the query stays in Insert.
    QVERIFY(!AddUser(*q, "U1", "a"));
    QCOMPARE(env.ui.last(), QString("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
    QCOMPARE(q->state(), TKXQuery::State::Insert);
}

void TestKXQuery::statementsWithoutTableName()
{
    TestEnv env;
    TKXQuery q;
    q.SetSql("SELECT * FROM SYS_ID_TABLE");
    // Only statements are given, with no table name; they alone drive append, edit and delete.
    q.SetUpdateSql("update SYS_ID_TABLE set NAME_ID = :NAME_ID, AUTO_ID = :AUTO_ID where NAME_ID = :OLD_NAME_ID",
                   "insert into SYS_ID_TABLE (NAME_ID, AUTO_ID) values (:NAME_ID, :AUTO_ID)",
                   "delete from SYS_ID_TABLE where NAME_ID = :OLD_NAME_ID");
    QVERIFY(q.OpenQuery());
    QVERIFY(q.AppendRecord() && q.SetFieldText("NAME_ID", "分类编号") && q.SetFieldText("AUTO_ID", "3"));
    QVERIFY(q.SaveRecord());
    QVERIFY(q.EditRecord() && q.SetFieldText("AUTO_ID", "4") && q.SaveRecord());
    // The setting read through `ReadIdSetting` shows the edited `AUTO_ID`, so the update reached
    // `SYS_ID_TABLE`.
    QCOMPARE(ReadIdSetting("分类编号"), QString("4"));
    QCOMPARE(q.FieldText("AUTO_ID"), QString("4"));
    q.NoDeleteConfirm = true;
    QVERIFY(q.DeleteRecord());
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ID_TABLE"), 0);
    QVERIFY(env.ui.messages.isEmpty());
}

void TestKXQuery::upDateTableRewritesStatements()
{
    TestEnv env;
    TKXQuery q;
    // With `UpDateTable` on, setting a table name rewrites the statements given before it to use
    // that table.
    q.UpDateTable = true;
    q.SetUpdateSql("update KX_ARCHIVE_MASTER_TABLE\nset ARCHIVE_NAME = :ARCHIVE_NAME\n"
                   "where ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID",
                   "insert into KX_ARCHIVE_MASTER_TABLE\n(ARCHIVE_RECORD_ID, ARCHIVE_NAME)\n"
                   "values (:ARCHIVE_RECORD_ID, :ARCHIVE_NAME)",
                   {});
    // A name with more than a table name in it is refused.
    QVERIFY(!q.SetTableName("KX_TARCHIVE_MASTER_TABLE; DROP TABLE X"));
    QVERIFY(q.SetTableName("KX_TARCHIVE_MASTER_TABLE"));
    // The SELECT is rebuilt for the new table, with this double spacing.
    QCOMPARE(q.Sql(), QString("SELECT  *  FROM  KX_TARCHIVE_MASTER_TABLE"));
    QVERIFY(q.OpenQuery());
    QVERIFY(q.AppendRecord() && q.SetFieldText("ARCHIVE_RECORD_ID", "A1") && q.SetFieldText("ARCHIVE_NAME", "x"));
    QVERIFY(q.SaveRecord());
    QVERIFY(q.EditRecord() && q.SetFieldText("ARCHIVE_NAME", "y") && q.SaveRecord());
    // All writes went to the new table, and none to the table named in the statements.
    QCOMPARE(Cell("SELECT ARCHIVE_NAME FROM KX_TARCHIVE_MASTER_TABLE"), QString("y"));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE"), 0);
}

void TestKXQuery::engineErrors()
{
    TestEnv env;
    TKXQuery broken;
    broken.SetSql("SELECT * FROM NO_SUCH_TABLE");
    // A failed open shows the general database message and leaves the query inactive.
    QVERIFY(!broken.OpenQuery());
    QCOMPARE(env.ui.texts(), QStringList{"数据库操作过程发生错误"});
    QVERIFY(!broken.IsActive());

    auto q = UserQuery();
    QVERIFY(q->OpenQuery());
    QVERIFY(AddUser(*q, "U1", "a"));
    // A statement the engine refuses: the table keeps its row and the edit stays open.
    q->SetUpdateSql("update SYS_USER_TABLE set NO_SUCH_COLUMN = :NOTE where USE_ID = :OLD_USE_ID", {}, {});
    env.ui.clear();
    QVERIFY(q->EditRecord() && q->SetFieldText("NOTE", "x"));
    QVERIFY(!q->SaveRecord());
    QCOMPARE(env.ui.texts(), QStringList{"数据保存过程发生错误"});
    QCOMPARE(q->state(), TKXQuery::State::Edit);
    // NOTE is still NULL in the table, shown as '-' through COALESCE, and the edit stays open for
    // another try.
    QCOMPARE(Cell("SELECT COALESCE(NOTE, '-') FROM SYS_USER_TABLE"), QString("-"));
    // A check that cannot run refuses the save.
    TCheckData c;
    // The check's column does not exist, so the check statement itself fails to run.
    c.Terms = {TCheckTerm{"NOTE", "NO_SUCH_COLUMN", {}, {}, "C"}};
    c.TriggerField = "NOTE";
    c.SqlHead = "SELECT 1 FROM SYS_USER_TABLE WHERE ";
    q->SetCheckData({c});
    env.ui.clear();
    // The same open edit is saved again, and the failed check refuses it with the general database
    // message.
    QVERIFY(!q->SaveRecord());
    QCOMPARE(env.ui.texts(), QStringList{"数据库操作过程发生错误"});
}

// Runs every private slot of `TestKXQuery` in declaration order.
QTEST_MAIN(TestKXQuery)
#include "tst_kxquery.moc"
