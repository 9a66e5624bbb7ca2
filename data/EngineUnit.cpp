#include "data/EngineUnit.h"

#include "data/EngineBackend.h"
#include "data/KXFun.h"
#include "data/SettingNamesUnit.h"
#include "data/OperationLogUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>
#include <cmath>

EDBEngineError::EDBEngineError(const QSqlError &e, const QString &s, const QSqlDatabase &db)
    : std::runtime_error(e.text().toStdString()), error(e), sql(s), kind(Engine::ErrorKind(e, db))
{
}

namespace Engine {

namespace {
// The password typed at start-up; never written anywhere.
QString g_sessionPassword;
} // namespace

// ---- settings ----

QString TServerAddress::Url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    url.setPath(u'/' + database);
    return url.toString();
}

bool TServerAddress::FromUrl(const QString &text, TServerAddress *out, QString *error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    TServerAddress s;
    s.host = url.host();
    s.port = url.port(5432);
    s.user = url.userName();
    s.password = url.password();
    s.database = url.path().mid(1);
    const bool schemeOk = url.scheme() == u"postgresql" || url.scheme() == u"postgres";
    if (!url.isValid() || !schemeOk || !s.IsComplete() || s.database.contains(u'/') || s.port <= 0) {
        if (error)
            *error = QStringLiteral("服务器数据库的地址应写成 postgresql://用户@服务器:端口/数据库: ") + text;
        return false;
    }
    *out = s;
    return true;
}

TEdition ConfiguredEdition()
{
    auto store = OpenSettingsStore();
    return store && store->value(SettingName::DatabaseEdition).toString() == u"server" ? TEdition::Server
                                                                                       : TEdition::Embedded;
}

TServerAddress ConfiguredServer()
{
    TServerAddress s;
    if (auto store = OpenSettingsStore()) {
        s.host = store->value(SettingName::ServerHost).toString();
        s.port = store->value(SettingName::ServerPort, 5432).toInt();
        s.database = store->value(SettingName::ServerDatabase).toString();
        s.user = store->value(SettingName::ServerUser).toString();
    }
    s.password = g_sessionPassword;
    return s;
}

void ConfigureEmbedded()
{
    if (auto store = OpenSettingsStore())
        store->setValue(SettingName::DatabaseEdition, QStringLiteral("embedded"));
}

void ConfigureServer(const TServerAddress &server)
{
    auto store = OpenSettingsStore();
    if (!store)
        return;
    store->setValue(SettingName::DatabaseEdition, QStringLiteral("server"));
    store->setValue(SettingName::ServerHost, server.host);
    store->setValue(SettingName::ServerPort, server.port);
    store->setValue(SettingName::ServerDatabase, server.database);
    store->setValue(SettingName::ServerUser, server.user);
}

void SetSessionPassword(const QString &password) { g_sessionPassword = password; }

// ---- SQL text ----

QString PrefixRange(const QString &column, const QString &prefix)
{
    // The first text after every text that starts with prefix: its last character raised by one
    // (surrogates skipped); a last character that cannot be raised goes and the one before it is.
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty() && points.last() >= 0x10FFFF)
        points.removeLast();
    const QString low = column + QStringLiteral(" >= ") + QuotedStr(prefix);
    if (points.isEmpty())
        return u'(' + low + u')';
    points.last() = points.last() == 0xD7FF ? 0xE000 : points.last() + 1;
    QString upper;
    for (uint c : std::as_const(points))
        upper += QChar::fromUcs4(char32_t(c));
    return u'(' + low + QStringLiteral(" AND ") + column + QStringLiteral(" < ") + QuotedStr(upper) + u')';
}

QString TranslateSql(const QString &sql) { return TranslateSql(sql, CurrentEdition()); }

QString TranslateSql(const QString &sql, TEdition edition)
{
    return (edition == TEdition::Server ? PgBackend() : SqliteBackend()).translate(sql);
}

QString QuotedStr(const QString &value)
{
    QString v = value;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

QString SqlDate(const QDate &date)
{
    return date.isValid() ? u'\'' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'\'' : QStringLiteral("NULL");
}

QString SqlDate(const QString &text) { return SqlDate(ParseDate(text)); }

QDate ParseDate(const QString &text)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    auto m = separated.match(t);
    if (!m.hasMatch())
        m = compact.match(t);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool IsNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(u',');
    if (t.isEmpty())
        return false;
    bool ok = false;
    // "inf" and "nan" parse, but are no value a column can hold or SQL text can carry.
    return std::isfinite(t.toDouble(&ok)) && ok;
}

QVariant ReadValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate && !value.isNull())
        return value.toDate().toString(Qt::ISODate);
    return value;
}

// ---- alias and connections ----

bool AliasExists(const QString &alias)
{
    auto store = OpenSettingsStore();
    return store && store->contains(alias);
}

QString GetAliasPath(const QString &alias)
{
    auto store = OpenSettingsStore();
    return store ? store->value(alias).toString() : QString();
}

void SetAliasPath(const QString &path, const QString &alias)
{
    if (auto store = OpenSettingsStore())
        store->setValue(alias, QDir::toNativeSeparators(path));
}

QString DatabaseFile(const QString &dataPath) { return QDir(dataPath).filePath(kDatabaseFileName); }

bool Connect(const QString &dataPath, QString *error)
{
    if (ConfiguredEdition() == TEdition::Server)
        return OpenServerConnection(kDatabaseName, ConfiguredServer(), error);
    return OpenConnection(kDatabaseName, DatabaseFile(dataPath), error);
}

namespace {

// The named connection of the backend's driver, closed.
QSqlDatabase closedConnection(const QString &name, const TBackend &backend)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driverName() == backend.driverName()) {
            if (db.isOpen())
                db.close();
            return db;
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    return QSqlDatabase::addDatabase(backend.driverName(), name);
}

bool openWith(QSqlDatabase &db, const TBackend &backend, QString *error)
{
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (!backend.setUp(db, error)) {
        db.close();
        return false;
    }
    return true;
}

} // namespace

bool OpenConnection(const QString &connectionName, const QString &file, QString *error)
{
    QSqlDatabase db = closedConnection(connectionName, SqliteBackend());
    db.setDatabaseName(file);
    return openWith(db, SqliteBackend(), error);
}

bool OpenServerConnection(const QString &connectionName, const TServerAddress &server, QString *error)
{
    QSqlDatabase db = closedConnection(connectionName, PgBackend());
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.database);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setConnectOptions(ServerConnectOptions(server));
    QString reason;
    if (openWith(db, PgBackend(), &reason))
        return true;
    if (error)
        *error = ServerFailureMessage(reason);
    return false;
}

bool OpenLike(const QString &connectionName, const QSqlDatabase &db, QString *error)
{
    if (EditionOf(db) == TEdition::Embedded)
        return OpenConnection(connectionName, db.databaseName(), error);
    TServerAddress server;
    server.host = db.hostName();
    server.port = db.port();
    server.database = db.databaseName();
    server.user = db.userName();
    server.password = db.password();
    return OpenServerConnection(connectionName, server, error);
}

void RemoveConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

void Disconnect()
{
    if (!QSqlDatabase::contains(kDatabaseName))
        return;
    QSqlDatabase::database(kDatabaseName, false).close();
}

QSqlDatabase Database() { return Connection(kDatabaseName); }

QSqlDatabase Connection(const QString &connectionName)
{
    static QHash<QString, QElapsedTimer> lastUse;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    const TBackend &backend = BackendOf(db);
    bool alive = db.isOpen() && backend.connectionAlive(db);
    // After a pause (the user at work between two actions) the server is asked once whether the
    // link still holds, so that the next action connects again rather than fails on it.
    QElapsedTimer &used = lastUse[connectionName];
    if (alive && backend.edition() == TEdition::Server && (!used.isValid() || used.elapsed() > 1000)
        && !backend.inTransaction(db))
        alive = !backend.linkBroken(db);
    used.start();
    // A broken link held no transaction that could go on: it is made again.
    if (db.isOpen() && !alive)
        db.close();
    if (!db.isOpen() && db.isValid() && !db.databaseName().isEmpty()) {
        QString error;
        if (db.open() && !backend.setUp(db, &error))
            db.close();
    }
    return db;
}

TEdition EditionOf(const QSqlDatabase &db) { return BackendOf(db).edition(); }

TEdition CurrentEdition()
{
    if (QSqlDatabase::contains(kDatabaseName)) {
        const QSqlDatabase db = QSqlDatabase::database(kDatabaseName, false);
        if (db.isValid())
            return EditionOf(db);
    }
    return ConfiguredEdition();
}

bool IsEmptyDatabase(const QSqlDatabase &db) { return ListTables(db).isEmpty(); }

QStringList ListTables(const QSqlDatabase &db) { return BackendOf(db).tables(db); }

QStringList ListColumns(const QString &table, const QSqlDatabase &db)
{
    QStringList names = BackendOf(db).columns(db, table).values();
    names.sort();
    return names;
}

bool IsEngineColumn(const QString &name)
{
    return name.compare(kRowVersionColumn, Qt::CaseInsensitive) == 0
           || name.compare(PgBackend().rowIdColumn(), Qt::CaseInsensitive) == 0;
}

QString ColumnName(const QString &reported, const QSqlDatabase &db) { return BackendOf(db).columnName(reported); }

bool BeginExclusive()
{
    QSqlDatabase db = Database();
    return BackendOf(db).beginExclusive(db);
}

bool Commit() { return Database().commit(); }

void Rollback() { Database().rollback(); }

QStringList OtherUsers(const QSqlDatabase &db) { return BackendOf(db).otherUsers(db); }

QString OthersConnectedMessage(const QStringList &others)
{
    return QStringLiteral("以下用户正在使用数据库,请他们先退出程序后再进行此项工作:\r\n") + others.join(QStringLiteral("\r\n"));
}

void AnnounceUser(const QString &user, QSqlDatabase db)
{
    BackendOf(db).announceUser(db, user);
}

namespace {
bool Run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}
} // namespace

bool InTransaction(const QSqlDatabase &db) { return BackendOf(db).inTransaction(db); }

bool LockForWriting(const QString &table, QSqlDatabase db) { return BackendOf(db).lockForWriting(db, table); }

TTransaction::TTransaction(QSqlDatabase db) : m_db(db)
{
    if (!m_db.isOpen())
        return;
    if (InTransaction(m_db)) {
        static std::atomic<int> counter{0};
        m_savepoint = QStringLiteral("kx_part_") + QString::number(++counter);
        m_begun = Run(m_db, QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_begun = Run(m_db, BackendOf(m_db).beginWriting());
    }
}

TTransaction::~TTransaction()
{
    if (m_begun && !m_done)
        rollback();
}

void TTransaction::rollback()
{
    m_done = true;
    if (m_savepoint.isEmpty()) {
        if (InTransaction(m_db))
            Run(m_db, QStringLiteral("ROLLBACK"));
        return;
    }
    Run(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    Run(m_db, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
}

bool TTransaction::commit()
{
    if (!m_begun || m_done)
        return false;
    // What the transaction changed enters the operations log with it.
    if (m_savepoint.isEmpty() && !OperationLog::Seal(m_db)) {
        rollback();
        return false;
    }
    if (Run(m_db, (m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint))) {
        m_done = true;
        return true;
    }
    rollback();
    return false;
}

TExclusiveUse::TExclusiveUse() : m_db(Database())
{
    m_begun = m_db.isOpen() && !InTransaction(m_db) && BackendOf(m_db).beginExclusive(m_db);
}

TExclusiveUse::~TExclusiveUse()
{
    if (m_begun && !m_done && InTransaction(m_db))
        Run(m_db, QStringLiteral("ROLLBACK"));
}

bool TExclusiveUse::commit()
{
    if (!m_begun || m_done)
        return false;
    m_done = true;
    if (!OperationLog::Seal(m_db)) {
        Run(m_db, QStringLiteral("ROLLBACK"));
        return false;
    }
    if (Run(m_db, QStringLiteral("COMMIT")))
        return true;
    if (InTransaction(m_db))
        Run(m_db, QStringLiteral("ROLLBACK"));
    return false;
}

bool Exec(QSqlQuery &query, const QString &sql, QString *error)
{
    if (query.exec(sql))
        return true;
    if (error)
        *error = QStringLiteral("数据库操作错误: ") + query.lastError().text() + u'\n' + sql;
    return false;
}

bool ExecPrepared(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    if (error)
        *error = QStringLiteral("数据库操作错误: ") + query.lastError().text() + u'\n' + query.lastQuery();
    return false;
}

bool ExecTolerant(QSqlQuery &query, const QString &sql)
{
    const QSqlDatabase db = Database();
    if (EditionOf(db) == TEdition::Embedded || !InTransaction(db))
        return query.exec(sql);
    // A failed statement spoils the server's whole transaction: a savepoint keeps it to itself.
    TTransaction part(db);
    if (!part.active() || !query.exec(sql))
        return false;
    return part.commit();
}

TErrorKind ErrorKind(const QSqlError &error, const QSqlDatabase &db) { return BackendOf(db).classify(error); }

bool ConnectionLost(const QSqlDatabase &db)
{
    if (!db.isValid() || EditionOf(db) == TEdition::Embedded)
        return false;
    // A server connection that could not be made again counts as lost too.
    QSqlDatabase link = db;
    return !link.isOpen() || BackendOf(link).linkBroken(link);
}

QString ConnectionLostMessage()
{
    return QStringLiteral("与数据库服务器的连接中断了,刚才的操作没有完成,已保存的数据不受影响。\r\n"
                          "请检查网络和服务器后再试一次,下一次操作会重新连接服务器。");
}

bool HasFileMaintenance() { return CurrentEdition() == TEdition::Embedded; }

bool Verify(QString *report)
{
    QSqlDatabase db = Database();
    return BackendOf(db).verify(db, report);
}

bool Pack(QString *error)
{
    QSqlDatabase db = Database();
    return BackendOf(db).pack(db, error);
}

} // namespace Engine
