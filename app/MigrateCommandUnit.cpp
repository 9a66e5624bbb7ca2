/*
 * Runs the migrate command without windows. It copies the embedded database into an empty server
 * database, or a server database into a new embedded file. runMigrate checks the arguments and the
 * address, then calls toServer or fromServer. Each of those opens two connections under the fixed
 * names kSource and kTarget, lets copyAndCheck run Migration::Copy and print one line per table,
 * and drops both connections through closeAll on every path once opening has started. Each outcome
 * is printed and returned as the process exit code.
 */
#include "app/MigrateCommandUnit.h"

#include "app/StartupUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/MigrationUnit.h"
#include "data/SchemaUnit.h"
#include "framework/SingleInstanceUnit.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

using enum CommandLine::TExit;

// Whichever side is read is always kSource, so closeAll and copyAndCheck never need to know the
// direction.
const QString kSource = QStringLiteral("kx_migrate_source");
const QString kTarget = QStringLiteral("kx_migrate_target");

// Always used as "return say(...)", so the printed line and the exit code leave together.
int say(FILE *stream, const QString &text, int code) { return CommandLine::Say(stream, text, code); }

const QString kUsage = QStringLiteral("用法: kxarchive migrate --to postgresql://用户@服务器:端口/数据库 [--switch]\n"
                                      "      kxarchive migrate --from postgresql://用户@服务器:端口/数据库 数据库文件");
const QCommandLineOption kTo(QStringLiteral("to"), QStringLiteral("把本机数据库复制到这个空的服务器数据库"),
                             QStringLiteral("postgresql://用户@服务器:端口/数据库"));
const QCommandLineOption kFrom(QStringLiteral("from"), QStringLiteral("从这个服务器数据库写出新的本机数据库文件"),
                               QStringLiteral("postgresql://用户@服务器:端口/数据库"));
const QCommandLineOption kSwitch(QStringLiteral("switch"),
                                 QStringLiteral("与 --to 一起: 复制成功后程序改用服务器数据库, 本机数据库文件改名保留"));

// Called on every exit once a connection has been tried, and before any file is renamed or
// removed, so no open connection still holds the database file.
void closeAll()
{
    Engine::RemoveConnection(kSource);
    Engine::RemoveConnection(kTarget);
}

// Copies and prints what each table holds on both sides; true when every table is equal.
bool copyAndCheck()
{
    // Progress lines from Migration::Copy are printed to standard output as they come, with the
    // code Done, so they never mark a failure.
    const Migration::TResult result = Migration::Copy(QSqlDatabase::database(kSource, false),
                                                      QSqlDatabase::database(kTarget, false),
                                                      [](const QString &line) { say(stdout, line, Done); });
    for (const Migration::TTableResult &t : result.tables) {
        // A matching table goes to standard output and any other to standard error. When the
        // hashes agree, the line shows both row counts and the first 16 characters of the hash;
        // otherwise it shows 不同.
        say(t.equal() ? stdout : stderr,
            t.table + QStringLiteral(": 原有 ") + QString::number(t.source.rows) + QStringLiteral(" 行, 复制后 ")
                + QString::number(t.target.rows) + QStringLiteral(" 行, 内容")
                + (t.source.hash == t.target.hash ? QStringLiteral("相同 ") + QString::fromLatin1(t.source.hash.left(16))
                                                  : QStringLiteral("不同")),
            Done);
    }
    // An error of the copy itself is printed in addition to the table lines, but success is
    // decided by result.ok alone.
    if (!result.error.isEmpty())
        say(stderr, result.error, Failed);
    return result.ok;
}

// A server database named by its address, the program's tables at this program's version.
bool openServer(const QString &name, const Engine::TServerAddress &server, bool upgrade)
{
    QString error;
    if (!Engine::OpenServerConnection(name, server, &error)) {
        say(stderr, error, Failed);
        return false;
    }
    // Only fromServer passes upgrade as true, so the server it reads from is first brought to this
    // program's tables; the target server of toServer is left as it is.
    if (upgrade && !Schema::Upgrade(QSqlDatabase::database(name, false), NoProgress(), &error)) {
        say(stderr, error, Failed);
        return false;
    }
    return true;
}

int toServer(const Engine::TServerAddress &server, bool switchOver)
{
    const QString dataPath = QDir::cleanPath(QDir::fromNativeSeparators(Engine::GetAliasPath()));
    const QString file = Engine::DatabaseFile(dataPath);
    // Both the alias and the file it points to must exist before anything is opened.
    if (!Engine::AliasExists() || !QFileInfo::exists(file))
        return say(stderr, QStringLiteral("没有找到本机数据库,请先启动一次程序"), Failed);
    // A running program would go on writing into the file being copied.
    TSingleInstance instance(QString::fromUtf8(kApplicationTitle));
    // The instance lock is kept until the function returns, so the program cannot start while the
    // file is being copied or renamed.
    if (!instance.Acquire())
        return say(stderr, QStringLiteral("程序正在运行,请先退出程序再迁移数据"), Failed);
    QString error;
    // The local file is upgraded to this version's tables before the copy, so the server receives
    // the current layout.
    if (!Engine::OpenConnection(kSource, file, &error)
        || !Schema::Upgrade(QSqlDatabase::database(kSource, false), NoProgress(), &error)) {
        closeAll();
        return say(stderr, QStringLiteral("本机数据库打开过程发生错误:") + error, Failed);
    }
    // openServer has already printed why it failed.
    if (!openServer(kTarget, server, false)) {
        closeAll();
        return Failed;
    }
    say(stdout, QStringLiteral("把 ") + file + QStringLiteral(" 迁移到 ") + server.Url(), Done);
    const bool ok = copyAndCheck();
    closeAll();
    if (!ok)
        return say(stderr, QStringLiteral("数据迁移失败"), Failed);
    say(stdout, QStringLiteral("数据迁移成功,每个表的行数和内容都相同"), Done);
    if (!switchOver)
        return Done;
    // The embedded file stays, under a name the program does not open.
    const QString kept = QDir(dataPath).filePath(QStringLiteral("KXArchive-已迁移到服务器-")
                                                 + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                                 + QStringLiteral(".sqlite"));
    // The rename comes before the settings change: if it fails, the settings still name the
    // embedded file, which keeps its old name.
    if (!QFile::rename(file, kept))
        return say(stderr, QStringLiteral("本机数据库文件不能改名,程序的设置没有改变:") + file, Failed);
    Engine::ConfigureServer(server);
    say(stdout, QStringLiteral("本机数据库文件改名为:") + kept, Done);
    return say(stdout, QStringLiteral("程序以后使用服务器数据库:") + server.Url(), Done);
}

int fromServer(const Engine::TServerAddress &server, const QString &file)
{
    // The target file must not exist, so the removals below only ever delete a file this run
    // created.
    if (QFileInfo::exists(file))
        return say(stderr, QStringLiteral("目标文件已经存在,不能迁移到这里:") + file, Failed);
    if (!openServer(kSource, server, true)) {
        closeAll();
        return Failed;
    }
    QString error;
    // The new embedded file is created by opening a connection to its absolute path.
    if (!Engine::OpenConnection(kTarget, QFileInfo(file).absoluteFilePath(), &error)) {
        closeAll();
        QFile::remove(file);
        return say(stderr, QStringLiteral("数据库文件不能建立:") + error, Failed);
    }
    say(stdout, QStringLiteral("把 ") + server.Url() + QStringLiteral(" 迁移到 ") + file, Done);
    const bool ok = copyAndCheck();
    closeAll();
    if (!ok) {
        // No half copy is left where the program might open it.
        for (const QString &path : {file, file + QStringLiteral("-journal"), file + QStringLiteral("-wal")})
            QFile::remove(path);
        return say(stderr, QStringLiteral("数据迁移失败"), Failed);
    }
    return say(stdout, QStringLiteral("数据迁移成功,每个表的行数和内容都相同:") + file, Done);
}

} // namespace

namespace {
int runMigrate(const QCommandLineParser &parser)
{
    const bool to = parser.isSet(kTo);
    const QStringList files = parser.positionalArguments();
    // With --to no file may follow; with --from exactly one must, and --switch is refused. For
    // example, "migrate --to URL a.sqlite" has one positional argument and ends with Usage.
    if (to ? !files.isEmpty() : (files.size() != 1 || parser.isSet(kSwitch)))
        return say(stderr, QStringLiteral("参数不对\n") + kUsage, Usage);
    Engine::TServerAddress server;
    QString error;
    // The URL comes from --to or --from, whichever is in use. A malformed one ends with Usage
    // before any database is touched.
    if (!Engine::TServerAddress::FromUrl(parser.value(to ? kTo : kFrom), &server, &error))
        return say(stderr, error + u'\n' + kUsage, Usage);
    return to ? toServer(server, parser.isSet(kSwitch)) : fromServer(server, files.at(0));
}
} // namespace

// The row gives the command name, its description, the one file argument, the needs of the three
// options, two notes, a flag and the handler runMigrate.
CommandLine::TCommand MigrateCommandRow()
{
    using Need = CommandLine::TNeed;
    return {QStringLiteral("migrate"),
            QStringLiteral("把档案数据库迁移到服务器数据库(PostgreSQL), 或从服务器迁移回本机数据库文件"),
            {{QStringLiteral("数据库文件"), QStringLiteral("与 --from 一起: 要写出的新的本机数据库文件"), true}},
            {{kTo, Need::OneOf}, {kFrom, Need::OneOf}, {kSwitch, Need::Optional}},
            {QStringLiteral("每个表都比较行数和内容的校验值, 全部相同时才算成功。目标数据库必须是空的, "
                            "目标文件必须还不存在。"),
             QStringLiteral("服务器的口令从 libpq 的口令文件(~/.pgpass)或环境变量 PGPASSWORD 读取。")},
            false,
            runMigrate};
}
