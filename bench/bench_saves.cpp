// Saves per second with several programs at once: each client is a process of its own saving
// archives through the register's query (numbers generated, duplicate checks, the locked step
// that keeps them unique), all started together. Beside each, the same number of clients writing
// the same rows with a plain prepared INSERT, one transaction a row, through Qt: the engine's own
// cost of a save. On the server with 1, 4 and 8 clients (the scaling figure), and on the embedded
// engine with 1. The server is the one the test script starts (scripts/pg-test-server.sh start
// DIR, then the variables of DIR/env); without it only the embedded figure is printed.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "fields/NumberingLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kSaves = 400; // per client

// A client: saves count archives, by the program or plainly.
int Client(int count, const QString &tag, bool plain)
{
    RefreshWorkDate();
    UserName = tag;
    QString error;
    if (!Engine::Connect(Engine::GetAliasPath(), &error)) {
        std::fprintf(stderr, "client: %s\n", qPrintable(error));
        return 1;
    }
    if (plain) {
        QSqlQuery q(Engine::Database());
        q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
                  "CREATE_NAME, CREATE_DATE) VALUES (?,?,?,?,?,?)");
        for (int i = 0; i < count; ++i) {
            Engine::TTransaction t;
            q.addBindValue(tag + QString::number(i));
            q.addBindValue("001");
            q.addBindValue(tag + QString::number(i));
            q.addBindValue(QStringLiteral("档案") + QString::number(i));
            q.addBindValue(tag);
            q.addBindValue(WorkDate);
            if (!q.exec() || !t.commit())
                return 1;
        }
        return 0;
    }
    TKXQuery archives;
    ArchiveRegister::SetUpQuery(archives, LoadFieldDefinitions("001", false), true);
    archives.SetSql(ArchiveRegister::ListSql(ArchiveRegister::kNothing));
    Numbering::SetArchiveRange(archives, TNumberScope::All, "001");
    if (!archives.OpenQuery())
        return 1;
    for (int i = 0; i < count; ++i) {
        if (!archives.AppendRecord())
            return 1;
        archives.SetFieldText("ARCHIVE_TYPE_ID", "001");
        archives.SetFieldText("ARCHIVE_NAME", QStringLiteral("档案") + QString::number(i));
        if (!archives.SaveRecord())
            return 1;
    }
    return 0;
}

// Saves per second of clients processes started together.
double Run(int clients, bool plain)
{
    QSqlQuery clear(Engine::Database());
    clear.exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE");
    Engine::Disconnect();
    QElapsedTimer timer;
    timer.start();
    QList<QProcess *> started;
    for (int c = 0; c < clients; ++c) {
        auto *p = new QProcess;
        p->start(QCoreApplication::applicationFilePath(),
                 {"--client", QString::number(kSaves), "C" + QString::number(c), plain ? "plain" : "program"});
        started << p;
    }
    bool ok = true;
    for (QProcess *p : std::as_const(started)) {
        ok = p->waitForFinished(-1) && p->exitCode() == 0 && ok;
        delete p;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    Engine::Connect(Engine::GetAliasPath());
    return ok ? clients * kSaves / seconds : 0;
}

void Line(const char *engine, int clients)
{
    const double ours = Run(clients, false);
    const double plain = Run(clients, true);
    std::printf("%-9s %d client%s: %7.0f saves/s, plain INSERT %7.0f rows/s, ratio x%.2f\n", engine, clients,
                clients == 1 ? " " : "s", ours, plain, ours > 0 ? plain / ours : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == "--client")
        return Client(args.value(2).toInt(), args.value(3), args.value(4) == "plain");
    std::printf("%d saves per client; ratio = plain / ours (the cost of the program's checks and locked numbering)\n",
                kSaves);
    {
        QTemporaryDir dir;
        if (!OpenBenchWorld(dir, false))
            return 1;
        Line("embedded", 1);
        Engine::Disconnect();
    }
    if (qEnvironmentVariable("KX_TEST_ENGINE") != "postgresql") {
        std::printf("server: not measured (start it with scripts/pg-test-server.sh and read its env)\n");
        return 0;
    }
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir, true))
        return 1;
    for (int clients : {1, 4, 8})
        Line("server", clients);
    return 0;
}
