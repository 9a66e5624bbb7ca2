#pragma once
// Fixtures shared by every test: a temporary settings store and data directory, a fresh
// database with every table, and a UI seam that records messages and answers from a script.
#include "data/EngineUnit.h"
#include "data/UiSeam.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <QQueue>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class RecordingUi : public TUiSeam {
public:
    struct Message {
        Kind kind;
        QString caption;
        QString text;
    };
    QList<Message> messages;
    QQueue<bool> answers;          // next answers to askYesNo; empty queue answers defaultAnswer
    bool defaultAnswer = true;
    QQueue<QString> folders;       // next chooseFolder results
    QQueue<QString> openFiles;     // next chooseOpenFile results
    QString openDir;               // the folder the last chooseOpenFile started in
    QQueue<QString> saveFiles;     // next chooseSaveFile results
    QQueue<int> colors;
    QQueue<QString> passwords;     // next askPassword results
    QStringList opened;            // paths passed to openWithDesktop
    bool desktopOpens = true;      // whether the desktop has a program for them

    void showMessage(Kind kind, const QString &caption, const QString &text, QObject *owner) override;
    bool askYesNo(const QString &caption, const QString &text, QObject *owner) override;
    QString chooseFolder(const QString &caption, const QString &start) override;
    QString chooseOpenFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &proposed, const QString &filter) override;
    int chooseColor(int initial) override;
    bool openWithDesktop(const QString &path) override;
    QString askPassword(const QString &caption, const QString &label) override;

    QStringList texts() const;
    QString last() const;
    void clear() { messages.clear(); }
};

// Sets up a throw-away world for one test: settings store, data directory, database, session.
// The engine is picked by one switch: KX_TEST_ENGINE=postgresql runs against the server the test
// script started (KX_TEST_PG_HOST, KX_TEST_PG_PORT, KX_TEST_PG_USER), a new database per TestEnv;
// otherwise the embedded engine in the data directory.
class TestEnv {
public:
    // withDatabase: create the database with every table and connect it.
    explicit TestEnv(bool withDatabase = true);
    ~TestEnv();
    // True when the tests run against the database server.
    static bool OnServer();
    // The test server's address (without a database), from the environment.
    static Engine::TServerAddress TestServer();
    // A new empty database on the test server (dropped when the TestEnv ends).
    Engine::TServerAddress createServerDatabase(bool withSchema);
    // Stops the test server as if it went away, and starts it again.
    static void pauseServer();
    static void resumeServer();
    QString root() const { return m_dir.path(); }
    QString dataPath() const;
    RecordingUi ui;

    // Adds an administrator (or plain user) with a hashed password.
    void addUser(const QString &id, const QString &name, const QString &password, bool admin = true,
                 bool active = true);
    // Grants every right on the given group/program to the user.
    void grant(const QString &userId, int composeId, int programId);
    // Adds archives A<from>.. of category 001, numbered 编号<n>, in one transaction.
    void addArchives(int from, int count);
    // Writes garbage over the leafNumber-th leaf page of a table or index, as a failing disk
    // would; the database is reconnected afterwards.
    void damagePage(const QString &object, int leafNumber);

private:
    QTemporaryDir m_dir;
    TUiSeam *m_previous = nullptr;
    QStringList m_serverDatabases; // made on the test server, dropped at the end
};

// A test of what only one engine has says so, and why, and is skipped on the other.
#define EMBEDDED_ONLY(why)                                                                                     \
    do {                                                                                                       \
        if (TestEnv::OnServer())                                                                               \
            QSKIP("embedded engine only: " why);                                                               \
    } while (false)

// Makes the engine refuse a change, as a full disk or a broken table would: a trigger named name,
// before event ("INSERT", "DELETE", "UPDATE OF COLUMN") on table, for rows meeting condition
// (written with OLD. and NEW., empty for every row). Each engine in its own trigger language.
bool RefuseChanges(const QString &name, const QString &event, const QString &table, const QString &condition = {});
// Drops what RefuseChanges made.
bool AllowChanges(const QString &name, const QString &table);

// Writes a file (dated time when given); the test fails when it cannot.
void WriteTestFile(const QString &path, const QByteArray &data, const QDateTime &time = {});
// The bytes of a file, or "<missing>".
QByteArray ReadTestFile(const QString &path);
// Types text into edit as a person does: digits and letters as keys, Chinese text through the
// input method.
void TypeInto(class QLineEdit *edit, const QString &text);

// Types text into widget one character at a time, as a keyboard or an input method would hand
// it over (QTest::keyClicks takes ASCII only).
void TypeText(QWidget *widget, const QString &text);

// True on a real display with a window manager running (xvfb-run with openbox, see the README):
// window stacking and focus can only be checked there. Offscreen it is false.
bool WindowManagerRuns();
// The managed top-level windows, bottom to top, as the window manager stacks them.
QList<WId> StackingOrder();

// Answers the next modal window the program opens: action runs once the window is shown. When a
// check inside the answer fails, or the answer leaves the window open, the window is closed and
// the test fails instead of waiting for a person. An answer used by a later test fails.
void OnNextModal(std::function<void(class QDialog *)> action);
// Fails the running test when answers are still queued (and drops them); TestEnv does it at its end.
void CheckModalAnswersUsed();
