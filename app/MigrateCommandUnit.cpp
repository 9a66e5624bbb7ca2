#include "app/MigrateCommandUnit.h"

#include "app/StartupUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/MigrationUnit.h"
#include "data/SchemaUnit.h"
#include "framework/SingleInstanceUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

enum ExitCode { Done = 0, Failed = 1, Usage = 2 };

const QString kSource = QStringLiteral("kx_migrate_source");
const QString kTarget = QStringLiteral("kx_migrate_target");

int say(FILE *stream, const QString &text, int code)
{
    std::fputs((text + u'\n').toUtf8().constData(), stream);
    std::fflush(stream);
    return code;
}

int usage()
{
    return say(stderr,
               QStringLiteral("用法: kxarchive migrate --to postgresql://用户@服务器:端口/数据库 [--switch]\n"
                              "      kxarchive migrate --from postgresql://用户@服务器:端口/数据库 数据库文件\n"
                              "服务器的口令从 libpq 的口令文件(~/.pgpass)或环境变量 PGPASSWORD 读取"),
               Usage);
}

void closeAll()
{
    Engine::RemoveConnection(kSource);
    Engine::RemoveConnection(kTarget);
}

// Copies and prints what each table holds on both sides; true when every table is equal.
bool copyAndCheck()
{
    const Migration::TResult result = Migration::Copy(QSqlDatabase::database(kSource, false),
                                                      QSqlDatabase::database(kTarget, false),
                                                      [](const QString &line) { say(stdout, line, Done); });
    for (const Migration::TTableResult &t : result.tables) {
        say(t.equal() ? stdout : stderr,
            t.table + QStringLiteral(": 原有 ") + QString::number(t.source.rows) + QStringLiteral(" 行, 复制后 ")
                + QString::number(t.target.rows) + QStringLiteral(" 行, 内容")
                + (t.source.hash == t.target.hash ? QStringLiteral("相同 ") + QString::fromLatin1(t.source.hash.left(16))
                                                  : QStringLiteral("不同")),
            Done);
    }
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
    if (!Engine::AliasExists() || !QFileInfo::exists(file))
        return say(stderr, QStringLiteral("没有找到本机数据库,请先启动一次程序"), Failed);
    // A running program would go on writing into the file being copied.
    TSingleInstance instance(QString::fromUtf8(kApplicationTitle));
    if (!instance.Acquire())
        return say(stderr, QStringLiteral("程序正在运行,请先退出程序再迁移数据"), Failed);
    QString error;
    if (!Engine::OpenConnection(kSource, file, &error)
        || !Schema::Upgrade(QSqlDatabase::database(kSource, false), NoProgress(), &error)) {
        closeAll();
        return say(stderr, QStringLiteral("本机数据库打开过程发生错误:") + error, Failed);
    }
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
    if (!QFile::rename(file, kept))
        return say(stderr, QStringLiteral("本机数据库文件不能改名,程序的设置没有改变:") + file, Failed);
    Engine::ConfigureServer(server);
    say(stdout, QStringLiteral("本机数据库文件改名为:") + kept, Done);
    return say(stdout, QStringLiteral("程序以后使用服务器数据库:") + server.Url(), Done);
}

int fromServer(const Engine::TServerAddress &server, const QString &file)
{
    if (QFileInfo::exists(file))
        return say(stderr, QStringLiteral("目标文件已经存在,不能迁移到这里:") + file, Failed);
    if (!openServer(kSource, server, true)) {
        closeAll();
        return Failed;
    }
    QString error;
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

int RunMigrate(const QStringList &arguments)
{
    const QString direction = arguments.value(0);
    Engine::TServerAddress server;
    QString error;
    if ((direction != u"--to" && direction != u"--from") || arguments.size() < 2)
        return usage();
    if (!Engine::TServerAddress::FromUrl(arguments.at(1), &server, &error)) {
        say(stderr, error, Usage);
        return usage();
    }
    if (direction == u"--to") {
        if (arguments.size() > 3 || (arguments.size() == 3 && arguments.at(2) != u"--switch"))
            return usage();
        return toServer(server, arguments.size() == 3);
    }
    if (arguments.size() != 3)
        return usage();
    return fromServer(server, arguments.at(2));
}
