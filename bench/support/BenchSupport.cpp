/*
 * Sets up a throw-away benchmark environment and times work. OpenBenchWorld points the settings
 * store, the global paths and the session user at a temporary folder. It then connects, either on
 * the embedded engine or on a new database on the test server, and creates every table. BestTimed
 * keeps the fastest of several runs in milliseconds, and the search helpers time the first page of
 * full-text hits.
 */
#include "support/BenchSupport.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "doctext/TextReaderLogic.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

bool BenchOnServer() { return qEnvironmentVariable("KX_TEST_ENGINE") == u"postgresql"; }

namespace {
// A new database on the test server; the server goes with its folder when the script stops it.
bool CreateServerDatabase(Engine::TServerAddress *server, QString *error)
{
    server->host = qEnvironmentVariable("KX_TEST_PG_HOST", "127.0.0.1");
    server->port = qEnvironmentVariableIntValue("KX_TEST_PG_PORT");
    server->user = qEnvironmentVariable("KX_TEST_PG_USER");
    server->database = QStringLiteral("postgres");
    if (!Engine::OpenServerConnection(QStringLiteral("bench_admin"), *server, error))
        return false;
    // The name comes from the process id and the current milliseconds, so repeated or concurrent
    // runs get different databases. It holds only lowercase letters, digits and underscores, so it
    // can go into CREATE DATABASE without quotes.
    server->database = "kx_bench_" + QString::number(QCoreApplication::applicationPid()) + '_'
                       + QString::number(QDateTime::currentMSecsSinceEpoch());
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("bench_admin"), false));
    const bool made = q.exec("CREATE DATABASE " + server->database);
    if (!made)
        *error = q.lastError().text();
    // The query is finished before its connection is removed, so no active statement is left on
    // it.
    q.finish();
    Engine::RemoveConnection(QStringLiteral("bench_admin"));
    return made;
}
} // namespace

bool OpenBenchWorld(const QTemporaryDir &dir, bool onServer)
{
    // Set before anything reads settings, so the store is created in the temporary folder.
    qputenv("KX_SETTINGS_DIR", QDir(dir.path()).filePath("settings").toUtf8());
    DataPath = dir.path();
    AppPath = dir.path();
    TempPath = dir.path();
    RefreshWorkDate();
    UserName = QStringLiteral("管理员");
    Engine::SetAliasPath(dir.path());
    QString error;
    // The embedded engine is configured first; when a server is asked for, its address replaces it
    // before Connect.
    Engine::ConfigureEmbedded();
    if (onServer) {
        Engine::TServerAddress server;
        if (!CreateServerDatabase(&server, &error)) {
            std::fprintf(stderr, "server database: %s\n", qPrintable(error));
            return false;
        }
        Engine::ConfigureServer(server);
    }
    if (!Engine::Connect(dir.path(), &error) || !Schema::Create(Engine::Database(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

double BestOf(int runs, const std::function<void()> &work) { return BestTimed(runs, work).wall; }

TTiming BestTimed(int runs, const std::function<void()> &work)
{
    // Starts at 1e18 ms so the first run always replaces it; with zero or fewer runs it is
    // returned unchanged.
    TTiming best{1e18, 0};
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        const std::clock_t cpu = std::clock();
        timer.start();
        work();
        const double wall = timer.nsecsElapsed() / 1e6;
        if (wall < best.wall)
            best = {wall, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC};
    }
    return best;
}

int SizeArgument(int argc, char **argv, int index, int fallback)
{
    // A missing, non-numeric, zero or negative argument gives fallback; "abc" reads as 0.
    const int size = argc > index ? QByteArray(argv[index]).toInt() : 0;
    return size > 0 ? size : fallback;
}

void UseTextReader(const QString &program)
{
    DocText::TReaderCommand command;
    command.Program = program;
    DocText::SetReaderCommand(command);
}

FullTextSearch::TScope RootScope(const QString &root)
{
    FullTextSearch::TScope scope;
    scope.all = root.isEmpty();
    if (!scope.all)
        scope.roots = {root};
    return scope;
}

TTiming TimeFirstPage(const TSearchCase &c, int runs, FullTextSearch::TPage *page, bool documents)
{
    const FullTextSearch::TQuery query = FullTextSearch::ParseQuery(c.words);
    FullTextSearch::TScope scope = RootScope(c.root);
    scope.documents = documents;
    // The query is parsed once, outside the timing; each run asks for offset 0 and 20 hits.
    return BestTimed(runs, [&] { FullTextSearch::Search(query, scope, 0, 20, page); });
}

qint64 CountAndPage(const QString &countSql, const QString &pageSql)
{
    QSqlQuery q(Engine::Database());
    q.setForwardOnly(true);
    q.exec(countSql);
    const qint64 total = q.next() ? q.value(0).toLongLong() : -1;
    q.exec(pageSql);
    while (q.next())
        q.value(1);
    return total;
}
