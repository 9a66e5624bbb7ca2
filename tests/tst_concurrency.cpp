// Several programs on one archive: two connections editing and deleting the same row, programs
// saving at the same moment (numbers and keys stay unique), a server that goes away and comes
// back, and work that needs the database alone. Runs on both engines; what only the server can
// show says so.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "maintenance/DeleteDataLogic.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <memory>

namespace {

const QString kOther = QStringLiteral("other_program");

// The user list as a window sets it up, on a connection of its own.
std::unique_ptr<TKXQuery> UserQuery(const QString &connection = kDatabaseName)
{
    auto q = std::make_unique<TKXQuery>();
    q->SetDatabaseName(connection);
    QuerySetup::WritesTable(*q, "SYS_USER_TABLE", {"USE_ID"});
    q->SetSql("SELECT * FROM SYS_USER_TABLE ORDER BY USE_ID");
    return q;
}

QString Cell(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

qint64 Count(const QString &sql) { return Cell(sql).toLongLong(); }

// A second program on the same database.
void OpenOther()
{
    QString error;
    QVERIFY2(Engine::OpenLike(kOther, Engine::Database(), &error), qPrintable(error));
}

// The user list open in this program and in another one.
struct TwoLists {
    std::unique_ptr<TKXQuery> mine = UserQuery();
    std::unique_ptr<TKXQuery> theirs = UserQuery(kOther);
    bool open() { return Engine::OpenLike(kOther, Engine::Database()) && mine->OpenQuery() && theirs->OpenQuery(); }
    // Open, and this user has begun typing a note into the first row.
    bool openTypingMine(const QString &note)
    {
        return open() && mine->EditRecord() && mine->SetFieldText(QStringLiteral("NOTE"), note);
    }
};

} // namespace

class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Engine::RemoveConnection(kOther); }
    void editedElsewhereIsRefused();
    void deletedElsewhereIsRefused();
    void deleteOfARowChangedElsewhere();
    void editStartsFromTheStoredRow();
    void programsSavingAtOnce();
    void aloneNamesTheOthers();
    void serverGoesAwayAndComesBack();
};

// Two programs edit the same row: the later save is refused, the first one's edit stays, and what
// the second user typed stays in the window; saving again writes it knowingly.
void TestConcurrency::editedElsewhereIsRefused()
{
    TestEnv env;
    env.addUser("U1", "张三", "pw");
    TwoLists lists;
    QVERIFY(lists.openTypingMine("我的"));
    QVERIFY(lists.theirs->EditRecord());
    QVERIFY(lists.theirs->SetFieldText("NOTE", "别人的"));
    QVERIFY(lists.theirs->SaveRecord());

    QVERIFY(!lists.mine->SaveRecord());
    QCOMPARE(env.ui.last(), QString("该记录已被其它用户修改"));
    QCOMPARE(Cell("SELECT NOTE FROM SYS_USER_TABLE"), QString("别人的"));
    QCOMPARE(lists.mine->state(), TKXQuery::State::Edit);
    QCOMPARE(lists.mine->FieldText("NOTE"), QString("我的"));

    QVERIFY(lists.mine->SaveRecord());
    QCOMPARE(Cell("SELECT NOTE FROM SYS_USER_TABLE"), QString("我的"));
}

void TestConcurrency::deletedElsewhereIsRefused()
{
    TestEnv env;
    env.addUser("U1", "张三", "pw");
    TwoLists lists;
    QVERIFY(lists.openTypingMine("我的"));
    lists.theirs->NoDeleteConfirm = true;
    QVERIFY(lists.theirs->DeleteRecord());

    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!lists.mine->SaveRecord());
        QCOMPARE(env.ui.last(), QString("该记录已被其它用户删除"));
        QCOMPARE(lists.mine->FieldText("NOTE"), QString("我的"));
    }
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 0);
}

// A row changed elsewhere is not deleted unseen.
void TestConcurrency::deleteOfARowChangedElsewhere()
{
    TestEnv env;
    env.addUser("U1", "张三", "pw");
    env.addUser("U2", "李四", "pw");
    TwoLists lists;
    QVERIFY(lists.open());
    auto &mine = lists.mine;
    auto &theirs = lists.theirs;
    // This list shows the row as it was.
    QCOMPARE(mine->FieldText("NOTE"), QString());
    QVERIFY(theirs->EditRecord());
    QVERIFY(theirs->SetFieldText("NOTE", "别人改过"));
    QVERIFY(theirs->SaveRecord());
    mine->NoDeleteConfirm = true;
    QVERIFY(!mine->DeleteRecord());
    QCOMPARE(env.ui.last(), QString("该记录已被其它用户修改"));
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 2);
    QCOMPARE(mine->FieldText("NOTE"), QString("别人改过"));

    // Deleted there first: the delete here finds no row and fails, as a save would.
    QVERIFY(theirs->Last());
    theirs->NoDeleteConfirm = true;
    QVERIFY(theirs->DeleteRecord());
    QVERIFY(mine->Last());
    mine->NoDeleteConfirm = true;
    QVERIFY(!mine->DeleteRecord());
    QCOMPARE(env.ui.last(), QString("数据删除过程发生错误"));
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 1);
}

// Editing begins from the row as stored now, and a row gone since the list was read says so.
void TestConcurrency::editStartsFromTheStoredRow()
{
    TestEnv env;
    env.addUser("U1", "张三", "pw");
    env.addUser("U2", "李四", "pw");
    auto mine = UserQuery();
    QVERIFY(mine->OpenQuery());
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_USER_TABLE SET NOTE = '新的' WHERE USE_ID = 'U1'"));
    QVERIFY(mine->EditRecord());
    QCOMPARE(mine->FieldText("NOTE"), QString("新的"));
    QVERIFY(mine->SetFieldText("USE_NAME", "张三丰"));
    QVERIFY(mine->SaveRecord());
    QCOMPARE(Cell("SELECT NOTE FROM SYS_USER_TABLE WHERE USE_ID = 'U1'"), QString("新的"));

    QVERIFY(ExecSQL(kDatabaseName, "DELETE FROM SYS_USER_TABLE WHERE USE_ID = 'U2'"));
    QVERIFY(mine->Last());
    QVERIFY(!mine->EditRecord());
    QCOMPARE(env.ui.last(), QString("该记录已被其它用户删除"));
    QCOMPARE(mine->RecordCount(), 1);
    QCOMPARE(mine->state(), TKXQuery::State::Browse);
}

// Two programs save 1,000 archives, each with an item and a lending, at the same time: every
// number and key is unique, nothing is lost and nothing that should pass is refused.
void TestConcurrency::programsSavingAtOnce()
{
    TestEnv env;
    for (const char *name : {"档案编号", "档案明细编号", "档案借阅编号"})
        SaveSetting(QString::fromUtf8(name), QStringLiteral("是"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,PRIOR_ID) "
                                   "VALUES('001','文书','G001')"));
    Engine::Disconnect();
    constexpr int kEach = 1000;
    QList<QProcess *> programs;
    for (const QString tag : {"P1", "P2"}) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(KX_SAVER), {QString::number(kEach), tag});
        programs << p;
    }
    for (QProcess *p : std::as_const(programs)) {
        QVERIFY(p->waitForFinished(600000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        const QString messages = QString::fromUtf8(p->readAllStandardError().left(2000));
        QVERIFY2(p->exitCode() == 0, qPrintable(messages));
        QVERIFY2(out == QString("saved %1 %1 %1 0").arg(kEach), qPrintable(out + '\n' + messages));
    }
    QVERIFY(Engine::Connect(env.dataPath()));
    const qint64 total = 2 * kEach;
    for (const auto &[table, column] :
         {std::pair{"KX_ARCHIVE_MASTER_TABLE", "ARCHIVE_ID"}, std::pair{"KX_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID"},
          std::pair{"KX_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID"}, std::pair{"KX_ARCHIVE_LEND_TABLE", "LEND_ID"}}) {
        const QString from = QString(" FROM ") + table;
        QCOMPARE(Count("SELECT COUNT(*)" + from), total);
        QCOMPARE(Count(QString("SELECT COUNT(DISTINCT ") + column + ")" + from), total);
    }
    // Each archive's one item is its number 0001; the archive numbers run without a gap.
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_ID = '0001'"), total);
    QCOMPARE(Cell("SELECT MAX(ARCHIVE_ID) FROM KX_ARCHIVE_MASTER_TABLE"),
             WorkDate.left(4) + QString::number(total).rightJustified(6, '0'));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_DETAIL_TABLE D WHERE NOT EXISTS (SELECT 1 FROM "
                   "KX_ARCHIVE_MASTER_TABLE A WHERE A.ARCHIVE_RECORD_ID = D.ARCHIVE_RECORD_ID)"),
             0);
}

// Deleting outdated data needs the database alone: on the server the others are named; the
// embedded engine holds its file exclusively while the deletion runs.
void TestConcurrency::aloneNamesTheOthers()
{
    TestEnv env;
    QCOMPARE(DeleteData::AloneRefusal(), QString());
    OpenOther();
    if (!TestEnv::OnServer()) {
        // The engine's own lock: a deletion cannot begin while another program writes.
        QSqlQuery lock(QSqlDatabase::database(kOther, false));
        QVERIFY(lock.exec("BEGIN IMMEDIATE"));
        Engine::TExclusiveUse alone;
        QVERIFY(!alone.active());
        QVERIFY(lock.exec("ROLLBACK"));
        return;
    }
    Engine::AnnounceUser("李四", QSqlDatabase::database(kOther, false));
    const QString refusal = DeleteData::AloneRefusal();
    QVERIFY2(refusal.contains("李四 (电脑 " + QSysInfo::machineHostName() + ")"), qPrintable(refusal));
    Engine::TExclusiveUse alone;
    QVERIFY(!alone.active());
    Engine::RemoveConnection(kOther);
    {
        Engine::TExclusiveUse nowAlone;
        QVERIFY(nowAlone.active());
        // Nobody connects while it is held.
        QString error;
        QVERIFY(!Engine::OpenLike(kOther, Engine::Database(), &error));
        QVERIFY2(error.contains("独占维护"), qPrintable(error));
        QVERIFY(nowAlone.commit());
    }
    QVERIFY(Engine::OpenLike(kOther, Engine::Database()));
}

// The server stops while two programs are connected and starts again: the save in between is
// refused with a clear message and keeps what was typed, nothing saved before is lost, and the
// next action connects again.
void TestConcurrency::serverGoesAwayAndComesBack()
{
    if (!TestEnv::OnServer())
        QSKIP("server only: the embedded engine has no server to lose");
    TestEnv env;
    OpenOther();
    auto mine = UserQuery();
    QVERIFY(mine->OpenQuery());
    QVERIFY(mine->AppendRecord());
    QVERIFY(mine->SetFieldText("USE_ID", "U1"));
    QVERIFY(mine->SetFieldText("USE_NAME", "张三"));
    QVERIFY(mine->SaveRecord());

    TestEnv::pauseServer();
    QVERIFY(mine->AppendRecord());
    QVERIFY(mine->SetFieldText("USE_ID", "U2"));
    QVERIFY(mine->SetFieldText("USE_NAME", "李四"));
    QVERIFY(!mine->SaveRecord());
    QVERIFY2(env.ui.last().startsWith("与数据库服务器的连接中断了"), qPrintable(env.ui.last()));
    QCOMPARE(mine->state(), TKXQuery::State::Insert);
    QCOMPARE(mine->FieldText("USE_NAME"), QString("李四"));
    TestEnv::resumeServer();

    QVERIFY(mine->SaveRecord());
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 2);
    QSqlQuery other(Engine::Connection(kOther));
    QVERIFY(other.exec("SELECT COUNT(*) FROM SYS_USER_TABLE") && other.next());
    QCOMPARE(other.value(0).toInt(), 2);
}

QTEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
