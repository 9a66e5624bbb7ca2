/*
 * Test fixtures shared by the test programs. TestEnv gives each test a temporary folder for
 * settings, data and temp files, resets the session globals and installs a RecordingUi as the UI
 * seam. When a database is wanted it connects one: the embedded engine gets its schema created in
 * the data folder, and the server gets a fresh database copied from a template built once per
 * schema version. The destructor checks that queued modal answers were used, disconnects, restores
 * the previous seam and drops the server databases it made. Free helpers make the engine refuse
 * changes through triggers, write and read files, type text, read window stacking through xprop
 * and queue answers for modal dialogs.
 */
#include "support/TestSupport.h"

#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/PasswordUnit.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "doctext/TextReaderLogic.h"
#include "excel/WorkbookReaderUnit.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPointer>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
// Declared ahead because the TestEnv destructor and createServerDatabase, defined above its body,
// call it.
QSqlDatabase serverAdmin();

// Tests run headless unless a platform is named (QT_QPA_PLATFORM=xcb under xvfb-run with a window
// manager, for the stacking and focus checks); set before any test program makes its application.
[[maybe_unused]] const bool g_headlessByDefault = [] {
    // Only an empty variable is replaced, so any platform named by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// Tests run from their own folder, not beside the program: they read .xls files and the text of
// attached files with the readers of this build.
void UseBuiltReaders()
{
    Workbook::TXlsReaderCommand command;
    // The reader programs come from the KX_XLS_READER and KX_TEXT_READER macros, which must be
    // defined when this file is compiled.
    command.Program = QStringLiteral(KX_XLS_READER);
    Workbook::SetXlsReaderCommand(command);
    DocText::TReaderCommand text;
    text.Program = QStringLiteral(KX_TEXT_READER);
    DocText::SetReaderCommand(text);
}
// Runs UseBuiltReaders at program start, before main, so every test program linked with this file
// uses these readers.
Q_CONSTRUCTOR_FUNCTION(UseBuiltReaders)

} // namespace

void RecordingUi::showMessage(Kind kind, const QString &caption, const QString &text, QObject *)
{
    messages.append({kind, caption, text});
}

bool RecordingUi::askYesNo(const QString &caption, const QString &text, QObject *)
{
    messages.append({Kind::Question, caption, text});
    // Each question is logged as Kind::Question; queued answers are used in order, and once the
    // queue is empty every further question gets defaultAnswer.
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

QString RecordingUi::chooseFolder(const QString &, const QString &)
{
    return folders.isEmpty() ? QString() : folders.dequeue();
}

QString RecordingUi::chooseOpenFile(const QString &, const QString &dir, const QString &)
{
    // The starting folder is recorded even when no file is queued, so a test can check it after a
    // cancelled choice.
    openDir = dir;
    return openFiles.isEmpty() ? QString() : openFiles.dequeue();
}

QString RecordingUi::chooseSaveFile(const QString &, const QString &, const QString &)
{
    return saveFiles.isEmpty() ? QString() : saveFiles.dequeue();
}

// Gives -1 when no color is queued.
int RecordingUi::chooseColor(int) { return colors.isEmpty() ? -1 : colors.dequeue(); }

QString RecordingUi::askPassword(const QString &caption, const QString &label)
{
    // A password prompt is logged like a question, with the label as its text.
    messages.append({Kind::Question, caption, label});
    return passwords.isEmpty() ? QString() : passwords.dequeue();
}

bool RecordingUi::openWithDesktop(const QString &path)
{
    opened << path;
    // The path is recorded whatever desktopOpens says, so a test sees the attempt even when
    // opening fails.
    return desktopOpens;
}

QStringList RecordingUi::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

// Gives an empty string when nothing was recorded.
QString RecordingUi::last() const { return messages.isEmpty() ? QString() : messages.last().text; }

TestEnv::TestEnv(bool withDatabase)
{
    // The settings store and libpq's password file both point inside the temporary folder, set
    // before any code reads them.
    qputenv("KX_SETTINGS_DIR", QDir(m_dir.path()).filePath("settings").toUtf8());
    // libpq's password file of this test, never the user's.
    qputenv("PGPASSFILE", QDir(m_dir.path()).filePath("pgpass").toUtf8());
    // The previous seam is kept so the destructor can put it back.
    m_previous = SetUi(&ui);
    QDir().mkpath(dataPath());
    DataPath = dataPath();
    AppPath = m_dir.path();
    // A temporary folder of its own: what one test leaves or clears is no other's business.
    TempPath = QDir(m_dir.path()).filePath("temp");
    QDir().mkpath(TempPath);
    // The session globals are process-wide, so each TestEnv sets them again; a change one test
    // makes, such as FirstRun, does not reach the next.
    RefreshWorkDate();
    UserName = QStringLiteral("测试员");
    UserID = QStringLiteral("T01");
    IsSystemUser = true;
    FirstRun = false;
    CompanyName.clear();
    DetailName = QStringLiteral("档案明细资料");
    if (withDatabase) {
        Engine::SetAliasPath(dataPath());
        QString error;
        // On the server the schema comes with the template copy, so only a connection is needed;
        // the embedded database is created empty and given its tables here.
        if (OnServer()) {
            Engine::ConfigureServer(createServerDatabase(true));
            if (!Engine::Connect(dataPath(), &error))
                qFatal("test database: %s", qPrintable(error));
        } else if (!Engine::Connect(dataPath(), &error) || !Schema::Create(Engine::Database(), &error)) {
            qFatal("test database: %s", qPrintable(error));
        }
    }
}

TestEnv::~TestEnv()
{
    // Left-over modal answers are checked first, then the engine is disconnected before any server
    // database is dropped.
    CheckModalAnswersUsed();
    Engine::Disconnect();
    SetUi(m_previous);
    if (m_serverDatabases.isEmpty())
        return;
    // Connections a test left open to its databases go with them.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // Connections the test opened itself to its databases are closed; the DROP below uses
        // FORCE to end any other sessions.
        if (m_serverDatabases.contains(QSqlDatabase::database(name, false).databaseName()))
            QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase admin = serverAdmin();
    QSqlQuery q(admin);
    for (const QString &name : std::as_const(m_serverDatabases))
        q.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

// Any other value, or none, means the embedded engine.
bool TestEnv::OnServer() { return qEnvironmentVariable("KX_TEST_ENGINE") == u"postgresql"; }

Engine::TServerAddress TestEnv::TestServer()
{
    Engine::TServerAddress s;
    s.host = qEnvironmentVariable("KX_TEST_PG_HOST", "127.0.0.1");
    // The port is 0 when the variable is unset or not a number.
    s.port = qEnvironmentVariableIntValue("KX_TEST_PG_PORT");
    s.user = qEnvironmentVariable("KX_TEST_PG_USER");
    s.database = QStringLiteral("postgres");
    return s;
}

namespace {
// The test server's maintenance database, for making and dropping the tests' databases.
QSqlDatabase serverAdmin()
{
    const QString name = QStringLiteral("kx_test_admin");
    // The admin connection is reused while it stays open.
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen())
        return QSqlDatabase::database(name, false);
    QString error;
    if (!Engine::OpenServerConnection(name, TestEnv::TestServer(), &error))
        qFatal("test server: %s", qPrintable(error));
    return QSqlDatabase::database(name, false);
}

// A database holding every table and the shipped rows, copied for each test: made once per
// schema version by whichever test program comes first.
QString schemaTemplate()
{
    // Cached per process, so the existence check and a possible build happen at most once per test
    // program.
    static QString name;
    if (!name.isEmpty())
        return name;
    const QString wanted = "kx_template_" + QString::number(Schema::Version());
    QSqlDatabase admin = serverAdmin();
    QSqlQuery q(admin);
    q.exec("SELECT 1 FROM pg_database WHERE datname = '" + wanted + "'");
    if (!q.next()) {
        // Built under a pid-specific name and renamed only when complete, so another test program
        // never copies a half-made template.
        const QString building = "kx_building_" + QString::number(QCoreApplication::applicationPid());
        if (!q.exec("CREATE DATABASE " + building))
            qFatal("test server: %s", qPrintable(q.lastError().text()));
        Engine::TServerAddress address = TestEnv::TestServer();
        address.database = building;
        QString error;
        {
            if (!Engine::OpenServerConnection("kx_test_build", address, &error)
                || !Schema::Create(QSqlDatabase::database("kx_test_build", false), &error))
                qFatal("test template: %s", qPrintable(error));
        }
        // The build connection is closed before the rename, which PostgreSQL refuses while
        // sessions are connected to the database.
        Engine::RemoveConnection("kx_test_build");
        // Another test program may have finished its own first.
        if (!q.exec("ALTER DATABASE " + building + " RENAME TO " + wanted))
            q.exec("DROP DATABASE " + building + " WITH (FORCE)");
    }
    name = wanted;
    return name;
}
} // namespace

Engine::TServerAddress TestEnv::createServerDatabase(bool withSchema)
{
    static int count = 0;
    Engine::TServerAddress address = TestServer();
    // For example pid 4242 on its third call gives kx_t4242_3, unique across concurrent test
    // programs.
    address.database = "kx_t" + QString::number(QCoreApplication::applicationPid()) + '_' + QString::number(++count);
    QSqlQuery q(serverAdmin());
    // template0 gives a database with no tables.
    const QString source = withSchema ? schemaTemplate() : QStringLiteral("template0");
    if (!q.exec("CREATE DATABASE " + address.database + " TEMPLATE " + source))
        qFatal("test database: %s", qPrintable(q.lastError().text()));
    // Recorded so the destructor drops it.
    m_serverDatabases << address.database;
    return address;
}

namespace {
void runServerScript(const char *command)
{
    QProcess script;
    // Runs the test server script as bash <script> <command> <state folder>.
    script.start(QStringLiteral("bash"), {qEnvironmentVariable("KX_TEST_PG_SCRIPT"), QString::fromLatin1(command),
                                          qEnvironmentVariable("KX_TEST_PG_STATE")});
    // A timeout after 60 seconds or a non-zero exit aborts the whole test program.
    if (!script.waitForFinished(60000) || script.exitCode() != 0)
        qFatal("test server %s: %s", command, script.readAllStandardError().constData());
}
} // namespace

void TestEnv::pauseServer() { runServerScript("pause"); }

void TestEnv::resumeServer() { runServerScript("resume"); }

QString TestEnv::dataPath() const { return QDir(m_dir.path()).filePath("Data"); }

void TestEnv::addUser(const QString &id, const QString &name, const QString &password, bool admin, bool active)
{
    QSqlQuery q(Engine::Database());
    // The password is stored hashed; the admin and active flags become the table's text values.
    q.prepare("INSERT INTO SYS_USER_TABLE(USE_ID,USE_NAME,USE_PASSWORD,SYS_USER,STOP_RIGHT) VALUES(?,?,?,?,?)");
    q.addBindValue(id);
    q.addBindValue(name);
    q.addBindValue(HashPassword(password));
    q.addBindValue(admin ? QStringLiteral("是") : QStringLiteral("否"));
    q.addBindValue(active ? QStringLiteral("有效") : QStringLiteral("停用"));
    if (!q.exec())
        qFatal("addUser failed");
}

void TestEnv::grant(const QString &userId, int composeId, int programId)
{
    QSqlQuery q(Engine::Database());
    // The old row is deleted first, so granting the same triple twice leaves one row.
    q.prepare("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = ? AND COMPOSE_ID = ? AND PROGRAM_ID = ?");
    q.addBindValue(userId);
    q.addBindValue(composeId);
    q.addBindValue(programId);
    if (!q.exec())
        qFatal("grant failed");
    q.prepare("INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,ADD_RIGHT,EDIT_RIGHT,DELETE_RIGHT,"
              "BROWSE_RIGHT,PRINT_RIGHT,VERIFY_RIGHT,CURRENCY_RIGHT) VALUES(?,?,?,'是','是','是','是','是','是','是')");
    q.addBindValue(userId);
    q.addBindValue(composeId);
    q.addBindValue(programId);
    if (!q.exec())
        qFatal("grant failed");
}

bool RefuseChanges(const QString &name, const QString &event, const QString &table, const QString &condition)
{
    QSqlQuery q(Engine::Database());
    // The embedded engine takes a SQLite trigger body; the server needs a plpgsql function that
    // the trigger executes.
    if (!TestEnv::OnServer())
        return q.exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table
                      + (condition.isEmpty() ? QString() : " WHEN " + condition)
                      + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The function is named <name>_REFUSE, which AllowChanges derives the same way to drop it.
    return q.exec("CREATE FUNCTION " + name + "_REFUSE() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
                  "'refused'; END $$")
           && q.exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table + " FOR EACH ROW "
                     + (condition.isEmpty() ? QString() : " WHEN (" + condition + ")") + " EXECUTE FUNCTION " + name
                     + "_REFUSE()");
}

bool AllowChanges(const QString &name, const QString &table)
{
    QSqlQuery q(Engine::Database());
    if (!TestEnv::OnServer())
        return q.exec("DROP TRIGGER " + name);
    return q.exec("DROP TRIGGER " + name + " ON " + table) && q.exec("DROP FUNCTION " + name + "_REFUSE()");
}

void WriteTestFile(const QString &path, const QByteArray &data, const QDateTime &time)
{
    QFile f(path);
    // Any failing step fails the test. The date is set after the flush, so no buffered write can
    // change it afterwards.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()
        || (time.isValid() && !f.setFileTime(time, QFileDevice::FileModificationTime)))
        QTest::qFail(qPrintable("cannot write " + path), __FILE__, __LINE__);
}

QByteArray ReadTestFile(const QString &path)
{
    QFile f(path);
    // The "<missing>" marker lets a missing file and an empty one compare differently.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestEnv::addArchives(int from, int count)
{
    Engine::TTransaction transaction;
    QSqlQuery q(Engine::Database());
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME) "
              "VALUES(?, '001', ?, ?)");
    for (int i = from; i < from + count; ++i) {
        // For example, from 7 gives record ID A00000007, number 编号7 and a name padded with 40
        // characters.
        q.addBindValue(QString("A%1").arg(i, 8, 10, QChar('0')));
        q.addBindValue(QString("编号%1").arg(i));
        q.addBindValue(QString("档案名称%1 ").arg(i) + QString(40, QChar(u'文')));
        if (!q.exec())
            qFatal("addArchives failed");
    }
    if (!transaction.commit())
        qFatal("addArchives failed");
}

void TestEnv::damagePage(const QString &object, int leafNumber)
{
    QSqlQuery q(Engine::Database());
    // dbstat lists the pages of a table or index; its leaf pages are taken in page order.
    q.prepare("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno");
    q.addBindValue(object);
    QList<qint64> leaves;
    if (q.exec())
        while (q.next())
            leaves << q.value(0).toLongLong();
    // leafNumber counts from zero; the program aborts when the object has that many leaves or
    // fewer.
    if (leaves.size() <= leafNumber || !q.exec("PRAGMA page_size") || !q.next())
        qFatal("damagePage: %s has too few pages", qPrintable(object));
    const qint64 pageSize = q.value(0).toLongLong();
    // The query and the connection are closed before the file is written behind the engine's back.
    q.finish();
    Engine::Disconnect();
    QFile file(Engine::DatabaseFile(dataPath()));
    // Page numbers start at 1, so page 3 with 4096-byte pages starts at 8192. The 8 bytes added
    // leave the leaf page header intact, so writing begins at 8200.
    if (!file.open(QIODevice::ReadWrite) || !file.seek((leaves[leafNumber] - 1) * pageSize + 8))
        qFatal("damagePage: cannot write the database file");
    // The rest of the page is overwritten.
    file.write(QByteArray(int(pageSize - 8), '\x5a'));
    file.close();
    if (!Engine::Connect(dataPath()))
        qFatal("damagePage: cannot reconnect");
}

void TypeText(QWidget *widget, const QString &text)
{
    // Each character goes out as one key event with Key_unknown, carrying only the text, so
    // non-ASCII characters arrive too.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

namespace {
QString RootProperty(const QString &name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), name});
    if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0)
        return {};
    // Empty when xprop cannot run, fails or takes over 5 seconds.
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}
} // namespace

bool WindowManagerRuns()
{
    // Only checked on xcb; offscreen there is no window manager to ask.
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && RootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains(QLatin1String("window id #"));
}

QList<WId> StackingOrder()
{
    const QString text = RootProperty(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    QList<WId> order;
    // The window ids follow the '#' in xprop's output, comma-separated in hexadecimal; without a
    // '#' the list is empty.
    const qsizetype at = text.indexOf(u'#');
    if (at < 0)
        return order;
    for (const QString &id : text.mid(at + 1).split(u',', Qt::SkipEmptyParts))
        order << WId(id.trimmed().toULongLong(nullptr, 16));
    return order;
}

void TypeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // A single non-ASCII character sends the whole text through the input method.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(edit, text);
        return;
    }
    // Committed as one input method event, which replaces the text selected above.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

namespace {
// How long a modal window may stay open after its answer returned before the test fails.
constexpr int kLeftOpenMs = 10000;

// Closes a window the test gave up on, also one whose close guard refuses (a row still edited).
void ForceClose(QDialog *dialog)
{
    QPointer<QDialog> d(dialog);
    // reject() may be refused by the dialog's own guard; done(Rejected) then closes it directly.
    // The QPointer catches a dialog that reject deleted.
    d->reject();
    if (d && d->isVisible())
        d->done(QDialog::Rejected);
}
} // namespace

void OnNextModal(std::function<void(QDialog *)> action)
{
    // The test that queued the answer is captured, so an answer left over and fired during a later
    // test can be detected.
    const QByteArray queuedBy = QTest::currentTestFunction();
    SetNextModalAction([action = std::move(action), queuedBy](QDialog *dialog) {
        QPointer<QDialog> d(dialog);
        if (queuedBy != QTest::currentTestFunction()) {
            QTest::qFail(qPrintable("a modal answer queued by " + queuedBy + " was still waiting"), __FILE__, __LINE__);
            ForceClose(d);
            return;
        }
        action(dialog);
        // Nothing more to do when the answer closed or deleted the window.
        if (!d || !d->isVisible())
            return;
        // A failed check returned from the answer early: close the window, or exec() never returns.
        if (QTest::currentTestFailed()) {
            ForceClose(d);
            return;
        }
        // The timer is parented to the dialog, so it is dropped if the dialog is destroyed first;
        // if the window is still shown after kLeftOpenMs, the test fails.
        QTimer::singleShot(kLeftOpenMs, d, [d] {
            if (!d || !d->isVisible())
                return;
            QTest::qFail(qPrintable("modal window \"" + d->windowTitle() + "\" left open by its answer"), __FILE__,
                         __LINE__);
            ForceClose(d);
        });
    });
}

void CheckModalAnswersUsed()
{
    if (PendingModalActions() == 0)
        return;
    const int left = PendingModalActions();
    ClearModalActions();
    // Left-over answers are reported only when the test has not already failed, so one fault is
    // not reported twice.
    if (!QTest::currentTestFailed())
        QTest::qFail(qPrintable(QString::number(left) + " modal answer(s) never used"), __FILE__, __LINE__);
}
