/*
 * Turns the typed server inputs into an address, tries a throwaway connection, and keeps the
 * choice. Read validates the inputs and fills the address. Test opens a connection under a fixed
 * name, reports whether the database is empty, and removes the connection again. KeepServer runs
 * Test, stores the password when asked, and only then configures the server and the session
 * password.
 */
#include "app/DatabaseChoiceLogic.h"

#include <QSqlDatabase>

namespace DatabaseChoice {

namespace {
// Test always uses this fixed connection name and removes the connection on both branches.
const QString kTestConnection = QStringLiteral("kx_connection_test");

TCheck refused(const QString &message, TField field) { return {false, message, field}; }
} // namespace

TCheck Read(const TServerInput &input, Engine::TServerAddress *server)
{
    if (input.host.trimmed().isEmpty())
        return refused(QStringLiteral("必须输入服务器地址"), TField::Host);
    bool number = false;
    const int port = input.port.trimmed().toInt(&number);
    // For example, " 5432 " trims to 5432 and passes. "0", "70000" and "54a" are all refused.
    if (!number || port < 1 || port > 65535)
        return refused(QStringLiteral("端口必须是1到65535之间的数字"), TField::Port);
    if (input.database.trimmed().isEmpty())
        return refused(QStringLiteral("必须输入数据库名称"), TField::Database);
    if (input.user.trimmed().isEmpty())
        return refused(QStringLiteral("必须输入用户名"), TField::User);
    server->host = input.host.trimmed();
    server->port = port;
    server->database = input.database.trimmed();
    server->user = input.user.trimmed();
    // The password is not trimmed, so spaces in it are kept.
    server->password = input.password;
    return {true, {}, TField::None};
}

TCheck Test(const Engine::TServerAddress &server)
{
    QString error;
    TCheck check;
    if (!Engine::OpenServerConnection(kTestConnection, server, &error)) {
        check.message = error;
    } else {
        check.ok = true;
        // Passing false fetches the connection just opened without opening it again.
        check.message = Engine::IsEmptyDatabase(QSqlDatabase::database(kTestConnection, false))
                            ? QStringLiteral("连接成功。服务器上的这个数据库是空的,确定后在其中建立档案数据库")
                            : QStringLiteral("连接成功。服务器上的这个数据库已有档案数据,确定后用其中的用户登录");
    }
    Engine::RemoveConnection(kTestConnection);
    return check;
}

TCheck KeepServer(const Engine::TServerAddress &server, bool remember)
{
    TCheck check = Test(server);
    if (!check.ok)
        return check;
    QString error;
    // The password file is written before the server is configured, so a failed write leaves the
    // choice unchanged.
    if (remember && !Engine::RememberPassword(server, &error))
        return refused(error, TField::None);
    Engine::ConfigureServer(server);
    Engine::SetSessionPassword(server.password);
    return check;
}

} // namespace DatabaseChoice
