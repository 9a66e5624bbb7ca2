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
#include <QSqlQuery>
#include <QTest>

namespace {
// Tests run headless unless a platform is named (QT_QPA_PLATFORM=xcb under xvfb-run with a window
// manager, for the stacking and focus checks); set before any test program makes its application.
[[maybe_unused]] const bool g_headlessByDefault = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// Tests run from their own folder, not beside the program: they read .xls files and the text of
// attached files with the readers of this build.
void UseBuiltReaders()
{
    Workbook::TXlsReaderCommand command;
    command.Program = QStringLiteral(KX_XLS_READER);
    Workbook::SetXlsReaderCommand(command);
    DocText::TReaderCommand text;
    text.Program = QStringLiteral(KX_TEXT_READER);
    DocText::SetReaderCommand(text);
}
Q_CONSTRUCTOR_FUNCTION(UseBuiltReaders)

} // namespace

void RecordingUi::showMessage(Kind kind, const QString &caption, const QString &text, QObject *)
{
    messages.append({kind, caption, text});
}

bool RecordingUi::askYesNo(const QString &caption, const QString &text, QObject *)
{
    messages.append({Kind::Question, caption, text});
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

QString RecordingUi::chooseFolder(const QString &, const QString &)
{
    return folders.isEmpty() ? QString() : folders.dequeue();
}

QString RecordingUi::chooseOpenFile(const QString &, const QString &dir, const QString &)
{
    openDir = dir;
    return openFiles.isEmpty() ? QString() : openFiles.dequeue();
}

QString RecordingUi::chooseSaveFile(const QString &, const QString &, const QString &)
{
    return saveFiles.isEmpty() ? QString() : saveFiles.dequeue();
}

int RecordingUi::chooseColor(int) { return colors.isEmpty() ? -1 : colors.dequeue(); }

bool RecordingUi::openWithDesktop(const QString &path)
{
    opened << path;
    return desktopOpens;
}

QStringList RecordingUi::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

QString RecordingUi::last() const { return messages.isEmpty() ? QString() : messages.last().text; }

TestEnv::TestEnv(bool withDatabase)
{
    qputenv("KX_SETTINGS_DIR", QDir(m_dir.path()).filePath("settings").toUtf8());
    m_previous = SetUi(&ui);
    QDir().mkpath(dataPath());
    DataPath = dataPath();
    AppPath = m_dir.path();
    // A temporary folder of its own: what one test leaves or clears is no other's business.
    TempPath = QDir(m_dir.path()).filePath("temp");
    QDir().mkpath(TempPath);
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
        if (!Engine::Connect(dataPath(), &error) || !Schema::Create(Engine::Database(), &error))
            qFatal("test database: %s", qPrintable(error));
    }
}

TestEnv::~TestEnv()
{
    CheckModalAnswersUsed();
    Engine::Disconnect();
    SetUi(m_previous);
}

QString TestEnv::dataPath() const { return QDir(m_dir.path()).filePath("Data"); }

void TestEnv::addUser(const QString &id, const QString &name, const QString &password, bool admin, bool active)
{
    QSqlQuery q(Engine::Database());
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
    q.prepare("INSERT OR REPLACE INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,ADD_RIGHT,EDIT_RIGHT,DELETE_RIGHT,"
              "BROWSE_RIGHT,PRINT_RIGHT,VERIFY_RIGHT,CURRENCY_RIGHT) VALUES(?,?,?,'是','是','是','是','是','是','是')");
    q.addBindValue(userId);
    q.addBindValue(composeId);
    q.addBindValue(programId);
    if (!q.exec())
        qFatal("grant failed");
}

void WriteTestFile(const QString &path, const QByteArray &data, const QDateTime &time)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()
        || (time.isValid() && !f.setFileTime(time, QFileDevice::FileModificationTime)))
        QTest::qFail(qPrintable("cannot write " + path), __FILE__, __LINE__);
}

QByteArray ReadTestFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestEnv::addArchives(int from, int count)
{
    Engine::TTransaction transaction;
    QSqlQuery q(Engine::Database());
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME) "
              "VALUES(?, '001', ?, ?)");
    for (int i = from; i < from + count; ++i) {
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
    q.prepare("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno");
    q.addBindValue(object);
    QList<qint64> leaves;
    if (q.exec())
        while (q.next())
            leaves << q.value(0).toLongLong();
    if (leaves.size() <= leafNumber || !q.exec("PRAGMA page_size") || !q.next())
        qFatal("damagePage: %s has too few pages", qPrintable(object));
    const qint64 pageSize = q.value(0).toLongLong();
    q.finish();
    Engine::Disconnect();
    QFile file(Engine::DatabaseFile(dataPath()));
    if (!file.open(QIODevice::ReadWrite) || !file.seek((leaves[leafNumber] - 1) * pageSize + 8))
        qFatal("damagePage: cannot write the database file");
    file.write(QByteArray(int(pageSize - 8), '\x5a'));
    file.close();
    if (!Engine::Connect(dataPath()))
        qFatal("damagePage: cannot reconnect");
}

void TypeText(QWidget *widget, const QString &text)
{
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
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}
} // namespace

bool WindowManagerRuns()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && RootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains(QLatin1String("window id #"));
}

QList<WId> StackingOrder()
{
    const QString text = RootProperty(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    QList<WId> order;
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
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(edit, text);
        return;
    }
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
    d->reject();
    if (d && d->isVisible())
        d->done(QDialog::Rejected);
}
} // namespace

void OnNextModal(std::function<void(QDialog *)> action)
{
    const QByteArray queuedBy = QTest::currentTestFunction();
    SetNextModalAction([action = std::move(action), queuedBy](QDialog *dialog) {
        QPointer<QDialog> d(dialog);
        if (queuedBy != QTest::currentTestFunction()) {
            QTest::qFail(qPrintable("a modal answer queued by " + queuedBy + " was still waiting"), __FILE__, __LINE__);
            ForceClose(d);
            return;
        }
        action(dialog);
        if (!d || !d->isVisible())
            return;
        // A failed check returned from the answer early: close the window, or exec() never returns.
        if (QTest::currentTestFailed()) {
            ForceClose(d);
            return;
        }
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
    if (!QTest::currentTestFailed())
        QTest::qFail(qPrintable(QString::number(left) + " modal answer(s) never used"), __FILE__, __LINE__);
}
