// User administration: the user list (add, edit, delete, duplicates, administrators, the
// initial password), the rights sheet (grants and revocations read back through the rights
// lookup, a failed write), the password change, the clean-up on close, printing and the menu.
#include "app/LogonCheckLogic.h"
#include "app/MainFormUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDBLookupUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/WidgetUiSeam.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/PasswordUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "framework/KXPageControlUnit.h"
#include "framework/KXRightUnit.h"
#include "printing/OwnPrintForm.h"
#include "search/FindSimpleDialogUnit.h"
#include "search/KXFindSimpleFormUnit.h"
#include "support/TestSupport.h"
#include "users/PasswordChangeUnit.h"
#include "users/UserFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

namespace {

// The administrator's number, added by OpenUsers and used by the tests to select, check and
// protect that user.
const QString kAdmin = QStringLiteral("A01");

QString UserColumn(const QString &id, const QString &column)
{
    QSqlQuery q(Engine::Database());
    q.prepare(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM SYS_USER_TABLE WHERE USE_ID = ?"));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Used for COUNT(*) queries; the numeric result is cut to int.
int Count(const QString &sql) { return int(GetSQLNumber(kDatabaseName, sql)); }

// Goes through ReadRights, the lookup the application itself uses, always in group 档案管理. The
// default program is the category program that most grant tests work on.
TRightSet Rights(const QString &user, const QString &program = QStringLiteral("档案类别资料录入编辑"))
{
    TRightSet rights;
    ReadRights(kDatabaseName, QStringLiteral("档案管理"), program, user, rights);
    return rights;
}

// The user window over the administrator A01 and the user 002, as A01.
std::unique_ptr<TUserForm> OpenUsers(TestEnv &env)
{
    // A01 keeps the default flag and 002 is added with false; the tests treat 002 (张三) as the
    // ordinary user. UserName is set before the form is built, and the saved rows carry it as
    // CREATE_NAME and EDIT_NAME.
    env.addUser(kAdmin, QStringLiteral("管理员"), QStringLiteral("pw"));
    env.addUser(QStringLiteral("002"), QStringLiteral("张三"), QStringLiteral("pw"), false);
    UserID = kAdmin;
    UserName = QStringLiteral("管理员");
    auto form = std::make_unique<TUserForm>();
    // With delete-on-close turned off, the unique_ptr stays the only owner, so a test can call
    // close() and still use the form or free it safely.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    return form;
}

// Matches on USE_ID and moves the current row. It returns false when no row matches, so
// QVERIFY(SelectUser(...)) stops the test instead of acting on whatever row is current.
bool SelectUser(TUserForm &form, const QString &id)
{
    for (int row = 0; row < form.Query->RecordCount(); ++row) {
        if (form.Query->ValueAt(row, QStringLiteral("USE_ID")).toString() == id)
            return form.Query->SetCurrentRow(row);
    }
    return false;
}

// Adds a user through the window: number and name typed, saved with F8.
void AddUser(TUserForm &form, const QString &id, const QString &name)
{
    form.button_add->click();
    // A QVERIFY inside a void helper only returns from the helper, and the calling test keeps
    // running. Whether the save succeeded is left for the caller to check.
    QVERIFY(form.Query->IsEditing());
    TypeInto(form.KXDBEdit1, id);
    TypeInto(form.KXDBEdit2, name);
    QTest::keyClick(&form, Qt::Key_F8);
}

// The row is made current and then clicked, because the form reacts to the click. QFAIL leaves
// only this helper, so a missing row is recorded and the caller goes on.
void ClickRow(TKXDBLookupListBox *list, const QString &text)
{
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, list->modelColumn());
        if (index.data().toString() == text) {
            list->setCurrentIndex(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
    }
    QFAIL(qPrintable("no row " + text));
}

// Returns the display texts of one column in row order, for comparing whole program lists.
QStringList Rows(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

// The rights sheet showing user's rights on the program of group "档案管理".
void ShowRights(TUserForm &form, const QString &userName, const QString &program)
{
    // Page 1 is the rights sheet. The activated signal is emitted by hand because setCurrentIndex
    // alone does not emit it, and the form loads the group's programs on that signal.
    form.PageControl1->setCurrentIndex(1);
    form.KXDBComboBoxCompose->setCurrentIndex(form.KXDBComboBoxCompose->findText(QStringLiteral("档案管理")));
    emit form.KXDBComboBoxCompose->activated(form.KXDBComboBoxCompose->currentIndex());
    // The user is chosen first, then the program; the check boxes only become usable once both are
    // chosen.
    ClickRow(form.KXDBListBoxUser, userName);
    ClickRow(form.KXDBListBoxProgram, program);
}

// Returns the boxes in CB order. As the tests read them, index 0 is edit (Add), 1 browse, 2 print
// and 3 verify.
QList<bool> Checked(const TUserForm &form)
{
    QList<bool> out;
    for (QCheckBox *box : form.CB)
        out << box->isChecked();
    return out;
}

} // namespace

class TestUsers : public QObject {
    Q_OBJECT
private slots:
    void addEditAndDeleteUsers();
    void duplicatesRefused();
    void administratorsKept();
    void numbersTheEngineCannotHold();
    void rightsGrantedAndRevoked();
    void rightsSheetListsEveryProgram();
    void rightsFollowTheHighlight_data();
    void rightsFollowTheHighlight();
    void failedRightWriteRestoresBox();
    void passwordChange_data();
    void passwordChange();
    void passwordMessagesStandClearOfTheInput();
    void passwordChangeFinishedWithEnter();
    void closeRemovesRowsOfDeletedUsers();
    void findAndPrintUserList();
    void menuCommands();
};

void TestUsers::addEditAndDeleteUsers()
{
    TestEnv env;
    auto form = OpenUsers(env);
    QCOMPARE(form->windowTitle(), QStringLiteral("用户管理"));
    QCOMPARE(form->PageControl1->tabText(0), QStringLiteral("用户列表"));
    // These are the two users OpenUsers put in.
    QCOMPARE(form->Query->RecordCount(), 2);

    // A new user: blanks around number and name dropped, the initial password stored as a hash.
    AddUser(*form, QStringLiteral(" 003 "), QStringLiteral(" 李四 "));
    QVERIFY(!form->Query->IsEditing());
    // The message gives the initial password, 111 while no setting is written, with a trailing
    // blank; it is compared exactly.
    QCOMPARE(env.ui.last(), QStringLiteral("新用户的口令是: 111 "));
    QCOMPARE(UserColumn("003", "USE_NAME"), QStringLiteral("李四"));
    QCOMPARE(UserColumn("003", "STOP_RIGHT"), QStringLiteral("有效"));
    QCOMPARE(UserColumn("003", "SYS_USER"), QStringLiteral("否"));
    QCOMPARE(UserColumn("003", "CREATE_NAME"), QStringLiteral("管理员"));
    const QString hash = UserColumn("003", "USE_PASSWORD");
    // Only an Argon2-encoded hash is stored. VerifyPassword accepts the initial password, and
    // logon finds the user by name with it.
    QVERIFY(hash.startsWith(QStringLiteral("$argon2")));
    QVERIFY(VerifyPassword(hash, QStringLiteral("111")));
    TLogonUser logged;
    QVERIFY(TLogonCheck::Find(QStringLiteral("李四"), QStringLiteral("111"), &logged));

    // The initial password is a setting; every user gets a salt of its own.
    WriteSetting(SettingName::InitialPassword, QStringLiteral("246"));
    AddUser(*form, QStringLiteral("004"), QStringLiteral("王五"));
    QCOMPARE(env.ui.last(), QStringLiteral("新用户的口令是: 246 "));
    QVERIFY(VerifyPassword(UserColumn("004", "USE_PASSWORD"), QStringLiteral("246")));

    // Editing: the number cannot change; the name can, stamped.
    QVERIFY(SelectUser(*form, "003"));
    form->button_edit->click();
    QVERIFY(form->Query->IsEditing());
    // While editing, the number field stays read-only, so an existing user's number cannot change.
    QVERIFY(form->KXDBEdit1->inputReadOnly());
    TypeInto(form->KXDBEdit2, QStringLiteral("李四四"));
    form->button_save->click();
    QVERIFY(!form->Query->IsEditing());
    QCOMPARE(UserColumn("003", "USE_NAME"), QStringLiteral("李四四"));
    QCOMPARE(UserColumn("003", "EDIT_NAME"), QStringLiteral("管理员"));
    // Saving a name change leaves the stored password hash untouched.
    QCOMPARE(UserColumn("003", "USE_PASSWORD"), hash);

    // Deleting asks; No keeps the user and the rights, Yes removes both.
    env.grant("003", 1, 1);
    QVERIFY(SelectUser(*form, "003"));
    // Each queued answer replies to one confirmation: false means No, and the next one, true,
    // means Yes.
    env.ui.answers.enqueue(false);
    form->button_delete->click();
    QCOMPARE(env.ui.last(), QStringLiteral("请确认是否删除 ?"));
    QCOMPARE(UserColumn("003", "USE_NAME"), QStringLiteral("李四四"));
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = '003'"), 1);
    env.ui.answers.enqueue(true);
    form->button_delete->click();
    QCOMPARE(UserColumn("003", "USE_NAME"), QStringLiteral("<none>"));
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = '003'"), 0);
    // Worked count: A01 and 002 plus 003 and 004 make 4, and deleting 003 leaves 3.
    QCOMPARE(form->Query->RecordCount(), 3);
}

void TestUsers::duplicatesRefused()
{
    TestEnv env;
    auto form = OpenUsers(env);
    struct Case {
        QString id, name, message;
    };
    // Logon takes a number or a name, so neither may be there twice.
    for (const Case &c : {Case{"002", QStringLiteral("赵六"), QStringLiteral("用户编号重复")},
                          Case{"005", QStringLiteral("张三"), QStringLiteral("用户名称重复")},
                          Case{"005", QStringLiteral(" 张三 "), QStringLiteral("用户名称重复")}}) {
        // The messages are cleared for each case, so only this attempt's messages are looked at.
        env.ui.clear();
        AddUser(*form, c.id, c.name);
        QVERIFY2(env.ui.texts().contains(c.message), qPrintable(c.id + c.name));
        // A refused save leaves the record in editing, so it is cancelled before the next case
        // starts.
        QVERIFY(form->Query->IsEditing());
        form->button_cancel->click();
    }
    // All three adds were refused, so only A01 and 002 remain.
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE"), 2);
    // Renaming a user onto another's name is refused as well.
    QVERIFY(SelectUser(*form, "002"));
    form->button_edit->click();
    TypeInto(form->KXDBEdit2, QStringLiteral("管理员"));
    env.ui.clear();
    form->button_save->click();
    // Exactly one message, and the save is refused.
    QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("用户名称重复")});
    form->button_cancel->click();
}

void TestUsers::administratorsKept()
{
    TestEnv env;
    auto form = OpenUsers(env);
    QVERIFY(SelectUser(*form, kAdmin));
    form->button_edit->click();
    // Typing 停用 into the combo box's line edit is what sets STOP_RIGHT.
    TypeInto(form->KXDBComboBox1->lineEdit(), QStringLiteral("停用"));
    form->button_save->click();
    QCOMPARE(env.ui.texts().first(), QStringLiteral("该用户是系统管理员,不能被停用"));
    // The refused save also ends the editing, and the stored state stays 有效.
    QVERIFY(!form->Query->IsEditing());
    QCOMPARE(UserColumn(kAdmin, "STOP_RIGHT"), QStringLiteral("有效"));

    env.ui.clear();
    QVERIFY(SelectUser(*form, kAdmin));
    form->button_delete->click();
    QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("该用户是系统管理员，不能被删除")});
    QCOMPARE(UserColumn(kAdmin, "USE_NAME"), QStringLiteral("管理员"));

    // An ordinary user can be disabled, and then cannot log on.
    QVERIFY(SelectUser(*form, "002"));
    form->button_edit->click();
    TypeInto(form->KXDBComboBox1->lineEdit(), QStringLiteral("停用"));
    form->button_save->click();
    QCOMPARE(UserColumn("002", "STOP_RIGHT"), QStringLiteral("停用"));
    TLogonUser logged;
    // A disabled user is not found, even with the right password.
    QVERIFY(!TLogonCheck::Find(QStringLiteral("002"), QStringLiteral("pw"), &logged));
}

void TestUsers::numbersTheEngineCannotHold()
{
    TestEnv env;
    // Stored before such numbers were refused: its number comes back changed (U+FFFF as U+FFFD).
    QSqlQuery q(Engine::Database());
    q.prepare(QStringLiteral("INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME,SYS_USER,STOP_RIGHT) VALUES(?,'王五','否','有效')"));
    const QString odd = QStringLiteral("009") + QChar(0xFFFF);
    q.addBindValue(odd);
    // The row is inserted directly, past the check the form now makes when saving.
    QVERIFY(q.exec());
    // Gives the odd number a rights row, so the failed delete can be seen keeping it.
    env.grant(odd, 1, 1);
    auto form = OpenUsers(env);
    // Deleting it says it failed, and the user and the rights stay. (The server gives such a
    // number back as stored.)
    if (!TestEnv::OnServer()) {
        // The row is found by name, because the number read back differs from the stored one.
        for (int row = 0; row < form->Query->RecordCount(); ++row) {
            if (form->Query->ValueAt(row, QStringLiteral("USE_NAME")).toString() == QStringLiteral("王五"))
                QVERIFY(form->Query->SetCurrentRow(row));
        }
        QCOMPARE(form->Query->FieldText(QStringLiteral("USE_NAME")), QStringLiteral("王五"));
        form->button_delete->click();
        QCOMPARE(env.ui.last(), QStringLiteral("数据删除过程发生错误"));
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_NAME = '王五'"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE"), 1);
        // Worked count: the odd user plus A01 and 002 make 3, all still there.
        QCOMPARE(form->Query->RecordCount(), 3);
    }
    // Such a number is not taken any more.
    env.ui.clear();
    AddUser(*form, QStringLiteral("010") + QChar(0xFFFF), QStringLiteral("赵六"));
    // The number is refused before anything is written, and the record stays in editing for
    // correction.
    QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("用户编号里有不能保存的特殊字符,请删除后再保存")});
    QVERIFY(form->Query->IsEditing());
    QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_NAME = '赵六'"), 0);
    form->button_cancel->click();
}

void TestUsers::rightsGrantedAndRevoked()
{
    TestEnv env;
    auto form = OpenUsers(env);
    // Before a user and a program are chosen the boxes are off.
    form->PageControl1->setCurrentIndex(1);
    QVERIFY(!form->GroupBox1->isEnabled());
    // On the rights sheet the list's tool bar actions are all off; ActionOf gives the action
    // behind each button.
    for (QToolButton *b : {form->button_add, form->button_edit, form->button_delete, form->button_find,
                           form->button_print})
        QVERIFY(!TUserForm::ActionOf(b)->isEnabled());

    ShowRights(*form, QStringLiteral("张三"), QStringLiteral("档案类别资料录入编辑"));
    QVERIFY(form->GroupBox1->isEnabled());
    // The category window has no verify and no currency right to give.
    QCOMPARE(form->CB[0]->text(), QStringLiteral(" 编辑"));
    QVERIFY(form->CB[0]->isEnabled() && form->CB[1]->isEnabled() && form->CB[2]->isEnabled());
    QVERIFY(!form->CB[3]->isEnabled() && !form->CB[4]->isEnabled());
    // Nothing has been granted to 张三 yet.
    QCOMPARE(Checked(*form), (QList<bool>{false, false, false, false, false}));

    // Editing needs browsing: both are written.
    form->CB[0]->click();
    // Ticking edit also ticks browse, and both are stored; print stays off.
    QCOMPARE(Checked(*form), (QList<bool>{true, true, false, false, false}));
    TRightSet r = Rights("002");
    QVERIFY(r.Found && r.Add && r.Browse && !r.Print);
    // Browsing stays while editing is granted.
    form->CB[1]->click();
    QVERIFY(form->CB[1]->isChecked());
    QVERIFY(Rights("002").Browse);

    // 全选 grants what the program offers, never verify.
    form->Button_All->click();
    r = Rights("002");
    // 全选 grants add, browse and print here, because verify and currency are disabled for this
    // program.
    QVERIFY(r.Add && r.Browse && r.Print && !r.Verify && !r.Currency);
    QVERIFY(!form->CB[3]->isChecked());
    // 反选 turns the boxes one by one: browse is still needed by print when its turn comes.
    form->Button_Invert->click();
    QCOMPARE(Checked(*form), (QList<bool>{false, true, false, false, false}));
    r = Rights("002");
    QVERIFY(r.Found && !r.Add && r.Browse && !r.Print);
    // With edit and print off, nothing needs browse any more, so unticking it stores the
    // revocation.
    form->CB[1]->click();
    QVERIFY(!Rights("002").Browse);

    // Another user's rights are read when that user is chosen; nothing was given to the admin here.
    form->CB[2]->click();
    ClickRow(form->KXDBListBoxUser, QStringLiteral("管理员"));
    QCOMPARE(Checked(*form), (QList<bool>{false, false, false, false, false}));
    ClickRow(form->KXDBListBoxUser, QStringLiteral("张三"));
    QCOMPARE(Checked(*form), (QList<bool>{false, true, true, false, false}));

    // Back on the list the tool bar works again.
    form->PageControl1->setCurrentIndex(0);
    // Leaving the rights sheet turns the tool bar actions on again.
    QVERIFY(TUserForm::ActionOf(form->button_add)->isEnabled());
}

void TestUsers::rightsSheetListsEveryProgram()
{
    TestEnv env;
    // The lending program is listed, with the boxes its own row offers.
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_PROGRAM_TABLE SET VERIFY_RIGHT = '是', CURRENCY_RIGHT = '是' "
                                   "WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 7"));
    auto form = OpenUsers(env);
    ShowRights(*form, QStringLiteral("张三"), QStringLiteral("档案借阅管理"));
    // All seven programs of the group are listed, in this order, including the lending one.
    QCOMPARE(Rows(form->KXDBListBoxProgram->model(), form->KXDBListBoxProgram->modelColumn()),
             (QStringList{"档案类别资料录入编辑", "档案资料录入编辑管理", "档案明细资料查询管理", "档案借阅记录查询管理",
                          "EXCEL资料导入管理", "单位名称录入编辑", "档案借阅管理"}));
    for (QCheckBox *box : form->CB)
        QVERIFY(box->isEnabled());
    // Granting verify also grants browse, but not edit.
    form->CB[3]->click();
    TRightSet r = Rights("002", QStringLiteral("档案借阅管理"));
    QVERIFY(r.Verify && r.Browse && !r.Add);

    // The other group lists its own programs; the boxes wait for a program.
    form->KXDBComboBoxCompose->setCurrentIndex(form->KXDBComboBoxCompose->findText(QStringLiteral("系统管理")));
    emit form->KXDBComboBoxCompose->activated(form->KXDBComboBoxCompose->currentIndex());
    QCOMPARE(Rows(form->KXDBListBoxProgram->model(), form->KXDBListBoxProgram->modelColumn()),
             (QStringList{"数据备份管理", "过时数据删除", "操作日志查询"}));
    // Changing the group clears the program choice, so the boxes stay off until a program is
    // clicked.
    QVERIFY(!form->GroupBox1->isEnabled());
    ClickRow(form->KXDBListBoxProgram, QStringLiteral("数据备份管理"));
    QVERIFY(form->GroupBox1->isEnabled());
}

void TestUsers::rightsFollowTheHighlight_data()
{
    // Each row gives one key or typed text and the user and program that must end up highlighted.
    QTest::addColumn<bool>("inPrograms"); // the keys go to the program list, else to the user list
    QTest::addColumn<int>("key");         // 0: the text is typed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("program");
    const QString first = QStringLiteral("档案类别资料录入编辑");
    // Users in the list: 张三, 李四 (highlighted at the start), 管理员.
    QTest::newRow("arrow down") << false << int(Qt::Key_Down) << QString() << "A01" << first;
    QTest::newRow("end") << false << int(Qt::Key_End) << QString() << "A01" << first;
    QTest::newRow("arrow up") << false << int(Qt::Key_Up) << QString() << "002" << first;
    QTest::newRow("home") << false << int(Qt::Key_Home) << QString() << "002" << first;
    QTest::newRow("type-ahead") << false << 0 << QStringLiteral("张") << "002" << first;
    QTest::newRow("program, arrow down") << true << int(Qt::Key_Down) << QString() << "003"
                                         << QStringLiteral("档案资料录入编辑管理");
}

void TestUsers::rightsFollowTheHighlight()
{
    QFETCH(bool, inPrograms);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, user);
    QFETCH(QString, program);
    TestEnv env;
    // A third user is added, so the highlight starts in the middle and can move both ways.
    env.addUser(QStringLiteral("003"), QStringLiteral("李四"), QStringLiteral("pw"), false);
    // What each may do already, so that the boxes tell whose rights they show.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,PRINT_RIGHT,BROWSE_RIGHT) "
                                   "VALUES('002',1,1,'是','是'),('003',1,2,'是','是')"));
    auto form = OpenUsers(env);
    ShowRights(*form, QStringLiteral("李四"), QStringLiteral("档案类别资料录入编辑"));
    // 李四 has nothing on the first program, so the starting boxes are all off.
    QCOMPARE(Checked(*form), (QList<bool>{false, false, false, false, false}));

    TKXDBLookupListBox *list = inPrograms ? form->KXDBListBoxProgram : form->KXDBListBoxUser;
    list->setFocus();
    // A key of 0 means the row's text is typed instead.
    if (key)
        QTest::keyClick(list, Qt::Key(key));
    else
        TypeText(list, typed);
    // The boxes show the highlighted user's rights on the highlighted program.
    const TRightSet before = Rights(user, program);
    // The boxes must match what is stored for the pair now highlighted, not for the pair that was
    // clicked.
    QCOMPARE(Checked(*form), (QList<bool>{before.Add, before.Browse, before.Print, false, false}));
    // A tick goes to them, and to nobody else.
    form->CB[0]->click();
    const TRightSet after = Rights(user, program);
    QVERIFY(after.Add && after.Browse);
    // Only 003's rights on the first program are checked, which is where a misplaced grant would
    // land.
    if (user != "003")
        QVERIFY(!Rights("003").Add);
}

void TestUsers::failedRightWriteRestoresBox()
{
    TestEnv env;
    auto form = OpenUsers(env);
    ShowRights(*form, QStringLiteral("张三"), QStringLiteral("档案类别资料录入编辑"));
    form->CB[2]->click(); // " 打印": print and browse stored
    QVERIFY(Rights("002").Print);
    // From now on the browse column cannot be written; edit needs it.
    QVERIFY(RefuseChanges("stop_browse", "UPDATE OF BROWSE_RIGHT", "SYS_RIGHT_TABLE"));
    form->CB[1]->click(); // unchecking browse is refused anyway: nothing written, nothing reported
    QVERIFY(env.ui.messages.isEmpty());
    form->CB[2]->click(); // print off: written
    QVERIFY(!Rights("002").Print);
    form->CB[1]->click(); // browse off fails
    QCOMPARE(env.ui.last(), QStringLiteral("权限保存过程发生错误"));
    // After the failed write the box is ticked again, so it matches what is still stored.
    QVERIFY(form->CB[1]->isChecked());
    QVERIFY(Rights("002").Browse);

    // A write of several rights is kept whole or not at all.
    QVERIFY(AllowChanges("stop_browse", "SYS_RIGHT_TABLE"));
    // Browse is cleared for every row. Clicking away and back makes the form read the boxes again
    // from the table.
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_RIGHT_TABLE SET BROWSE_RIGHT = '否'"));
    ClickRow(form->KXDBListBoxUser, QStringLiteral("管理员"));
    ClickRow(form->KXDBListBoxUser, QStringLiteral("张三"));
    QVERIFY(!form->CB[1]->isChecked());
    QVERIFY(RefuseChanges("stop_browse", "UPDATE OF BROWSE_RIGHT", "SYS_RIGHT_TABLE"));
    env.ui.clear();
    form->CB[0]->click(); // edit and browse: browse fails, edit is not kept either
    QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("权限保存过程发生错误")});
    // Every box is back off, and no partial grant of edit remains.
    QCOMPARE(Checked(*form), (QList<bool>{false, false, false, false, false}));
    QVERIFY(!Rights("002").Add);
}

void TestUsers::passwordChange_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // A blank old password counts as none; focus names the field that should hold the focus after
    // the refusal.
    QTest::newRow("no old") << " " << "new1" << "new1" << "必须输入老口令" << "KXEdit3";
    QTest::newRow("wrong old") << "pw2" << "new1" << "new1" << "错误的老口令" << "KXEdit3";
    QTest::newRow("no new") << "pw" << "" << "new1" << "必须输入新口令" << "KXEdit1";
    QTest::newRow("no confirmation") << "pw" << "new1" << "" << "必须输入新口令" << "KXEdit2";
    QTest::newRow("mismatch") << "pw" << "new1" << "new2" << "新口令与确认的新口令不一致" << "KXEdit1";
    // Blanks around the old and new passwords are dropped, so " new1 " matches "new1". An empty
    // focus marks the case that succeeds.
    QTest::newRow("changed") << " pw " << " new1 " << "new1" << "口令改变成功" << "";
}

void TestUsers::passwordChange()
{
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, again);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestEnv env;
    env.addUser(QStringLiteral("007"), QStringLiteral("赵六"), QStringLiteral("pw"), false);
    UserID = QStringLiteral("007");
    const QString before = UserColumn("007", "USE_PASSWORD");
    // A QPointer is used because the form deletes itself on success or on closing;
    // QTRY_VERIFY(!form) waits for that to happen.
    QPointer<TPasswordChangeForm> form = new TPasswordChangeForm;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), QStringLiteral("用户口令修改窗口"));
    QCOMPARE(form->KXEdit3->maxLength(), 10);
    form->KXEdit3->setText(old);
    form->KXEdit1->setText(fresh);
    form->KXEdit2->setText(again);
    // F3 is the confirm key.
    QTest::keyClick(form, Qt::Key_F3);
    QCOMPARE(env.ui.texts(), QStringList{message});
    // Success carries the sign of information, a refusal that of a warning.
    QCOMPARE(env.ui.messages.last().kind, focus.isEmpty() ? TUiSeam::Kind::Done : TUiSeam::Kind::Info);
    TLogonUser user;
    if (focus.isEmpty()) {
        QTRY_VERIFY(!form);
        const QString stored = UserColumn("007", "USE_PASSWORD");
        QVERIFY(stored.startsWith(QStringLiteral("$argon2")));
        QVERIFY(!stored.contains(QStringLiteral("new1")));
        QVERIFY(TLogonCheck::Find(QStringLiteral("赵六"), QStringLiteral("new1"), &user));
        QVERIFY(!TLogonCheck::Find(QStringLiteral("赵六"), QStringLiteral("pw"), &user));
        return;
    }
    QVERIFY(form->isVisible());
    QCOMPARE(form->focusWidget()->objectName(), focus);
    // A refused change leaves the stored hash as it was.
    QCOMPARE(UserColumn("007", "USE_PASSWORD"), before);
    // 关闭 clears the new passwords.
    QTest::keyClick(form, Qt::Key_F4);
    QTRY_VERIFY(!form);
}

void TestUsers::passwordChangeFinishedWithEnter()
{
    TestEnv env;
    env.addUser(QStringLiteral("007"), QStringLiteral("赵六"), QStringLiteral("pw"), false);
    UserID = QStringLiteral("007");
    QPointer<TPasswordChangeForm> form = new TPasswordChangeForm;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // The window opens with the focus on the old password.
    QCOMPARE(QApplication::focusWidget(), form->KXEdit3);
    // Typed and confirmed with the keyboard alone: Enter moves on, and on 确定[F3] presses it.
    for (const char *text : {"pw", "new1", "new1"}) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Three Enters move from field to field up to the button, and nothing has been submitted yet.
    QCOMPARE(QApplication::focusWidget(), form->Button_ok);
    QVERIFY(env.ui.messages.isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("口令改变成功")});
    QTRY_VERIFY(!form);
}

void TestUsers::passwordMessagesStandClearOfTheInput()
{
    TestEnv env;
    env.addUser(QStringLiteral("007"), QStringLiteral("赵六"), QStringLiteral("pw"), false);
    UserID = QStringLiteral("007");
    // The real widget seam is installed so that actual message boxes appear. Restore puts back the
    // seam that SetUi returned, on every exit from the test, including a failed check.
    TWidgetUiSeam seam;
    struct Restore {
        TUiSeam *previous;
        ~Restore() { SetUi(previous); }
    } restore{SetUi(&seam)};
    QPointer<TPasswordChangeForm> form = new TPasswordChangeForm;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QRect box, input;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Queues a handler for the next modal window. It records the box's frame, its icon and the
    // field's screen rectangle while the box is showing, then accepts the box.
    auto answer = [&](QLineEdit *edit) {
        OnNextModal([&, edit](QDialog *d) {
            auto *message = qobject_cast<QMessageBox *>(d);
            QVERIFY(message);
            // Under a window manager the title bar comes a moment after the box shows.
            if (QGuiApplication::platformName() == "xcb")
                QTest::qWait(500);
            box = message->frameGeometry();
            icon = message->icon();
            input = QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size());
            message->accept();
        });
    };
    // Each pass makes exactly one field wrong: a bad old password, an empty new one, or an empty
    // confirmation.
    for (QLineEdit *edit : {form->KXEdit3, form->KXEdit1, form->KXEdit2}) {
        form->KXEdit3->setText(edit == form->KXEdit3 ? QStringLiteral("bad") : QStringLiteral("pw"));
        form->KXEdit1->setText(edit == form->KXEdit1 ? QString() : QStringLiteral("new1"));
        form->KXEdit2->setText(edit == form->KXEdit2 ? QString() : QStringLiteral("new1"));
        answer(edit);
        QTest::keyClick(form, Qt::Key_F3);
        // The message box must not cover the field that needs correcting, and the focus must
        // return to that field.
        QVERIFY2(!box.intersects(input), qPrintable(edit->objectName()));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(form->focusWidget(), edit);
    }
    // KXEdit1 still holds new1 from the last pass. Filling the other two fields makes the change
    // succeed, with an information icon.
    form->KXEdit3->setText(QStringLiteral("pw"));
    form->KXEdit2->setText(QStringLiteral("new1"));
    answer(form->KXEdit3);
    QTest::keyClick(form, Qt::Key_F3);
    QCOMPARE(icon, QMessageBox::Information);
    QTRY_VERIFY(!form);
}

void TestUsers::closeRemovesRowsOfDeletedUsers()
{
    TestEnv env;
    auto form = OpenUsers(env);
    env.grant("002", 1, 1);
    // GONE has rights rows but no user row.
    env.grant("GONE", 1, 1);
    // Each table gets one layout row for each of the two users.
    for (const char *table : {"SYS_ARCHIVE_DBGRID_TABLE", "SYS_QUERY_ARCHIVE_LEND_TABLE"}) {
        for (const char *user : {"002", "GONE"})
            QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("INSERT INTO %1(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME) "
                                                          "VALUES('%2','F','G','X')")
                                               .arg(QLatin1StringView(table), QLatin1StringView(user))));
    }
    // Closing deletes the rows of users missing from the user table. 002 keeps its one row in each
    // table.
    QVERIFY(form->close());
    for (const char *table : {"SYS_RIGHT_TABLE", "SYS_ARCHIVE_DBGRID_TABLE", "SYS_QUERY_ARCHIVE_LEND_TABLE"}) {
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE USE_ID = 'GONE'").arg(QLatin1StringView(table))), 0);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE USE_ID = '002'").arg(QLatin1StringView(table))), 1);
    }
}

void TestUsers::findAndPrintUserList()
{
    TestEnv env;
    CompanyName = QStringLiteral("某某档案馆");
    // Users U01 to U34; only U34 is added with false in the last argument, and its row exports
    // with the state 停用.
    for (int i = 1; i <= 34; ++i)
        env.addUser(QStringLiteral("U%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("用户") + QString::number(i),
                    QStringLiteral("x"), false, i != 34);
    auto form = OpenUsers(env);
    QCOMPARE(form->Query->RecordCount(), 36);

    // 36 users: two pages, the second with one user and 34 empty rows.
    form->button_print->click();
    QPointer<TPrevForm> preview = form->findChild<TPrevForm *>();
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(preview->PageCount(), 2);
    TReportTemplate page;
    QVERIFY(preview->Pages().Page(1, page));
    QCOMPARE(page.Lines[1].Cells[0].Text, QStringLiteral("用户列表"));
    QCOMPARE(page.Lines[2].Cells.size(), 5);
    QCOMPARE(page.Lines[2].Cells[3].Text, QStringLiteral("注册日期"));
    QCOMPARE(page.Lines[3].Cells[0].Text, QStringLiteral("U34"));
    QCOMPARE(page.Lines[4].Cells[0].Text, QString());
    QCOMPARE(page.Lines.size(), 3 + 35 + 1);
    QCOMPARE(page.Lines.last().Cells[0].Text, QStringLiteral("共:2页"));
    // This change comes after printing, and the export must not show it (the note stays empty).
    QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_USER_TABLE SET NOTE = '备注' WHERE USE_ID = 'U34'"));

    // 导到Excel writes the printed users (a later change in the table is not in it).
    preview->Button_Excel->click();
    // opened records the one file that the export handed over to be opened.
    QCOMPARE(env.ui.opened.size(), 1);
    const TWorkbookResult book = Workbook::Read(env.ui.opened.first());
    QCOMPARE(book.sheet.columns, (QStringList{"用户编号", "用户姓名", "用户状态", "备注", "建档日期"}));
    // One row per printed user: row 35 is U34 and row 0 is 张三.
    QCOMPARE(book.sheet.rowCount(), 36);
    QStringList last;
    for (int column = 0; column < 5; ++column)
        last << book.sheet.text(35, column);
    QCOMPARE(last, (QStringList{"U34", "用户34", "停用", "", ""}));
    QCOMPARE(book.sheet.text(0, 1), QStringLiteral("张三"));
    // Removes the folder the export wrote.
    QDir(QFileInfo(env.ui.opened.first()).path()).removeRecursively();
    preview->close();

    // Find: the user named, and how many were found.
    OnNextModal([&form](QDialog *) {
        TKXFindSimpleForm *find = form->FindSimpleFormDialog->Form();
        QCOMPARE(find->windowTitle(), QStringLiteral("用户查找窗口"));
        find->ComboBox1->setCurrentIndex(find->ComboBox1->findText(QStringLiteral("用户姓名")));
        find->ComboBox2->setCurrentIndex(find->ComboBox2->findText(QStringLiteral("等于")));
        find->TextEdit->setText(QStringLiteral("用户7"));
        find->SureButton->click();
    });
    form->button_find->click();
    QCOMPARE(env.ui.last(), QStringLiteral("共找到 1 个符合条件的纪录"));
    // The list is narrowed to the one user found.
    QCOMPARE(form->Query->RecordCount(), 1);
    QCOMPARE(form->Query->FieldText(QStringLiteral("USE_ID")), QStringLiteral("U07"));
}

void TestUsers::menuCommands()
{
    TestEnv env;
    env.addUser(kAdmin, QStringLiteral("管理员"), QStringLiteral("pw"));
    env.addUser(QStringLiteral("002"), QStringLiteral("张三"), QStringLiteral("pw"), false);
    // Logged on as the ordinary user 002, who has no right on 人员管理.
    UserID = QStringLiteral("002");
    UserName = QStringLiteral("张三");
    IsSystemUser = false;
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','甲')"));
    TMainForm main;
    QVERIFY(main.Create());
    main.RunCommand(QStringLiteral("用户管理"));
    QCOMPARE(env.ui.last(), QStringLiteral("您没有在程序\"人员管理\"中的权限"));
    // The refused command opens no user form.
    QVERIFY(!main.findChild<TUserForm *>());
    // Everyone may change the own password.
    main.RunCommand(QStringLiteral("用户口令修改"));
    QPointer<TPasswordChangeForm> password = main.findChild<TPasswordChangeForm *>();
    QVERIFY(password);
    password->close();
    QTRY_VERIFY(!password);

    // As a system user the same command opens the form, even without a rights row.
    IsSystemUser = true;
    main.RunCommand(QStringLiteral("用户管理"));
    QPointer<TUserForm> users = main.findChild<TUserForm *>();
    QVERIFY(users);
    users->close();
    QTRY_VERIFY(!users);
}

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
