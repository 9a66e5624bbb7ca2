/*
 * Checks the pick lists of allowed values, each tied to one column: only the columns the program
 * knows have a list, values must be unique and non-empty within one category's list of one column,
 * and changing or deleting a list value stamps the list row but never touches archives. Lookups
 * narrow a list by typed text and fill the field. The helpers open a TKXQuery set up by
 * PickList::SetUpQuery and add rows the way the list window's add and save commands do. They also
 * read back, through Engine::TranslateSql, the SQL that a chooser is handed, so each test sees
 * what the user would be offered.
 */
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/PickListLogic.h"
#include "support/TestSupport.h"

#include <QSqlQuery>
#include <QTest>

namespace {

// Dereferences ForColumn, so it is only used with columns known to have a list; ForColumn gives
// nothing for the others, as the first test shows.
TPickList List(const QString &column) { return *PickList::ForColumn(column); }

// Adds a value through the list window's data set, as its add and save commands do.
bool Add(TKXQuery &q, const QString &rootCode, const QString &value)
{
    if (!q.AppendRecord())
        return false;
    q.SetFieldText(PickList::kKeyColumn, rootCode);
    q.SetFieldText(q.FieldsData().first().FieldName, value);
    if (q.SaveRecord())
        return true;
    q.CancelRecord();
    return false;
}

// Walks the rows from the top and leaves the current row on the first match; returns false if no
// row holds the value.
bool Seek(TKXQuery &q, const QString &value)
{
    for (int row = 0; row < q.RecordCount(); ++row) {
        if (q.SetCurrentRow(row) && q.FieldText(q.FieldsData().first().FieldName) == value)
            return true;
    }
    return false;
}

bool Open(TKXQuery &q, const QString &column, const QString &rootCode, const QString &title)
{
    PickList::SetUpQuery(q, List(column), rootCode, title);
    return q.OpenQuery();
}

// The SQL is translated for the engine in use before running. A failed query yields an empty list.
QStringList Texts(const QString &sql)
{
    QStringList out;
    QSqlQuery q(Engine::Database());
    if (q.exec(Engine::TranslateSql(sql))) {
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

} // namespace

class TestPickList : public QObject {
    Q_OBJECT
private slots:
    void onlyTheProgramsListsReachSql();
    void valuesBelongToOneCategoryAndColumn();
    void maintenanceLeavesArchivesAlone();
    void lookups();
    void borrowerListSearch();
};

void TestPickList::onlyTheProgramsListsReachSql()
{
    // Exactly 24 columns have lists, and a column name is matched case-insensitively, as
    // "text_field3" shows.
    QCOMPARE(PickList::All().size(), 24);
    QCOMPARE(List("text_field3").Table, QString("KX_TEXT_FIELD3_TABLE"));
    QCOMPARE(List("DETAIL_TEXT_FIELD12").Column, QString("DETAIL_TEXT_FIELD12"));
    // Refused: a column with no list, field numbers outside the lists, a date column, and names
    // with SQL text appended.
    for (const QString &bad : QStringList{"ARCHIVE_ID", "TEXT_FIELD13", "TEXT_FIELD0", "DATE_FIELD1",
                               "TEXT_FIELD1 WHERE 1=1", "TEXT_FIELD1;DROP TABLE X"})
        QVERIFY2(!PickList::ForColumn(bad), qPrintable(bad));
    TestEnv env;
    QString text = "x", flag = "1";
    // Looking up on a column with no list fails before any chooser is needed and leaves the text
    // and the flag as they were.
    QVERIFY(!PickList::Lookup("ARCHIVE_NAME", text, flag, "名称", "001", {}));
    QCOMPARE(text, QString("x"));
    QCOMPARE(flag, QString("1"));
}

void TestPickList::valuesBelongToOneCategoryAndColumn()
{
    TestEnv env;
    TKXQuery level;
    QVERIFY(Open(level, "TEXT_FIELD1", "001", "保密等级"));
    QVERIFY(Add(level, "001", "秘密"));
    QVERIFY(Add(level, "001", "绝密"));
    // A new list row is stamped with the session's user and work date.
    QCOMPARE(level.FieldText("CREATE_NAME"), UserName);
    QCOMPARE(level.FieldText("CREATE_DATE"), WorkDate);

    // Twice in one list is refused with the title.
    QVERIFY(!Add(level, "001", "秘密"));
    QCOMPARE(env.ui.last(), QString("保密等级重复"));
    // An empty entry is refused too.
    QVERIFY(!Add(level, "001", ""));
    QCOMPARE(env.ui.last(), QString("保密等级必须有一个值"));

    // The same value in another category's list, and in another column's list, is fine.
    TKXQuery other;
    QVERIFY(Open(other, "TEXT_FIELD1", "002", "保密等级"));
    QCOMPARE(other.RecordCount(), 0);
    QVERIFY(Add(other, "002", "秘密"));
    TKXQuery place;
    QVERIFY(Open(place, "TEXT_FIELD2", "001", "存放位置"));
    QVERIFY(Add(place, "001", "秘密"));
    TKXQuery detail;
    QVERIFY(Open(detail, "DETAIL_TEXT_FIELD1", "001", "密级"));
    QVERIFY(Add(detail, "001", "秘密"));

    QCOMPARE(PickList::Values(List("TEXT_FIELD1"), "001"), (QStringList{"秘密", "绝密"}));
    QCOMPARE(PickList::Values(List("TEXT_FIELD1"), "002"), QStringList{"秘密"});
    QCOMPARE(PickList::Values(List("DETAIL_TEXT_FIELD1"), "001"), QStringList{"秘密"});
}

void TestPickList::maintenanceLeavesArchivesAlone()
{
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,TEXT_FIELD1) "
                                   "VALUES('A1','001','秘密')"));
    TKXQuery q;
    QVERIFY(Open(q, "TEXT_FIELD1", "001", "保密等级"));
    QVERIFY(Add(q, "001", "秘密"));
    QVERIFY(Add(q, "001", "机密"));

    // Renaming a value: the list row changes (stamped), the archive keeps its text.
    QVERIFY(Seek(q, "秘密"));
    QVERIFY(q.EditRecord());
    q.SetFieldText("TEXT_FIELD1", "秘密级");
    QVERIFY(q.SaveRecord());
    // The rename shows up in the list and is stamped with the current user as editor.
    QCOMPARE(PickList::Values(List("TEXT_FIELD1"), "001"), (QStringList{"机密", "秘密级"}));
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT EDIT_NAME FROM KX_TEXT_FIELD1_TABLE WHERE TEXT_FIELD1 = '秘密级'"),
             UserName);

    // Renaming onto another value of the list is refused.
    QVERIFY(q.EditRecord());
    q.SetFieldText("TEXT_FIELD1", "机密");
    QVERIFY(!q.SaveRecord());
    QCOMPARE(env.ui.last(), QString("保密等级重复"));
    q.CancelRecord();

    // Deleting a value leaves archives carrying it untouched.
    QVERIFY(Seek(q, "秘密级"));
    // The queued answer says yes to the deletion's confirmation question.
    env.ui.answers.enqueue(true);
    QVERIFY(q.DeleteRecord());
    QCOMPARE(PickList::Values(List("TEXT_FIELD1"), "001").size(), 1);
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT TEXT_FIELD1 FROM KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"),
             QString("秘密"));
}

void TestPickList::lookups()
{
    TestEnv env;
    // Values are quoted with Engine::QuotedStr, so O'Brien室 is stored with its quote.
    for (const char *value : {"甲库", "乙库", "甲库二层", "O'Brien室"})
        QVERIFY(ExecSQL(kDatabaseName, QString("INSERT INTO KX_TEXT_FIELD2_TABLE(ARCHIVE_TYPE_ID,TEXT_FIELD2) VALUES"
                                               "('001',%1)")
                                           .arg(Engine::QuotedStr(value))));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_TEXT_FIELD2_TABLE(ARCHIVE_TYPE_ID,TEXT_FIELD2) VALUES('002','丙库')"));

    QStringList offered;
    QString shownTitle;
    QString pick;
    // The chooser records the rows the lookup's SQL returns and the title shown with them. An
    // empty pick acts as a cancelled choice.
    const TValueChooser chooser = [&](const QString &sql, const QString &title, QString *chosen) {
        offered = Texts(sql);
        shownTitle = title;
        if (pick.isEmpty())
            return false;
        *chosen = pick;
        return true;
    };

    // Empty text: the whole list of the category; a cancelled choice changes nothing.
    QString text, flag = "1";
    // With empty text, all four values of category 001 are offered; 丙库 belongs to 002 and stays
    // out.
    QVERIFY(!PickList::Lookup("TEXT_FIELD2", text, flag, "存放位置", "001", chooser));
    QCOMPARE(offered.size(), 4);
    QVERIFY(!offered.contains("丙库"));
    QCOMPARE(shownTitle, QString("存放位置"));
    QCOMPARE(flag, QString("1"));

    // Typed text narrows the list; a pick fills the text and clears the flag.
    text = "甲";
    pick = "甲库二层";
    QVERIFY(PickList::Lookup("TEXT_FIELD2", text, flag, "存放位置", "001", chooser));
    QCOMPARE(offered, (QStringList{"甲库", "甲库二层"}));
    QCOMPARE(text, QString("甲库二层"));
    QCOMPARE(flag, QString("0"));

    // A quote in the typed text is matched as text and finds O'Brien室.
    text = "O'B";
    QVERIFY(PickList::Lookup("TEXT_FIELD2", text, flag, "存放位置", "001", chooser));
    QCOMPARE(offered, QStringList{"O'Brien室"});

    // Nothing matches: the chooser is not shown.
    offered.clear();
    text = "丁";
    // With no match the chooser is never called, a message names the list, and the typed text is
    // left as it was.
    QVERIFY(!PickList::Lookup("TEXT_FIELD2", text, flag, "存放位置", "001", chooser));
    QVERIFY(offered.isEmpty());
    QCOMPARE(env.ui.last(), QString("不能找到符合查找条件的存放位置"));
    QCOMPARE(text, QString("丁"));
}

void TestPickList::borrowerListSearch()
{
    TestEnv env;
    TKXQuery q;
    // The borrower list takes no category, so the root code is empty throughout.
    PickList::SetUpQuery(q, PickList::LendNames(), {}, "借阅人员");
    QVERIFY(q.OpenQuery());
    QVERIFY(Add(q, {}, "张三"));
    QVERIFY(Add(q, {}, "张三丰"));
    QVERIFY(Add(q, {}, "李'四"));
    QVERIFY(!Add(q, {}, "张三"));
    QCOMPARE(env.ui.last(), QString("借阅人员重复"));
    QCOMPARE(Texts(PickList::SearchSql(PickList::LendNames(), "张")), (QStringList{"张三", "张三丰"}));
    // Searching for a single quote returns just the one name that contains it.
    QCOMPARE(Texts(PickList::SearchSql(PickList::LendNames(), "'")), QStringList{"李'四"});
}

QTEST_MAIN(TestPickList)
#include "tst_picklist.moc"
