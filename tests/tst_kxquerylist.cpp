// The rows of a TKXQuery as a list: lazy reading, stable order, footer sums, batch loops and
// changes kept in the query's cache (LocalOnly).
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/KXQueryUnit.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reads one number from the test database and truncates it to int; the tests use it for COUNT(*)
// checks after rows have been saved or deleted.
int Count(const QString &sql) { return int(GetSQLNumber(kDatabaseName, sql)); }

// n archives: record ids R000000.., type "001" for even rows and "002" for odd ones, all with
// the same name so that ordering by name is all ties.
void FillArchives(int n)
{
    // All inserts run in one transaction, which keeps filling 20000 rows short.
    QSqlDatabase db = Engine::Database();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    QVERIFY(q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                      "ARCHIVE_NAME, NUMBER_FIELD1) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < n; ++i) {
        // Record ids are R plus the row index padded to six digits, e.g. i = 7 gives R000007, so
        // ordering by ARCHIVE_RECORD_ID follows insertion order.
        q.addBindValue(QString("R%1").arg(i, 6, 10, QChar('0')));
        q.addBindValue(i % 2 ? "002" : "001");
        // ARCHIVE_ID counts down: with n = 20000, row 0 gets N020000 and row 19999 gets N000001,
        // so ordering by ARCHIVE_ID reverses insertion order.
        q.addBindValue(QString("N%1").arg(n - i, 6, 10, QChar('0')));
        q.addBindValue("同名");
        // NUMBER_FIELD1 holds the row index, which the footer sum and the TEXT_FIELD1 values in
        // pagesFollowTheOrder are derived from.
        q.addBindValue(i);
        QVERIFY(q.exec());
    }
    QVERIFY(db.commit());
}

// Makes a query writable. Saves run the three statements given here. The update and delete match
// on :OLD_ARCHIVE_RECORD_ID, and only ARCHIVE_TYPE_ID and ARCHIVE_NAME can change through the
// update.
void ArchiveQuery(TKXQuery &q, const QString &sql)
{
    q.SetSql(sql);
    q.SetTableName("KX_ARCHIVE_MASTER_TABLE", false);
    q.SetUpdateSql("update KX_ARCHIVE_MASTER_TABLE set ARCHIVE_TYPE_ID = :ARCHIVE_TYPE_ID, "
                   "ARCHIVE_NAME = :ARCHIVE_NAME where ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID",
                   "insert into KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_NAME) "
                   "values (:ARCHIVE_RECORD_ID, :ARCHIVE_TYPE_ID, :ARCHIVE_NAME)",
                   "delete from KX_ARCHIVE_MASTER_TABLE where ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID");
}

} // namespace

class TestKXQueryList : public QObject {
    Q_OBJECT
private slots:
    void largeListReadsOnlyWhatIsShown_data();
    void largeListReadsOnlyWhatIsShown();
    void tiesKeepOneOrder();
    void pagesFollowTheOrder_data();
    void pagesFollowTheOrder();
    void footerSums();
    void navigation();
    void batchEditOverRowsLeavingTheList();
    void newRowJoinsListAtTheEnd();
    void localOnlyDeletesApplyAtOnce();
    void localOnlyRowsAreNeverWritten();
    void cachedRowsKeepWhatBeforePostSet();
    void percentInListSqlReadByPosition();
};

void TestKXQueryList::largeListReadsOnlyWhatIsShown_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("identity");
    QTest::newRow("by rowid") << "SELECT * FROM KX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID" << true;
    QTest::newRow("joined") << "SELECT A.*, B.ARCHIVE_TYPE_NAME FROM KX_ARCHIVE_MASTER_TABLE A "
                               "LEFT JOIN KX_ARCHIVE_TYPE_TABLE B ON A.ARCHIVE_TYPE_ID = B.ARCHIVE_TYPE_ID "
                               "ORDER BY A.ARCHIVE_ID"
                            << true;
    // With DISTINCT the test expects HasRowIdentity() to be false, so this case covers reading
    // blocks by row position rather than by row identity.
    QTest::newRow("by position") << "SELECT DISTINCT ARCHIVE_RECORD_ID, ARCHIVE_ID FROM KX_ARCHIVE_MASTER_TABLE "
                                    "ORDER BY ARCHIVE_ID"
                                 << false;
}

void TestKXQueryList::largeListReadsOnlyWhatIsShown()
{
    QFETCH(QString, sql);
    QFETCH(bool, identity);
    TestEnv env;
    FillArchives(20000);
    TKXQuery q;
    q.SetSql(sql);
    QVERIFY(q.OpenQuery());
    TKXQueryModel *model = q.QueryModel();
    QCOMPARE(model->HasRowIdentity(), identity);
    QCOMPARE(model->rowCount(), 20000);
    // The first row by ARCHIVE_ID is the last one inserted (i = 19999), whose ARCHIVE_ID is 20000
    // - 19999, padded to N000001.
    QCOMPARE(q.FieldText("ARCHIVE_ID"), QString("N000001"));
    QCOMPARE(model->index(1, model->FieldIndex("ARCHIVE_ID")).data().toString(), QString("N000002"));
    // Reading rows 0 and 1 may fetch at most one block, not the whole list.
    QVERIFY(model->FetchedRows() <= TKXQueryModel::BlockSize);
    // Jumping to the last row fetches only that row's block, so at most two blocks are held.
    QCOMPARE(model->index(19999, model->FieldIndex("ARCHIVE_ID")).data().toString(), QString("N020000"));
    QVERIFY(model->FetchedRows() <= 2 * TKXQueryModel::BlockSize);
    QVERIFY(q.Last());
    // Row 19999 by ARCHIVE_ID is i = 0, whose record id is R000000.
    QCOMPARE(q.FieldText("ARCHIVE_RECORD_ID"), QString("R000000"));
    // Last() lands on the block already fetched for row 19999, so nothing more is read.
    QVERIFY(model->FetchedRows() <= 2 * TKXQueryModel::BlockSize);
}

void TestKXQueryList::tiesKeepOneOrder()
{
    TestEnv env;
    FillArchives(1000);
    TKXQuery q;
    q.SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_NAME = '同名' ORDER BY ARCHIVE_NAME");
    QVERIFY(q.OpenQuery());
    QSet<QString> seen;
    const int column = q.FieldIndex("ARCHIVE_RECORD_ID");
    for (int row = 999; row >= 0; --row) // read the blocks in another order than the first time
        seen.insert(q.Model()->index(row, column).data().toString());
    // Since the ORDER BY is all ties, 1000 distinct ids show that reading blocks in reverse
    // neither repeated nor skipped a row.
    QCOMPARE(seen.size(), 1000);
}

void TestKXQueryList::pagesFollowTheOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("where");
    QTest::newRow("ties and NULLs") << "TEXT_FIELD1" << "";
    QTest::newRow("downwards") << "TEXT_FIELD1 DESC" << "";
    QTest::newRow("mixed") << "TEXT_FIELD1 DESC, A.ARCHIVE_ID" << "";
    QTest::newRow("two keys") << "TEXT_FIELD1, NUMBER_FIELD1" << "";
    QTest::newRow("category") << "ARCHIVE_ID" << " WHERE" + TypeCodeConditionOf("002", "A");
}

// Read a block at a time in any order, the list is the table's rows in (order, row name), each once.
void TestKXQueryList::pagesFollowTheOrder()
{
    QFETCH(QString, order);
    QFETCH(QString, where);
    TestEnv env;
    FillArchives(1500);
    // TEXT_FIELD1 becomes NULL where NUMBER_FIELD1 is a multiple of 7 and NUMBER_FIELD1 mod 5 as
    // text otherwise, e.g. 14 gives NULL and 13 gives '3'. This leaves many ties and some NULLs
    // for every sort order.
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE KX_ARCHIVE_MASTER_TABLE SET TEXT_FIELD1 = CASE WHEN CAST(NUMBER_FIELD1 AS "
                                   "INTEGER) % 7 = 0 THEN NULL ELSE CAST(CAST(NUMBER_FIELD1 AS INTEGER) % 5 AS VARCHAR(2)) "
                                   "END"));
    const QString sql = "SELECT A.* FROM KX_ARCHIVE_MASTER_TABLE A" + where + " ORDER BY " + order;
    QStringList expected;
    QSqlQuery plain(Engine::Database());
    // Ties go by the row's name: the embedded engine's rowid, the column the server's tables have.
    QVERIFY(plain.exec(Engine::TranslateSql(sql + (TestEnv::OnServer() ? ", A.KX_ROW_ID" : ", A.rowid"))));
    // The expected list is the plain query's order with the tie-breaker added, which the model's
    // block reads must reproduce.
    while (plain.next())
        expected << plain.value("ARCHIVE_RECORD_ID").toString();

    const int block = TKXQueryModel::BlockSize;
    // Six blocks visited forwards, backwards and scattered. Covering every row requires 6 *
    // BlockSize to be at least the row count.
    const QList<QList<int>> visits{{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 5, 0, 3, 1, 4}};
    for (const QList<int> &visit : visits) {
        TKXQuery q;
        q.SetSql(sql);
        QVERIFY(q.OpenQuery());
        TKXQueryModel *model = q.QueryModel();
        QCOMPARE(model->rowCount(), expected.size());
        // Pre-sized with empty strings so rows can be filled by index in whatever order the blocks
        // are visited.
        QStringList listed(expected.size());
        const int column = model->FieldIndex("ARCHIVE_RECORD_ID");
        for (int b : visit) {
            // The std::min clamps the last block at the row count.
            for (int row = b * block; row < std::min<int>((b + 1) * block, expected.size()); ++row)
                listed[row] = model->index(row, column).data().toString();
        }
        QCOMPARE(listed, expected);
        // Once all blocks have been visited, the fetched count equals the row count exactly, so no
        // row was fetched twice.
        QCOMPARE(model->FetchedRows(), qint64(expected.size()));
    }
}

void TestKXQueryList::footerSums()
{
    TestEnv env;
    FillArchives(100);
    TKXQuery q;
    q.SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001' ORDER BY ARCHIVE_ID");
    // Before OpenQuery there are no rows, and the sum is 0.
    QCOMPARE(q.FieldSum("NUMBER_FIELD1"), 0.0);
    QVERIFY(q.OpenQuery());
    QCOMPARE(q.FieldSum("NUMBER_FIELD1"), 2450.0); // 0 + 2 + ... + 98
    // An unknown field sums to 0.
    QCOMPARE(q.FieldSum("NO_SUCH_FIELD"), 0.0);
    // Only the even indexes 0..98 have type 001, which makes 50 rows.
    QCOMPARE(q.RecordCount(), 50);
}

void TestKXQueryList::navigation()
{
    TestEnv env;
    FillArchives(3);
    TKXQuery q;
    q.SetSql("SELECT * FROM KX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID");
    // The spy records every currentRowChanged the query emits from opening onwards.
    QSignalSpy rows(&q, &TKXQuery::currentRowChanged);
    QVERIFY(q.OpenQuery());
    // A freshly opened query starts at Bof.
    QVERIFY(q.Bof());
    QStringList visited;
    for (q.First(); !q.Eof(); q.Next())
        visited << q.FieldText("ARCHIVE_RECORD_ID");
    QCOMPARE(visited, (QStringList{"R000000", "R000001", "R000002"}));
    // Next past the last row reports false.
    QVERIFY(!q.Next());
    // Eof leaves the current row on the last one (2), so Prior moves to row 1 and clears Bof.
    QVERIFY(q.Prior());
    QVERIFY(!q.Bof());
    QCOMPARE(q.CurrentRow(), 1);
    // Row 3 is out of range for three rows (0..2) and is refused.
    QVERIFY(!q.SetCurrentRow(3));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(q.ValueAt(2, "ARCHIVE_RECORD_ID").toString(), QString("R000002"));
    q.CloseQuery();
    // Closing empties the query.
    QCOMPARE(q.RecordCount(), 0);
    // Field writes on a closed query fail.
    QVERIFY(!q.SetFieldText("ARCHIVE_NAME", "x"));
}

// Every listed row moved to another category, one by one, as the register's batch move does:
// each row is visited once although the rows leave the query's selection as they are saved.
void TestKXQueryList::batchEditOverRowsLeavingTheList()
{
    TestEnv env;
    FillArchives(1200);
    TKXQuery q;
    // Of 1200 rows, the even ones have type 001, which makes 600 rows.
    ArchiveQuery(q, "SELECT * FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001' ORDER BY ARCHIVE_ID");
    QVERIFY(q.OpenQuery());
    QCOMPARE(q.RecordCount(), 600);
    int moved = 0;
    QVERIFY(Engine::Database().transaction()); // a batch writes all or nothing
    for (q.First(); !q.Eof(); q.Next()) {
        q.BatchMode = true;
        QVERIFY(q.EditRecord());
        // Type 003 takes the row out of the query's WHERE, but the loop still has to reach every
        // row.
        QVERIFY(q.SetFieldText("ARCHIVE_TYPE_ID", "003"));
        QVERIFY(q.SaveRecord());
        ++moved;
    }
    QVERIFY(Engine::Database().commit());
    // Exactly 600 iterations show that no row was skipped or repeated although each saved row
    // stopped matching the selection.
    QCOMPARE(moved, 600);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '003'"), 600);
    QCOMPARE(q.FieldText("ARCHIVE_TYPE_ID"), QString("003")); // still shown as written
    // Refresh runs the SQL again, and no row has type 001 any more.
    QVERIFY(q.Refresh());
    QCOMPARE(q.RecordCount(), 0);
    // The batch showed no message to the user.
    QVERIFY(env.ui.messages.isEmpty());
}

void TestKXQueryList::newRowJoinsListAtTheEnd()
{
    TestEnv env;
    FillArchives(300);
    TKXQuery q;
    ArchiveQuery(q, "SELECT * FROM KX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID");
    QVERIFY(q.OpenQuery());
    // Starting from row 5 checks that the new row is not placed after the current row.
    QVERIFY(q.SetCurrentRow(5));
    QVERIFY(q.AppendRecord());
    // The new row is appended at index 300, the end of the list.
    QCOMPARE(q.Model()->rowCount(), 301);
    QCOMPARE(q.CurrentRow(), 300);
    QVERIFY(q.SetFieldText("ARCHIVE_RECORD_ID", "NEW"));
    QVERIFY(q.SetFieldText("ARCHIVE_NAME", "新"));
    // The model shows the unsaved value of the new row.
    QCOMPARE(q.Model()->index(300, q.FieldIndex("ARCHIVE_NAME")).data().toString(), QString("新"));
    QVERIFY(q.SaveRecord());
    QCOMPARE(q.RecordCount(), 301);
    // After the save the row stays at the end, and it stays current.
    QCOMPARE(q.CurrentRow(), 300);
    QCOMPARE(q.FieldText("ARCHIVE_RECORD_ID"), QString("NEW"));
    // Cancelling a new row goes back to where the list was.
    QVERIFY(q.SetCurrentRow(7));
    QVERIFY(q.AppendRecord());
    q.CancelRecord();
    // Cancelling returns to row 7 and removes the new row, so the count stays 301.
    QCOMPARE(q.CurrentRow(), 7);
    QCOMPARE(q.Model()->rowCount(), 301);
}

// The register's batch delete: rows leave only the cache, then all deletes are applied at once.
void TestKXQueryList::localOnlyDeletesApplyAtOnce()
{
    TestEnv env;
    FillArchives(10);
    TKXQuery q;
    ArchiveQuery(q, "SELECT * FROM KX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID");
    QVERIFY(q.OpenQuery());
    // Each pass deletes the current first row. LocalOnly and NoDeleteConfirm are set again each
    // time because DeleteRecord resets LocalOnly, as the check below shows.
    for (int i = 0; i < 4; ++i) {
        q.First();
        q.NoDeleteConfirm = true;
        q.LocalOnly = true;
        QVERIFY(q.DeleteRecord());
        QVERIFY(!q.LocalOnly);
    }
    QCOMPARE(q.RecordCount(), 6);
    // R000000..R000003 left the cache, so the first row is now R000004.
    QCOMPARE(q.FieldText("ARCHIVE_RECORD_ID"), QString("R000004"));
    // The table itself still holds all 10 rows.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE"), 10);
    QVERIFY(q.HasCachedUpdates());

    QVERIFY(q.Refresh()); // reading again keeps the cached deletes
    QCOMPARE(q.RecordCount(), 6);
    // Discarding the cache brings back the four deleted rows.
    q.CancelCachedUpdates();
    QCOMPARE(q.RecordCount(), 10);

    q.First();
    q.NoDeleteConfirm = true;
    q.LocalOnly = true;
    QVERIFY(q.DeleteRecord());
    // Applying writes only the single delete cached since the cancel.
    QVERIFY(q.ApplyCachedUpdates());
    QVERIFY(!q.HasCachedUpdates());
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE"), 9);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R000000'"), 0);
    QCOMPARE(q.RecordCount(), 9);
    QVERIFY(env.ui.messages.isEmpty());
}

// A list built in memory (the printed category list) is never written to its table.
void TestKXQueryList::localOnlyRowsAreNeverWritten()
{
    TestEnv env;
    TKXQuery q;
    // With a table name and no SQL set, the query opens with no rows, so every row here is built
    // in memory.
    q.SetTableName("KX_ARCHIVE_NODE_NAME_TABLE");
    // The window's BeforePost prepares cached rows too, and may refuse them.
    int posts = 0;
    // posts counts every BeforePost call, and the handler refuses only the second one.
    q.Handlers.BeforePost = [&] { return ++posts != 2; };
    QVERIFY(q.OpenQuery());
    for (int i = 1; i <= 3; ++i) {
        q.LocalOnly = true;
        QVERIFY(q.AppendRecord());
        QVERIFY(q.SetFieldValue("ORDER_ID", i));
        QVERIFY(q.SetFieldText("NODE_NAME", QString("节点%1").arg(i)));
        if (i == 2) {
            // The refused save keeps the row in Insert state, and the next SaveRecord retries it.
            QVERIFY(!q.SaveRecord());
            QCOMPARE(q.state(), TKXQuery::State::Insert);
        }
        QVERIFY(q.SaveRecord());
        QVERIFY(q.LocalOnly); // stays set across saves
    }
    // Four calls: row 1, row 2 refused, row 2 again, row 3.
    QCOMPARE(posts, 4);
    QCOMPARE(q.RecordCount(), 3);
    // The current row is the last one appended (index 2).
    QCOMPARE(q.CurrentRow(), 2);
    QCOMPARE(q.ValueAt(1, "NODE_NAME").toString(), QString("节点2"));
    QVERIFY(q.EditRecord());
    QVERIFY(q.SetFieldText("NODE_NAME", "改"));
    QVERIFY(q.SaveRecord());
    QCOMPARE(q.FieldText("NODE_NAME"), QString("改"));
    // Neither the appends nor the edit reached the table.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_NODE_NAME_TABLE"), 0);
    q.CancelRecord(); // clears LocalOnly
    QVERIFY(!q.LocalOnly);
    q.CloseQuery();
    QVERIFY(q.OpenQuery());
    // Reopening reads the empty table, so the cached rows are gone.
    QCOMPARE(q.RecordCount(), 0);
}

void TestKXQueryList::cachedRowsKeepWhatBeforePostSet()
{
    TestEnv env;
    FillArchives(1);
    TKXQuery q;
    ArchiveQuery(q, "SELECT * FROM KX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID");
    // Every save changes the type to 009 inside BeforePost.
    q.Handlers.BeforePost = [&q] { return q.SetFieldText("ARCHIVE_TYPE_ID", "009"); };
    QVERIFY(q.OpenQuery());
    // LocalOnly is set once and covers both the edit and the append that follow.
    q.LocalOnly = true;
    QVERIFY(q.EditRecord());
    QVERIFY(q.SetFieldText("ARCHIVE_NAME", "改"));
    QVERIFY(q.SaveRecord());
    QVERIFY(q.AppendRecord());
    QVERIFY(q.SetFieldText("ARCHIVE_RECORD_ID", "R9"));
    QVERIFY(q.SaveRecord());
    // The cache shows the rows as the handler left them, and applying writes those.
    QCOMPARE(q.ValueAt(0, "ARCHIVE_TYPE_ID").toString(), QString("009"));
    QCOMPARE(q.ValueAt(1, "ARCHIVE_TYPE_ID").toString(), QString("009"));
    QVERIFY(q.ApplyCachedUpdates());
    // Both the edited R000000 and the appended R9 were written with the handler's 009, so the
    // count is 2.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '009'"), 2);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT ARCHIVE_NAME FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R000000'"),
             QString("改"));
}

// A condition holding "%" (a 相似 search) in a list that is read in blocks by position.
void TestKXQueryList::percentInListSqlReadByPosition()
{
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_NAME) VALUES "
                                   "('R1', '12'), ('R2', '23'), ('R3', 'x2'), ('R4', '3x'), ('R5', '%1')"));
    TKXQuery q;
    q.SetSql("SELECT DISTINCT ARCHIVE_RECORD_ID, ARCHIVE_NAME FROM KX_ARCHIVE_MASTER_TABLE "
             "WHERE ARCHIVE_NAME LIKE '%2%' OR ARCHIVE_NAME LIKE '!%%' ESCAPE '!' ORDER BY ARCHIVE_RECORD_ID");
    QVERIFY(q.OpenQuery());
    // DISTINCT leaves no row identity, so the SQL containing % is the one used for reading rows by
    // position.
    QVERIFY(!q.QueryModel()->HasRowIdentity());
    QStringList names;
    for (int row = 0; row < q.RecordCount(); ++row)
        names << q.ValueAt(row, "ARCHIVE_NAME").toString();
    QCOMPARE(names, (QStringList{"12", "23", "x2", "%1"}));
}

QTEST_MAIN(TestKXQueryList)
#include "tst_kxquerylist.moc"
