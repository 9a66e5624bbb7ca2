#include "data/FullTextIndexUnit.h"
#include "data/OperationLogUnit.h"
#include "data/SchemaUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "support/TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

using namespace Schema;

namespace {

// A private in-memory database of the embedded engine per test, removed again at the end. These
// tests read the embedded engine's own catalogue (PRAGMA table_info, sqlite_master, its query
// plans), so they run on it whichever engine the suite runs on; the server's side of the same
// schema is checked by the *OnServer tests.
class MemoryDb {
public:
    // Each instance increments the shared counter, so every test gets its own connection name and
    // never reuses another test's database; the ":memory:" database lives only as long as this
    // connection stays open.
    MemoryDb()
        : m_name(QString("tst_schema_%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(":memory:");
        db.open();
    }
    // Removing the connection discards the in-memory database; each test declares its MemoryDb
    // before its queries, so it is destroyed after them and the connection is no longer in use.
    ~MemoryDb() { QSqlDatabase::removeDatabase(m_name); }
    // Looks the connection up by name on each call, returning another handle to the same open
    // database.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }

    // Returns only whether the statement succeeded; the tests use a false result to see that an
    // insert was refused, for example by a repeated key.
    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql);
    }
    // Gives the first column of the first row, or an invalid QVariant when the statement fails or
    // yields no row; createBuildsEveryTable relies on that invalid value to mean nothing matched.
    QVariant value(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    // An invalid result converts to 0 here, so a failed read looks like version 0.
    int userVersion() const { return value("PRAGMA user_version").toInt(); }
    QStringList columnNames(const QString &table) const
    {
        QStringList names;
        QSqlQuery q(db());
        q.exec("PRAGMA table_info(" + table + ")");
        while (q.next())
            names << q.value(1).toString();
        return names;
    }

private:
    QString m_name;
    // Shared by all instances and only ever incremented, so names stay unique for the whole run.
    static inline int s_count = 0;
};

// The declared type the embedded engine reports for a described column: a text column with width
// 50 gives "VARCHAR(50)", one with width 0 gives "TEXT"; an enumerator not listed falls through to
// an empty string.
QString ExpectedType(const Column &c)
{
    switch (c.type) {
    case ColType::Text: return c.width ? QString("VARCHAR(%1)").arg(c.width) : "TEXT";
    case ColType::Number: return "DOUBLE";
    case ColType::Integer: return "INTEGER";
    case ColType::Date: return "DATE";
    case ColType::Blob: return "BLOB";
    }
    return {};
}

// Column names in the description's order, which is also the order the database stores them in.
QStringList Names(const QList<Column> &cols)
{
    QStringList names;
    for (const Column &c : cols)
        names << c.name;
    return names;
}

// A table's columns as stored: the described ones, then the row's version.
QStringList StoredNames(const QString &table) { return Names(FindTable(table)->columns) << "KX_ROW_VERSION"; }

} // namespace

// QtTest runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the slot of the same name without it.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void describesTheTables_data();
    void describesTheTables();
    void sharedLayouts();
    void createBuildsEveryTable();
    void keysAreUnique();
    void shippedRows();
    void createRefusesAnExistingDatabase();
    void upgrade();
    void listsUseIndexes_data();
    void listsUseIndexes();
    void findIgnoresCase();
    void createOnServer();
    void upgradeOnServer();
};

// Facts read off the table descriptions, to catch slips in the description itself.
void TestSchema::describesTheTables_data()
{
    // The type is carried as an int so QFETCH and QCOMPARE work on a plain value rather than the
    // enum.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    // Rows are named "table.column" so a failure names the exact column; width defaults to 0,
    // which is what non-text columns and unbounded text are described with.
    auto row = [](const char *table, const char *column, ColType type, int width = 0) {
        QTest::addRow("%s.%s", table, column) << table << column << int(type) << width;
    };
    row("KX_ARCHIVE_TYPE_TABLE", "PRIOR_ID", ColType::Text, 16);
    row("KX_ARCHIVE_MASTER_TABLE", "ARCHIVE_NAME", ColType::Text, 180);
    row("KX_ARCHIVE_MASTER_TABLE", "TEXT_FIELD10", ColType::Text, 50);
    row("KX_ARCHIVE_MASTER_TABLE", "TEXT_FIELD12", ColType::Text, 160);
    row("KX_ARCHIVE_MASTER_TABLE", "NUMBER_FIELD6", ColType::Number);
    row("KX_ARCHIVE_MASTER_SHOW_TABLE", "TEXT_FIELD11", ColType::Text, 50);
    row("KX_ARCHIVE_DETAIL_TABLE", "DETAIL_TEXT_FIELD11", ColType::Text, 160);
    row("KX_ARCHIVE_DETAIL_TABLE", "DETAIL_DATE_FIELD4", ColType::Date);
    row("KX_ARCHIVE_LEND_TABLE", "RETURN_DATE", ColType::Date);
    row("KX_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_ORDER", ColType::Integer);
    row("KX_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID", ColType::Text, 16);
    row("KX_MARCHIVE_DETAIL_FILE_TABLE", "FILE_SAVE_NAME", ColType::Blob);
    row("SYS_ARCHIVE_DETAIL_FIELD_TABLE", "FIELD_ITERATION", ColType::Integer);
    row("KX_TEXT_FIELD12_TABLE", "TEXT_FIELD12", ColType::Text, 160);
    row("KX_DETAIL_TEXT_FIELD3_TABLE", "DETAIL_TEXT_FIELD3", ColType::Text, 50);
    row("KX_INTO_ARCHIVE_DETAIL_FIELD_TABLE", "FIELD_ORDER", ColType::Number);
    row("KX_INTO_ARCHIVE_SHOW_TABLE", "TEXT_NOTE", ColType::Text, 255);
    row("SYS_USER_TABLE", "USE_PASSWORD", ColType::Text, 128);
    row("SYS_RIGHT_TABLE", "DELETE_RIGHT", ColType::Text, 2);
    row("SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE", "FIELD_WIDTH", ColType::Number);
    row("SYS_PRINT_NAME_TABLE", "PRINT_ID", ColType::Text, 26);
    row("SYS_PRINT_TABLE", "BUTTOM_MARGIN", ColType::Number);
}

void TestSchema::describesTheTables()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, type);
    QFETCH(int, width);
    // QVERIFY ends the test on a null result before the comparisons below dereference it.
    const Column *c = FindColumn(table, column);
    QVERIFY(c);
    QCOMPARE(int(c->type), type);
    QCOMPARE(c->width, width);
}

// Fixed counts and layouts from the description: the master table has 31 columns, the intake and
// show tables repeat its names in the same order, and the lend table's key order is part of what
// is checked.
void TestSchema::sharedLayouts()
{
    QCOMPARE(Tables().size(), 72);
    const Table *master = FindTable("KX_ARCHIVE_MASTER_TABLE");
    QCOMPARE(master->columns.size(), 31);
    QCOMPARE(master->columns.first().name, QString("ARCHIVE_RECORD_ID"));
    // mid(27) of 31 columns takes positions 27 to 30, so the master table must end with exactly
    // these four columns in this order.
    QCOMPARE(Names(master->columns.mid(27)), QStringList({"EDIT_NAME", "EDIT_DATE", "CREATE_NAME", "CREATE_DATE"}));
    QCOMPARE(Names(FindTable("KX_TARCHIVE_MASTER_TABLE")->columns), Names(master->columns));
    QCOMPARE(Names(FindTable("KX_ARCHIVE_MASTER_SHOW_TABLE")->columns), Names(master->columns));
    QCOMPARE(FindTable("KX_ARCHIVE_DETAIL_TABLE")->columns.size(), 31);
    QCOMPARE(FindTable("KX_ARCHIVE_LEND_TABLE")->keys, QStringList({"LEND_ID", "ARCHIVE_RECORD_ID"}));
    // Twelve numbered lookup tables must exist for master text fields and twelve for detail text
    // fields.
    for (int i = 1; i <= 12; ++i) {
        QVERIFY(FindTable(QString("KX_TEXT_FIELD%1_TABLE").arg(i)));
        QVERIFY(FindTable(QString("KX_DETAIL_TEXT_FIELD%1_TABLE").arg(i)));
    }
    QCOMPARE(FindTable("SYS_QUERY_ARCHIVE_LEND_TABLE")->keys,
             QStringList({"USE_ID", "FORM_NAME", "DBGRID_NAME", "FIELD_NAME"}));
    // An empty key list means the table gets no primary key; keysAreUnique shows such a table
    // taking repeated rows.
    QVERIFY(FindTable("SYS_PRINT_DATA_TABLE")->keys.isEmpty());
}

// What the database holds matches the description: columns in order, types, primary keys.
void TestSchema::createBuildsEveryTable()
{
    MemoryDb m;
    QString error;
    // On failure the message Create writes through the optional error pointer is printed with the
    // test's failure.
    QVERIFY2(Create(m.db(), &error), qPrintable(error));
    QCOMPARE(m.userVersion(), Version());
    // Besides the described tables, only the full-text index (its own unit describes it).
    QStringList names;
    QSqlQuery tables(m.db());
    // sqlite_master lists every table, including the full-text index's own tables, which
    // IsIndexTable filters out so the count matches the description alone.
    QVERIFY(tables.exec("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (tables.next()) {
        if (!FullTextIndex::IsIndexTable(tables.value(0).toString()))
            names << tables.value(0).toString();
    }
    QCOMPARE(names.size(), int(Tables().size()));
    QVERIFY(FullTextIndex::Exists(m.db()));
    for (const Table &t : Tables()) {
        QSqlQuery q(m.db());
        QVERIFY(q.exec("PRAGMA table_info(" + t.name + ")"));
        int i = 0;
        // table_info walks columns in stored order; i counts the described ones, and the row just
        // past them must be the row version column, declared NOT NULL.
        while (q.next()) {
            // Stops the test if the table has more columns than described plus one, before at()
            // could read past the list.
            QVERIFY2(i <= t.columns.size(), qPrintable(t.name));
            if (i == t.columns.size()) {
                // Every row carries its version, which a save compares.
                QCOMPARE(q.value("name").toString(), QString("KX_ROW_VERSION"));
                QCOMPARE(q.value("notnull").toInt(), 1);
                ++i;
                continue;
            }
            const Column &c = t.columns.at(i++);
            QCOMPARE(q.value("name").toString(), c.name);
            QCOMPARE(q.value("type").toString(), ExpectedType(c));
            // pk is a column's 1-based position in the primary key and 0 for others; indexOf gives
            // -1 for a non-key, so +1 yields 0. For the lend table with keys LEND_ID,
            // ARCHIVE_RECORD_ID, ARCHIVE_RECORD_ID must report pk 2.
            QCOMPARE(q.value("pk").toInt(), int(t.keys.indexOf(c.name) + 1));
        }
        // Exactly the described columns plus the version, no fewer.
        QCOMPARE(i, int(t.columns.size()) + 1);
    }
    // No stored statement mentions NOCASE, so text keys and comparisons stay exact; an invalid
    // value means no row matched.
    QVERIFY(!m.value("SELECT sql FROM sqlite_master WHERE sql LIKE '%NOCASE%'").isValid());
}

void TestSchema::keysAreUnique()
{
    MemoryDb m;
    QVERIFY(Create(m.db()));
    // Rows differing only in user or only in program are accepted; repeating all three values is
    // refused.
    const QString right = "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID) VALUES ('%1', 1, %2)";
    QVERIFY(m.exec(right.arg("0001", "1")));
    QVERIFY(m.exec(right.arg("0001", "2")));
    QVERIFY(m.exec(right.arg("0002", "1")));
    QVERIFY(!m.exec(right.arg("0001", "1")));
    // Keys compare exactly: a differently cased text is another row.
    QVERIFY(m.exec("INSERT INTO KX_LEND_NAME_TABLE (LEND_NAME) VALUES ('abc')"));
    QVERIFY(m.exec("INSERT INTO KX_LEND_NAME_TABLE (LEND_NAME) VALUES ('ABC')"));
    QVERIFY(!m.exec("INSERT INTO KX_LEND_NAME_TABLE (LEND_NAME) VALUES ('abc')"));
    // A table without keys takes repeated rows.
    const QString mapping = "INSERT INTO KX_INTO_ARCHIVE_FIELD_TABLE (ARCHIVE_TYPE_ID, TABLE_FIELD_NAME) VALUES ('01', 'A')";
    QVERIFY(m.exec(mapping));
    QVERIFY(m.exec(mapping));
}

void TestSchema::shippedRows()
{
    MemoryDb m;
    QVERIFY(Create(m.db()));
    QSqlQuery q(m.db());
    // ORDER BY keeps the compared lists stable regardless of insertion order.
    QVERIFY(q.exec("SELECT COMPOSE_ID, COMPOSE_NAME FROM SYS_COMPOSE_TABLE ORDER BY COMPOSE_ID"));
    QStringList groups;
    while (q.next())
        groups << q.value(0).toString() + ' ' + q.value(1).toString();
    QCOMPARE(groups, QStringList({"1 档案管理", "2 系统管理"}));

    QVERIFY(q.exec("SELECT COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME, ADD_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT,"
                   " CURRENCY_RIGHT FROM SYS_PROGRAM_TABLE ORDER BY COMPOSE_ID, PROGRAM_ID"));
    QStringList programs;
    while (q.next()) {
        QStringList fields;
        // The eight selected fields of each program row, joined with single spaces to match the
        // expected strings.
        for (int i = 0; i < 8; ++i)
            fields << q.value(i).toString();
        programs << fields.join(' ');
    }
    QCOMPARE(programs, QStringList({
                           "1 1 档案类别资料录入编辑 是 是 是 否 否",
                           "1 2 档案资料录入编辑管理 是 是 是 否 是",
                           "1 3 档案明细资料查询管理 是 是 是 否 是",
                           "1 4 档案借阅记录查询管理 是 是 是 否 是",
                           "1 5 EXCEL资料导入管理 是 是 是 否 否",
                           "1 6 单位名称录入编辑 是 是 是 否 否",
                           "1 7 档案借阅管理 是 是 是 否 否",
                           "2 1 数据备份管理 是 是 是 否 否",
                           "2 2 过时数据删除 是 是 是 否 否", "2 3 操作日志查询 是 是 是 否 否",
                       }));
    // Found by the statements that use number literals.
    QCOMPARE(m.value("SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 2 AND PROGRAM_ID = 2").toString(),
             QString("过时数据删除"));
}

void TestSchema::createRefusesAnExistingDatabase()
{
    MemoryDb m;
    QVERIFY(Create(m.db()));
    // A changed row that must survive shows the refused Create neither rebuilt nor reseeded the
    // tables.
    QVERIFY(m.exec("UPDATE SYS_COMPOSE_TABLE SET COMPOSE_NAME = 'x' WHERE COMPOSE_ID = 1"));
    QString error;
    QVERIFY(!Create(m.db(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m.value("SELECT COMPOSE_NAME FROM SYS_COMPOSE_TABLE WHERE COMPOSE_ID = 1").toString(), QString("x"));
    // Still two groups: the refused call inserted no second copy of the shipped rows.
    QCOMPARE(m.value("SELECT COUNT(*) FROM SYS_COMPOSE_TABLE").toInt(), 2);
}

void TestSchema::upgrade()
{
    MemoryDb m;
    QString error;
    QVERIFY(Create(m.db()));
    // At the current version the call succeeds and leaves the database as it is.
    QVERIFY(Upgrade(m.db(), NoProgress(), &error)); // same version: nothing to do

    // An older database: a table and a column missing, a shipped row renamed, data present, and
    // no operations log.
    QVERIFY(OperationLog::DropTriggers(m.db()));
    for (const QString &table : {OperationLog::kLogTable, OperationLog::kPendingTable, OperationLog::kHeadTable})
        QVERIFY(m.exec("DROP TABLE " + table));
    QVERIFY(m.exec("DROP TABLE KX_LEND_NAME_TABLE"));
    QVERIFY(m.exec("ALTER TABLE KX_ARCHIVE_TYPE_TABLE DROP COLUMN NOTE"));
    QVERIFY(m.exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME) VALUES ('01', '文书')"));
    QVERIFY(m.exec("UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = '卷内文件查询管理' WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3"));
    QVERIFY(m.exec("DELETE FROM SYS_COMPOSE_TABLE WHERE COMPOSE_ID = 2"));
    // Without this index the upgrade has to recreate it, which the check after the upgrade
    // confirms.
    QVERIFY(m.exec("DROP INDEX IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_TYPE_ID"));
    // Before the lending program: lendings went with the register's rights.
    QVERIFY(m.exec("DELETE FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 7"));
    // U1 holds rights on the register program (2), U2 only on program 1; after the upgrade only U1
    // should hold rights on the lending program.
    QVERIFY(m.exec("INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,ADD_RIGHT,BROWSE_RIGHT,CURRENCY_RIGHT) "
                   "VALUES('U1',1,2,'是','是','否'), ('U2',1,1,'是','是','是')"));
    // Version 2 tells Upgrade which steps this database still needs.
    QVERIFY(m.exec("PRAGMA user_version = 2"));

    QVERIFY2(Upgrade(m.db(), NoProgress(), &error), qPrintable(error));
    // Lists by category find their rows through an index again.
    QCOMPARE(m.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                     "'IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_TYPE_ID'").toInt(), 1);
    QCOMPARE(m.userVersion(), Version());
    QCOMPARE(m.columnNames("KX_LEND_NAME_TABLE"), StoredNames("KX_LEND_NAME_TABLE"));
    // The log comes with its triggers: the next change is logged, and the chain starts whole.
    QVERIFY(m.exec("INSERT INTO SYS_ID_TABLE(NAME_ID, AUTO_ID) VALUES('档案编号', '是')"));
    // The insert lands in the pending table as action and key, showing the triggers were recreated
    // with the log tables.
    QCOMPARE(m.value("SELECT LOG_ACTION || RECORD_KEY FROM SYS_OPERATION_LOG_PENDING_TABLE").toString(),
             QString("增加档案编号"));
    {
        // Committing the transaction is what turns the pending entry into one log row, as the
        // count below shows.
        Engine::TTransaction sealing(m.db());
        QVERIFY(sealing.commit());
    }
    QCOMPARE(m.value("SELECT COUNT(*) FROM SYS_OPERATION_LOG_TABLE").toInt(), 1);
    QVERIFY(OperationLog::Verify(m.db()).whole);
    // Upgrading restores the missing column while keeping the row already present, the renamed
    // program's name, and recreating the deleted group and program.
    QVERIFY(m.columnNames("KX_ARCHIVE_TYPE_TABLE").contains("NOTE"));
    QCOMPARE(m.value("SELECT ARCHIVE_TYPE_NAME FROM KX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '01'").toString(),
             QString("文书"));
    QCOMPARE(m.value("SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3").toString(),
             QString("卷内文件查询管理"));
    QCOMPARE(m.value("SELECT COMPOSE_NAME FROM SYS_COMPOSE_TABLE WHERE COMPOSE_ID = 2").toString(), QString("系统管理"));
    // The ten shipped programs again, with the lending program restored.
    QCOMPARE(m.value("SELECT COUNT(*) FROM SYS_PROGRAM_TABLE").toInt(), 10);
    QCOMPARE(m.value("SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 7").toString(),
             QString("档案借阅管理"));
    // Whoever had the register's rights has them for lendings; nobody else gains any.
    QCOMPARE(m.value("SELECT USE_ID || ADD_RIGHT || BROWSE_RIGHT || CURRENCY_RIGHT FROM SYS_RIGHT_TABLE "
                     "WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 7").toString(),
             QString("U1是是否"));
    QCOMPARE(m.value("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE PROGRAM_ID = 7").toInt(), 1);
    // Upgrading again changes nothing.
    QVERIFY(m.exec(QString("PRAGMA user_version = %1").arg(Version())));
    QVERIFY(m.exec("DELETE FROM SYS_RIGHT_TABLE WHERE PROGRAM_ID = 7"));
    QVERIFY(Upgrade(m.db(), NoProgress(), &error));
    QCOMPARE(m.value("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE PROGRAM_ID = 7").toInt(), 0);

    // A database from before the attachment removal journal gains it.
    QVERIFY(m.exec("DROP TABLE KX_DATAFILE_REMOVE_TABLE"));
    // Version 5 is old enough for the upgrade to recreate the attachment removal journal with its
    // stored columns.
    QVERIFY(m.exec("PRAGMA user_version = 5"));
    QVERIFY2(Upgrade(m.db(), NoProgress(), &error), qPrintable(error));
    QCOMPARE(m.columnNames("KX_DATAFILE_REMOVE_TABLE"), StoredNames("KX_DATAFILE_REMOVE_TABLE"));

    // A database from before the row versions: every row gets version 0.
    QVERIFY(m.exec("CREATE TABLE OLD_USERS AS SELECT USE_ID, USE_NAME FROM SYS_USER_TABLE"));
    // The rebuilt table has every described column but no row version, as before row versions
    // existed; upgrading from 7 adds it and sets existing rows to 0.
    QVERIFY(m.exec("DROP TABLE SYS_USER_TABLE"));
    QVERIFY(m.exec("CREATE TABLE SYS_USER_TABLE (USE_ID VARCHAR(6), USE_NAME VARCHAR(20), USE_PASSWORD VARCHAR(128), "
                   "SYS_USER VARCHAR(2), STOP_RIGHT VARCHAR(4), NOTE VARCHAR(30), CREATE_NAME VARCHAR(20), "
                   "CREATE_DATE DATE, EDIT_NAME VARCHAR(20), EDIT_DATE DATE, PRIMARY KEY (USE_ID))"));
    QVERIFY(m.exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES ('A1', '甲')"));
    QVERIFY(m.exec("PRAGMA user_version = 7"));
    QVERIFY2(Upgrade(m.db(), NoProgress(), &error), qPrintable(error));
    QCOMPARE(m.value("SELECT KX_ROW_VERSION FROM SYS_USER_TABLE WHERE USE_ID = 'A1'").toInt(), 0);

    // A database from before the import example gets it (what a new database ships with); one
    // whose example table holds rows of its own keeps them.
    const QString example = "SELECT group_concat(TEXT_FIELD2, '|') FROM KX_INTO_ARCHIVE_SHOW_TABLE "
                            "WHERE TEXT_FIELD1 = 'TEXT_FIELD1'";
    // The shipped example rows for TEXT_FIELD1, joined with '|'; after emptying the table,
    // upgrading from 7 must bring back the same text.
    const QString shipped = m.value(example).toString();
    QVERIFY(shipped.startsWith("档案编号|WS-2024-0001"));
    QVERIFY(m.exec("DELETE FROM KX_INTO_ARCHIVE_SHOW_TABLE"));
    QVERIFY(m.exec("PRAGMA user_version = 7"));
    QVERIFY2(Upgrade(m.db(), NoProgress(), &error), qPrintable(error));
    QCOMPARE(m.value(example).toString(), shipped);
    QVERIFY(m.exec("DELETE FROM KX_INTO_ARCHIVE_SHOW_TABLE"));
    // A table that holds a row of its own is not refilled: only that one row is found after the
    // upgrade.
    QVERIFY(m.exec("INSERT INTO KX_INTO_ARCHIVE_SHOW_TABLE(TEXT_FIELD1,TEXT_FIELD2) VALUES('TEXT_FIELD1','自己的')"));
    QVERIFY(m.exec("PRAGMA user_version = 7"));
    QVERIFY(Upgrade(m.db(), NoProgress(), &error));
    QCOMPARE(m.value(example).toString(), QString("自己的"));

    // A database from a newer program is left alone.
    QVERIFY(m.exec(QString("PRAGMA user_version = %1").arg(Version() + 1)));
    // Cleared so the check below proves this call set the message.
    error.clear();
    QVERIFY(!Upgrade(m.db(), NoProgress(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m.userVersion(), Version() + 1);
}

void TestSchema::findIgnoresCase()
{
    // Lookups match names in any letter case and return the described, upper-case spelling;
    // unknown tables or columns, or a column of an unknown table, give null.
    const Table *t = FindTable("kx_Archive_Master_Table");
    QVERIFY(t);
    QCOMPARE(t->name, QString("KX_ARCHIVE_MASTER_TABLE"));
    const Column *c = FindColumn("sys_user_table", "Use_Password");
    QVERIFY(c);
    QCOMPARE(c->name, QString("USE_PASSWORD"));
    QVERIFY(!FindTable("KX_NO_SUCH_TABLE"));
    QVERIFY(!FindColumn("SYS_USER_TABLE", "NO_SUCH_COLUMN"));
    QVERIFY(!FindColumn("NO_SUCH_TABLE", "USE_ID"));
}

namespace {
// A new empty database on the test server, connected under its own name.
QSqlDatabase ServerDatabase(TestEnv &env)
{
    const Engine::TServerAddress address = env.createServerDatabase(false);
    QString error;
    // qFatal ends the whole run when the server cannot be reached, since no server test could go
    // on.
    if (!Engine::OpenServerConnection("schema_server", address, &error))
        qFatal("%s", qPrintable(error));
    // The false argument returns the connection opened above without opening it again.
    return QSqlDatabase::database("schema_server", false);
}

// As MemoryDb::value: the first field of the first row, or an invalid QVariant on failure or no
// row.
QVariant ServerValue(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}
} // namespace

// The same tables on the server: every described column and the engine's own two (the row's
// version, and its name for the lists), keys that refuse a repeated row, versions that move with
// every change, and texts that compare byte by byte as on the embedded engine.
void TestSchema::createOnServer()
{
    if (!TestEnv::OnServer())
        QSKIP("server only: the embedded engine's schema is checked by the tests above");
    TestEnv env(false);
    QSqlDatabase db = ServerDatabase(env);
    // Create is given an empty database, the same precondition it enforces on the embedded engine.
    QVERIFY(Engine::IsEmptyDatabase(db));
    QString error;
    QVERIFY2(Create(db, &error), qPrintable(error));
    // The server lists only the described tables; KX_SCHEMA_TABLE, which holds the version there,
    // is not among them, as checked below.
    QCOMPARE(Engine::ListTables(db).size(), Tables().size());
    for (const Table &t : Tables()) {
        // Sorted on both sides, so the check does not depend on the order the server reports
        // columns in.
        QStringList expected = Names(t.columns) << "KX_ROW_VERSION" << "KX_ROW_ID";
        expected.sort();
        QCOMPARE(Engine::ListColumns(t.name, db), expected);
    }
    QSqlQuery q(db);
    QVERIFY(q.exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES ('a', '甲'), ('B', '乙')"));
    QVERIFY(!q.exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES ('a', '丙')"));
    // The server's refusal of a repeated key is recognised as a duplicate, as the callers need.
    QCOMPARE(Engine::ErrorKind(q.lastError(), db), Engine::TErrorKind::Duplicate);
    QVERIFY(q.exec("UPDATE SYS_USER_TABLE SET NOTE = 'x' WHERE USE_ID = 'a'"));
    QVERIFY(q.exec("UPDATE SYS_USER_TABLE SET NOTE = 'y' WHERE USE_ID = 'a'"));
    // Two updates move the row's version from 0 to 2, while the untouched row stays at 0.
    QCOMPARE(ServerValue(db, "SELECT KX_ROW_VERSION FROM SYS_USER_TABLE WHERE USE_ID = 'a'").toInt(), 2);
    QCOMPARE(ServerValue(db, "SELECT KX_ROW_VERSION FROM SYS_USER_TABLE WHERE USE_ID = 'B'").toInt(), 0);
    // Byte order puts 'B' (0x42) before 'a' (0x61); a case-insensitive comparison would give 'a'.
    QCOMPARE(ServerValue(db, "SELECT MIN(USE_ID) FROM SYS_USER_TABLE").toString(), QString("B"));
    QCOMPARE(ServerValue(db, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE").toInt(), 10);
    QVERIFY(!Engine::ListTables(db).contains("KX_SCHEMA_TABLE"));
    // The query and database handle are released first so the connection is no longer in use when
    // it is removed.
    q.finish();
    q = QSqlQuery();
    db = QSqlDatabase();
    Engine::RemoveConnection("schema_server");
}

// An older server database is upgraded only while no other program is connected to it, and the
// others are named.
void TestSchema::upgradeOnServer()
{
    if (!TestEnv::OnServer())
        QSKIP("server only: the embedded engine's upgrade is checked by upgrade()");
    TestEnv env(false);
    QSqlDatabase db = ServerDatabase(env);
    QVERIFY(Create(db));
    // An older database has no operations log, nor its triggers on the columns.
    QVERIFY(OperationLog::DropTriggers(db));
    QVERIFY(QSqlQuery(db).exec("ALTER TABLE KX_ARCHIVE_TYPE_TABLE DROP COLUMN NOTE"));
    QVERIFY(QSqlQuery(db).exec("UPDATE KX_SCHEMA_TABLE SET VERSION = 7"));
    // A second connection to the same database, with a user announced on it, stands for another
    // program still connected.
    QVERIFY(Engine::OpenLike("schema_other", db));
    Engine::AnnounceUser("王五", QSqlDatabase::database("schema_other", false));
    QString error;
    // While it stays connected the upgrade is refused, and the message names the announced user
    // and this machine's host name.
    QVERIFY(!Upgrade(db, NoProgress(), &error));
    QVERIFY2(error.contains("王五 (电脑 " + QSysInfo::machineHostName() + ")"), qPrintable(error));
    // The refused upgrade changed nothing: the dropped column is still missing.
    QVERIFY(!Engine::ListColumns("KX_ARCHIVE_TYPE_TABLE", db).contains("NOTE"));
    Engine::RemoveConnection("schema_other");
    // Once the other connection is gone the same upgrade succeeds and stores the current version.
    QVERIFY2(Upgrade(db, NoProgress(), &error), qPrintable(error));
    QVERIFY(Engine::ListColumns("KX_ARCHIVE_TYPE_TABLE", db).contains("NOTE"));
    QCOMPARE(ServerValue(db, "SELECT VERSION FROM KX_SCHEMA_TABLE").toInt(), Version());
    db = QSqlDatabase();
    Engine::RemoveConnection("schema_server");
}

// Builds a main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"

void TestSchema::listsUseIndexes_data()
{
    // Statements as the lists read a page: their order, then the rowid.
    QTest::addColumn<QString>("sql");
    // Either an index name the plan must search through, or, when it starts with "SCAN ", the
    // whole plan expected word for word.
    QTest::addColumn<QString>("index");
    // The condition is joined right after "WHERE" with no space, so the text it returns must bring
    // its own separator.
    const QString category = TypeCodeConditionOf("001002");
    QTest::newRow("category count") << "SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE" + category
                                    << "IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_TYPE_ID";
    // Paging by row value: (ARCHIVE_ID, rowid) > the last row seen continues after it, and rowid
    // breaks ties between equal numbers.
    QTest::newRow("category by number, next page")
        << "SELECT * FROM KX_ARCHIVE_MASTER_TABLE INDEXED BY IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_ID WHERE" + category
               + " AND (ARCHIVE_ID, rowid) > ('WS-1', 5) ORDER BY ARCHIVE_ID, rowid LIMIT 256"
        << "IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_ID";
    // A large category's first page walks the number's index from its start.
    QTest::newRow("category by number, first page")
        << "SELECT * FROM KX_ARCHIVE_MASTER_TABLE INDEXED BY IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_ID WHERE" + category
               + " ORDER BY ARCHIVE_ID DESC, rowid DESC LIMIT 256"
        << "SCAN KX_ARCHIVE_MASTER_TABLE USING INDEX IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_ID";
    QTest::newRow("intake category count") << "SELECT COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE WHERE" + category
                                           << "IX_KX_TARCHIVE_MASTER_TABLE_ARCHIVE_TYPE_ID";
    // A prefix written as a range, from 'WS' up to but not including 'WT', so the index on the
    // number can be searched.
    QTest::newRow("number starts with")
        << "SELECT * FROM KX_ARCHIVE_MASTER_TABLE WHERE (ARCHIVE_ID >= 'WS' AND ARCHIVE_ID < 'WT') "
           "ORDER BY ARCHIVE_ID, rowid LIMIT 256"
        << "IX_KX_ARCHIVE_MASTER_TABLE_ARCHIVE_ID";
    QTest::newRow("items of an archive")
        << "SELECT * FROM KX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'R1' ORDER BY DETAIL_ARCHIVE_ID, rowid"
        << "IX_KX_ARCHIVE_DETAIL_TABLE_ARCHIVE_RECORD_ID_DETAIL_ARCHIVE_ID";
    QTest::newRow("lendings of an archive")
        << "SELECT * FROM KX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'R1' ORDER BY LEND_ID, rowid"
        << "IX_KX_ARCHIVE_LEND_TABLE_ARCHIVE_RECORD_ID_LEND_ID";
    QTest::newRow("lendings by date") << "SELECT * FROM KX_ARCHIVE_LEND_TABLE WHERE LEND_DATE >= '2024-01-01' "
                                         "ORDER BY LEND_DATE, rowid"
                                      << "IX_KX_ARCHIVE_LEND_TABLE_LEND_DATE";
    QTest::newRow("lendings overdue") << "SELECT * FROM KX_ARCHIVE_LEND_TABLE WHERE RETURN_LIMIT_DATE < '2024-01-01' "
                                         "AND RETURN_DATE IS NULL ORDER BY RETURN_LIMIT_DATE, rowid"
                                      << "IX_KX_ARCHIVE_LEND_TABLE_RETURN_LIMIT_DATE";
    // One row per attachment table: "KX_M" tables belong to a master row, the others to a detail
    // row. KX_DARCHIVE_MASTER_PICTURE_TABLE gives DETAIL_RECORD_ID and PICTURE_ORDER, so index
    // IX_KX_DARCHIVE_MASTER_PICTURE_TABLE_DETAIL_RECORD_ID_PICTURE_ORDER.
    for (const char *table : {"KX_MARCHIVE_MASTER_FILE_TABLE", "KX_MARCHIVE_MASTER_PICTURE_TABLE",
                              "KX_DARCHIVE_MASTER_FILE_TABLE", "KX_DARCHIVE_MASTER_PICTURE_TABLE"}) {
        const QString name = table;
        const QString owner = name.startsWith("KX_M") ? "ARCHIVE_RECORD_ID" : "DETAIL_RECORD_ID";
        const QString order = name.contains("FILE") ? "FILE_ORDER" : "PICTURE_ORDER";
        QTest::newRow(table) << "SELECT * FROM " + name + " WHERE " + owner + " = 'R1' ORDER BY " + order + ", rowid"
                             << "IX_" + name + "_" + owner + "_" + order;
    }
}

// Each list finds its rows through an index, in the index's order: no scan, no sort.
void TestSchema::listsUseIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    MemoryDb m;
    QVERIFY(Create(m.db()));
    QSqlQuery q(m.db());
    // Each EXPLAIN QUERY PLAN row carries its readable step in field 3; the steps are joined so
    // one message shows the whole plan.
    QVERIFY2(q.exec("EXPLAIN QUERY PLAN " + sql), qPrintable(q.lastError().text()));
    QStringList plan;
    while (q.next())
        plan << q.value(3).toString();
    const QString text = plan.join(" | ");
    // An expected scan must be the only step, matched exactly.
    if (index.startsWith("SCAN ")) {
        QVERIFY2(text == index, qPrintable(text));
    } else {
        // "INDEX name (" matches only a search on that exact index with its constraint, not a
        // longer index name; no SCAN and no TEMP B-TREE means no full pass and no separate sort.
        QVERIFY2(text.contains("INDEX " + index + " ("), qPrintable(text));
        QVERIFY2(!text.contains("SCAN") && !text.contains("TEMP B-TREE"), qPrintable(text));
    }
}
