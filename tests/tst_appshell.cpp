/*
 * Tests of the application shell, each making its own TestEnv whose RecordingUi collects the
 * messages checked. They cover how HandleApplicationError turns engine errors, conversion errors
 * and other exceptions into messages, and that an exception thrown in a click handler ends up as a
 * message. They also check when StartupOffers offers a backup and how many overdue lendings it
 * reminds of, that the error message window saves its lines, and that choosing the last input
 * method entry stores an empty choice.
 */
#include "app/AppErrorUnit.h"
#include "controls/ErrorMsgUnit.h"
#include "app/ImesFormUnit.h"
#include "app/StartupOffersLogic.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

class TestAppShell : public QObject {
    Q_OBJECT
private slots:
    void engineErrorsMapToMessages();
    void conversionErrors();
    void notifyCatchesHandlerErrors();
    void backupOfferConditions();
    void overdueReminder();
    void errorMessageWindowSaves();
    void inputMethodChoicePersists();
};

namespace {
// Runs sql, which must fail, and wraps the engine's error with the statement; the program aborts
// if it runs.
EDBEngineError failingStatement(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    if (q.exec(sql))
        qFatal("statement unexpectedly ran: %s", qPrintable(sql));
    return EDBEngineError(q.lastError(), sql);
}
} // namespace

void TestAppShell::engineErrorsMapToMessages()
{
    TestEnv env;
    // The second insert reuses NAME_ID 'x', so the engine reports a duplicate primary key.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_ID_TABLE(NAME_ID,AUTO_ID) VALUES('x','1')"));
    HandleApplicationError(failingStatement("INSERT INTO SYS_ID_TABLE(NAME_ID,AUTO_ID) VALUES('x','2')"));
    QCOMPARE(env.ui.texts(), QStringList{"数据库主键重复"});

    env.ui.clear();
    // An unknown table gives two messages: a general one, then an Error carrying the error code
    // and the statement.
    HandleApplicationError(failingStatement("SELECT * FROM NO_SUCH_TABLE"));
    QCOMPARE(env.ui.messages.size(), 2);
    QCOMPARE(env.ui.messages[0].text, QString("数据库操作错误"));
    QCOMPARE(env.ui.messages[1].kind, TUiSeam::Kind::Error);
    QVERIFY(env.ui.messages[1].text.contains("ErrorCode: ("));
    QVERIFY(env.ui.messages[1].text.contains("NO_SUCH_TABLE"));
}

void TestAppShell::conversionErrors()
{
    TestEnv env(false);
    // Known conversion messages become fixed texts, an unknown one passes through unchanged, and
    // any other exception is prefixed with "Exception:".
    HandleApplicationError(EConvertError("'2026-13-01' is not a valid date"));
    HandleApplicationError(EConvertError("Format '%d' invalid or incompatible with argument"));
    HandleApplicationError(EConvertError("'abc' is not a valid number"));
    HandleApplicationError(std::runtime_error("boom"));
    QCOMPARE(env.ui.texts(), (QStringList{"请按格式YYYY-MM-DD 输入日期", "指定的格式与参数类型不匹配!",
                                          "'abc' is not a valid number", "Exception:boom"}));
    QCOMPARE(env.ui.messages.last().kind, TUiSeam::Kind::Error);
}

void TestAppShell::notifyCatchesHandlerErrors()
{
    TestEnv env(false);
    QPushButton button;
    // The exception is thrown inside a slot during the click, so only the application's event
    // handling can turn it into the message checked.
    QObject::connect(&button, &QPushButton::clicked, [] { throw EConvertError("'x' is not a valid date"); });
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(env.ui.last(), QString("请按格式YYYY-MM-DD 输入日期"));
}

void TestAppShell::backupOfferConditions()
{
    TestEnv env;
    // On the server no backup is offered, whatever the argument.
    if (TestEnv::OnServer()) {
        // The backup file holds the embedded database: a server's backups are not offered here.
        QVERIFY(!StartupOffers::ShouldOfferBackup(true));
        return;
    }
    QVERIFY(StartupOffers::ShouldOfferBackup(true));
    // Only to users who may back up.
    QVERIFY(!StartupOffers::ShouldOfferBackup(false));
    // FirstRun alone blocks the offer; it is reset so the setting is tested on its own.
    FirstRun = true;
    QVERIFY(!StartupOffers::ShouldOfferBackup(true));
    FirstRun = false;
    SaveSetting("不自动数据备份", "是");
    QVERIFY(!StartupOffers::ShouldOfferBackup(true));
}

void TestAppShell::overdueReminder()
{
    TestEnv env;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_NAME) VALUES('A1','甲')"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_NAME) VALUES('A2','乙')"));
    auto lend = [](const char *id, const char *archive, const QString &due, const QString &returned) {
        return ExecSQL(kDatabaseName, QString("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,RETURN_LIMIT_DATE,RETURN_DATE) VALUES('%1','%2',%3,%4)")
                                          .arg(id, archive, Engine::SqlDate(due), Engine::SqlDate(returned)));
    };
    const QDate today = QDate::currentDate();
    // Of these four lendings, only L1 (due yesterday, not returned) is counted. L2 is returned, L3
    // is not yet overdue and L4 has no archive.
    QVERIFY(lend("L1", "A1", today.addDays(-1).toString(Qt::ISODate), ""));          // overdue
    QVERIFY(lend("L2", "A2", today.addDays(-30).toString(Qt::ISODate), "2026-01-01")); // returned
    QVERIFY(lend("L3", "A2", today.toString(Qt::ISODate), ""));                      // due today
    QVERIFY(lend("L4", "GONE", "2000-01-01", ""));                                   // no archive

    // Flipping either argument from (false, true) gives 0.
    QCOMPARE(StartupOffers::ReminderCount(false, true), 0); // reminder switched off
    SaveSetting("过期未还提醒", "是");
    QCOMPARE(StartupOffers::ReminderCount(false, true), 1);
    QCOMPARE(StartupOffers::ReminderCount(false, false), 0);
    QCOMPARE(StartupOffers::ReminderCount(true, true), 0);
    QVERIFY(StartupOffers::ReminderQuestion(1).startsWith("今天日期：" + today.toString("yyyy年MM月dd日") + "\r\n有 1 个借阅档案"));
}

void TestAppShell::errorMessageWindowSaves()
{
    TestEnv env(false);
    TErrorMsgForm form({"第一行", "第二行"}, "修复信息.txt");
    QCOMPARE(form.windowTitle(), QString("信息显示窗口"));
    const QString file = env.root() + "/out.txt";
    // The save dialog answers with this file; each line is written with a trailing newline.
    env.ui.saveFiles.enqueue(file);
    form.button_save->click();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QString("第一行\n第二行\n"));
}

void TestAppShell::inputMethodChoicePersists()
{
    TestEnv env(false);
    TImesForm form;
    QCOMPARE(form.windowTitle(), QString("输入法选择窗口"));
    // The list holds the system input methods plus 3 more entries; the last entry saves an empty
    // name to both ImeName and the setting.
    QCOMPARE(form.ListBox1->count(), TImesForm::SystemInputMethods().size() + 3);
    form.ListBox1->setCurrentRow(form.ListBox1->count() - 1);
    form.button_ok->click();
    QCOMPARE(ImeName, QString());
    QCOMPARE(ReadSetting("KXArchivesImes"), QString());
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

int main(int argc, char *argv[])
{
    // TKXApplication, not a plain QApplication, so the click test runs through the application's
    // own event handling.
    TKXApplication app(argc, argv);
    TestAppShell test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_appshell.moc"
