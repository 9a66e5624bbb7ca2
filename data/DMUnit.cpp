#include "data/DMUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "data/UiSeam.h"
#include "data/ReportTemplateRowsUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

const QString TDM::kMissingAliasMessage = QStringLiteral(
    "1.没有找到软件设置的数据库连接参数，如果操作系统是Window7 或 以上的操作系统，用鼠标右键点桌面软件图标，在弹出的菜单里点属性，点兼容方式，把 以管理员身份运行此软件 打勾,然后重新打开软件。\n\r"
    "2.如果打勾后还提示此信息，或者是XP操作系统提示此信息，就要重新安装软件，如果有录入的数据，不要卸载和删除以前装的软件，换个盘重新安装，不要覆盖以前的软件，安装好后用最新的数据备份恢复数据");

QString TDM::DefaultDataPath()
{
    QString base = qEnvironmentVariable("KX_INSTALL_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(base).filePath(QStringLiteral("Data"));
}

bool TDM::Install(const QString &dataPath, QString *error)
{
    if (!QDir().mkpath(dataPath)) {
        if (error)
            *error = QStringLiteral("不能建立数据目录:") + dataPath;
        return false;
    }
    QDir().mkpath(QDir(dataPath).filePath(QStringLiteral("../DataFile")));
    if (!Engine::Connect(dataPath, error))
        return false;
    const bool ok = Schema::Create(Engine::Database(), error);
    Engine::Disconnect();
    // The template sources are a convenience: a database without them still works.
    if (ok)
        InstallTemplateSources(dataPath);
    return ok;
}

bool TDM::Create()
{
    // On a server the data folder holds only the report template sources: a missing one is made.
    if (Engine::ConfiguredEdition() == Engine::TEdition::Server) {
        const QString path = Engine::AliasExists() ? Engine::GetAliasPath() : DefaultDataPath();
        if (!QDir().mkpath(path)) {
            ShowError(QStringLiteral("不能建立数据目录:") + path);
            m_failed = true;
            return false;
        }
        InstallTemplateSources(path);
        Engine::SetAliasPath(path);
        return true;
    }
    if (!Engine::AliasExists()) {
        // The very first start does what an installer would: a new database in the default place.
        const QString path = DefaultDataPath();
        QString error;
        if (QFileInfo::exists(Engine::DatabaseFile(path)) || Install(path, &error)) {
            Engine::SetAliasPath(path);
            return true;
        }
        ShowError(QStringLiteral("数据库建立过程发生错误") + QStringLiteral("\r\n") + error);
        m_failed = true;
        return false;
    }
    const QString path = Engine::GetAliasPath();
    // Never make a new empty database in place of a lost one.
    if (path.isEmpty() || !QFileInfo(path).isDir() || !QFileInfo::exists(Engine::DatabaseFile(path))) {
        ShowInfo(kMissingAliasMessage);
        m_failed = true;
        return false;
    }
    return true;
}

bool TDM::ConnectServer(TProgress &progress)
{
    QString error;
    for (int asked = 0;; ++asked) {
        if (Engine::Connect(QString(), &error))
            break;
        // libpq's password file had none (or a wrong one): the user types it, three times at most.
        if (asked < 3 && Engine::PasswordWanted(error)) {
            const Engine::TServerAddress server = Engine::ConfiguredServer();
            const QString password = Ui().askPassword(
                QStringLiteral("服务器数据库口令"),
                (asked > 0 ? QStringLiteral("口令错误。") : QString()) + QStringLiteral("请输入用户 ") + server.user
                    + QStringLiteral(" 在服务器 ") + server.host + QStringLiteral(" 上的口令:"));
            if (password.isEmpty())
                break;
            Engine::SetSessionPassword(password);
            continue;
        }
        break;
    }
    QSqlDatabase db = QSqlDatabase::database(kDatabaseName, false);
    // A new empty database on the server is set up here; the first-run setup follows.
    const bool ok = db.isOpen()
                    && (Engine::IsEmptyDatabase(db) ? Schema::Create(db, &error) : Schema::Upgrade(db, progress, &error));
    if (!ok) {
        ShowError(error.isEmpty() ? QStringLiteral("服务器数据库连接失败") : error);
        Engine::Disconnect();
        m_failed = true;
        return false;
    }
    return true;
}

bool TDM::ConnectMainDatabase(TProgress &progress)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(Engine::GetAliasPath()));
    if (Engine::ConfiguredEdition() == Engine::TEdition::Server) {
        if (!ConnectServer(progress))
            return false;
        DataPath = path;
        AppPath = QFileInfo(path).absolutePath();
        return true;
    }
    // Connecting would create an empty database where the real one is missing.
    if (path.isEmpty() || !QFileInfo::exists(Engine::DatabaseFile(path))) {
        ShowInfo(kMissingAliasMessage);
        m_failed = true;
        return false;
    }
    QString error;
    if (!Engine::Connect(path, &error) || !Schema::Upgrade(Engine::Database(), progress, &error)) {
        ShowError(QStringLiteral("数据库打开过程发生错误") + QStringLiteral("\r\n") + error);
        m_failed = true;
        return false;
    }
    DataPath = path;
    AppPath = QFileInfo(path).absolutePath();
    return true;
}

void TDM::DisconnectMainDatabase() { Engine::Disconnect(); }
