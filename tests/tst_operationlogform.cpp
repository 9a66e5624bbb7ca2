// "操作日志查询窗口": its filters, the changes of the current entry, printing for the administrator
// only, and the opening gate (administrators, and users given its right).
#include "app/MainCommandsUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/OperationLogUnit.h"
#include "data/SessionUnit.h"
#include "framework/KXMainUnit.h"
#include "support/TestSupport.h"
#include "users/OperationLogFormUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Three archives by 张三, one renamed by 李四, and a backup entry.
void LogSomeWork(TestEnv &env)
{
    // The fixture's three archives are logged under 张三. The user name then changes, so the rename
    // below is logged under 李四.
    UserName = QStringLiteral("张三");
    env.addArchives(1, 3);
    UserName = QStringLiteral("李四");
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE KX_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '新名' WHERE ARCHIVE_RECORD_ID = 'A00000002'"));
    // The backup note is the fifth entry and is tied to no table.
    QVERIFY(OperationLog::Note("备份", "备份到 x"));
}

// IsSystemUser is set before the form is built. Delete-on-close is turned off so that closing the
// window cannot free the object the unique_ptr still owns.
std::unique_ptr<TOperationLogForm> OpenLog(bool admin)
{
    IsSystemUser = admin;
    auto form = std::make_unique<TOperationLogForm>();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    return form;
}

} // namespace

class TestOperationLogForm : public QObject {
    Q_OBJECT
private slots:
    void filtersNarrowTheList();
    void printIsTheAdministrators();
    void gateLetsInAdministratorsAndTheRight();
};

void TestOperationLogForm::filtersNarrowTheList()
{
    TestEnv env;
    LogSomeWork(env);
    auto form = OpenLog(true);
    QCOMPARE(form->windowTitle(), QString("操作日志查询窗口"));
    // Three insertions, one rename and one backup make five entries.
    QCOMPARE(form->Query->RecordCount(), 5);
    // Newest first: the backup, then the rename with its change below the list.
    QCOMPARE(form->Query->FieldText("LOG_ACTION"), QString("备份"));
    // Moving to the second row, the rename, fills the changes box from that entry.
    QVERIFY(form->Query->Next());
    QCOMPARE(form->Memo_Changes->toPlainText(), QString("ARCHIVE_NAME: 档案名称2 ") + QString(40, QChar(u'文')) + " → 新名\n");

    struct Case {
        const char *user, *from, *to, *action, *archive;
        int rows;
    };
    const QString tomorrow = QDate::currentDate().addDays(1).toString("yyyy-MM-dd");
    // The dates are kept in QByteArrays that outlive the cases list, so the const char pointers
    // taken from them stay valid.
    const QByteArray todayText = QDate::currentDate().toString("yyyy-MM-dd").toUtf8();
    const QByteArray tomorrowText = tomorrow.toUtf8();
    // 张三 logged the three insertions. The only "修改" is 李四's rename. 编号2 has its insertion and its
    // rename. 李四 added nothing. Today to today holds all five entries, and from tomorrow none.
    const QList<Case> cases{{"张三", "", "", "全部", "", 3},
                            {"", "", "", "修改", "", 1},
                            {"", "", "", "全部", "编号2", 2},
                            {"李四", "", "", "增加", "", 0},
                            {"", todayText.constData(), todayText.constData(), "全部", "", 5},
                            {"", tomorrowText.constData(), "", "全部", "", 0}};
    for (const Case &c : cases) {
        form->Edit_User->setText(QString::fromUtf8(c.user));
        form->Edit_From->setText(QString::fromUtf8(c.from));
        form->Edit_To->setText(QString::fromUtf8(c.to));
        form->Combo_Action->setCurrentText(QString::fromUtf8(c.action));
        form->Edit_ArchiveId->setText(QString::fromUtf8(c.archive));
        form->Button_Query->click();
        QVERIFY2(form->Query->RecordCount() == c.rows, qPrintable(form->Label_Filter->text()));
    }
    // The filter label still describes the last case, which starts from tomorrow with no end date.
    QVERIFY(form->Label_Filter->text().startsWith("日期:" + tomorrow + "至"));
    // Typed text is a value, never SQL.
    form->Edit_From->clear();
    // A quote-laden name matches no user; it does not widen the list.
    form->Edit_User->setText("x' OR '1'='1");
    form->Button_Query->click();
    QCOMPARE(form->Query->RecordCount(), 0);
    form->Edit_User->clear();
    form->Edit_From->setText("2024-13-45");
    form->Button_Query->click();
    QCOMPARE(env.ui.last(), QString("日期格式错误,正确的日期如: 2024-01-31"));
    form->Edit_From->setText("2024-02-01");
    form->Edit_To->setText("2024-01-01");
    form->Button_Query->click();
    QCOMPARE(env.ui.last(), QString("结束日期不能早于开始日期"));
    // One archive's entries, as the register asks for them.
    auto one = OpenLog(true);
    one->ArchiveRecordId = "A00000001";
    one->Button_Query->click();
    QCOMPARE(one->Query->RecordCount(), 1);
}

void TestOperationLogForm::printIsTheAdministrators()
{
    TestEnv env;
    LogSomeWork(env);
    // As a non-administrator, printing is refused with a message.
    auto form = OpenLog(false);
    form->button_printClick();
    QCOMPARE(env.ui.last(), QString("只有系统管理员才能打印或导出操作日志"));
}

void TestOperationLogForm::gateLetsInAdministratorsAndTheRight()
{
    TestEnv env;
    // User 002 is not an administrator, so opening depends on a granted right alone.
    env.addUser("002", "张三", "pw", false);
    QMainWindow main;
    TKXMain manager(&main);
    manager.DataBaseName = kDatabaseName;
    TMainCommand log;
    // The command is found by its caption, and its form name is checked next.
    for (const TMainCommand &c : SystemCommands())
        if (c.caption == QString("操作日志查询"))
            log = c;
    QCOMPARE(log.formName, QString("OperationLogForm"));
    IsSystemUser = false;
    UserID = "002";
    // Without the right the window does not open, and the standard no-right message is shown.
    QVERIFY(!OpenDataWindow(manager, log, nullptr));
    QCOMPARE(env.ui.last(), NoRightMessage("操作日志查询"));
    // With the right granted, the same command opens a window, which is closed again.
    env.grant("002", 2, 3);
    QWidget *window = OpenDataWindow(manager, log, nullptr);
    QVERIFY(window);
    window->close();
}

QTEST_MAIN(TestOperationLogForm)
#include "tst_operationlogform.moc"
