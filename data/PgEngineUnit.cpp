// The database server: PostgreSQL through Qt's driver, with libpq where the driver says too little
// (transaction state, the state of the link).
#include "data/EngineBackend.h"

#include "data/SqlTranslateUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QVariant>
#include <libpq-fe.h>

namespace Engine {

namespace {

// Every program holds this advisory lock shared while it is connected; work that needs the
// database alone takes it exclusively, which fails while another program is connected and keeps
// new ones out until it ends.
constexpr qint64 kUseLock = 0x4B58'4152'4348'0001;
const QString kUseLockText = QString::number(kUseLock);
// The schema's version lives in a table of the engine's own, not among the program's tables.
const QString kVersionTable = QStringLiteral("KX_SCHEMA_TABLE");
// Who works in each program connected to the database: its user and PC, by the server's process
// of the connection (the server's own list of connections shows only plain ASCII names).
const QString kSessionTable = QStringLiteral("KX_SESSION_TABLE");
// The logged-on user, named again on every connection made after the logon.
QString g_user;

// Names this connection's program in the session table (made when missing; a login without the
// right to make it leaves the others unnamed, never the work undone).
void nameSession(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kSessionTable
           + QStringLiteral(" (PID INTEGER PRIMARY KEY, USER_NAME VARCHAR(60), PC_NAME VARCHAR(255))"));
    // Rows of connections that ended are of no one.
    q.exec(QStringLiteral("DELETE FROM ") + kSessionTable
           + QStringLiteral(" WHERE PID = pg_backend_pid() OR PID NOT IN (SELECT pid FROM pg_stat_activity)"));
    q.prepare(QStringLiteral("INSERT INTO ") + kSessionTable
              + QStringLiteral(" (PID, USER_NAME, PC_NAME) VALUES (pg_backend_pid(), ?, ?)"));
    q.addBindValue(g_user);
    q.addBindValue(QSysInfo::machineHostName());
    q.exec();
}

PGconn *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // Qt names the type after the struct behind libpq's typedef.
    const bool pq = v.isValid() && (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0);
    return pq ? *static_cast<PGconn *const *>(v.constData()) : nullptr;
}

bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

class TPgBackend final : public TBackend {
public:
    TEdition edition() const override { return TEdition::Server; }
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    bool setUp(QSqlDatabase &db, QString *error) const override
    {
        QSqlQuery q(db);
        // Quotes doubled is the one escape the program writes: a backslash is a plain character.
        for (const char *statement :
             {"SET standard_conforming_strings = on", "SET client_encoding = 'UTF8'", "SET DateStyle = 'ISO, YMD'",
              "SET client_min_messages = warning", "SET lock_timeout = '20s'"}) {
            if (!q.exec(QString::fromLatin1(statement))) {
                if (error)
                    *error = q.lastError().text();
                return false;
            }
        }
        if (!q.exec(QStringLiteral("SELECT pg_try_advisory_lock_shared(") + kUseLockText + u')') || !q.next()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        if (!q.value(0).toBool()) {
            if (error)
                *error = QStringLiteral("数据库正在由其它用户独占维护(数据恢复、修复或升级),请稍后再连接");
            return false;
        }
        q.finish();
        nameSession(db);
        return true;
    }

    QString translate(const QString &sql) const override
    {
        SqlTranslate::TDialect dialect;
        dialect.nullsOrder = true;
        dialect.nameSubSelects = true;
        dialect.likeOnText = true;
        dialect.likeAsEmbedded = true;
        dialect.extractFromDate = true;
        return SqlTranslate::Translate(sql, dialect);
    }

    bool inTransaction(const QSqlDatabase &db) const override
    {
        PGconn *conn = handleOf(db);
        return conn && PQtransactionStatus(conn) != PQTRANS_IDLE && PQtransactionStatus(conn) != PQTRANS_UNKNOWN;
    }

    QString beginWriting() const override { return QStringLiteral("BEGIN"); }

    bool lockForWriting(QSqlDatabase &db, const QString &table) const override
    {
        // Readers go on; a second writer of the table waits for this transaction's end.
        return inTransaction(db) && run(db, QStringLiteral("LOCK TABLE ") + table + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
    }

    bool beginExclusive(QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN")))
            return false;
        // A program that has just ended lets go of its share a moment later: it is waited for.
        if (q.exec(QStringLiteral("SET LOCAL lock_timeout = '3s'"))
            && q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(") + kUseLockText + u')'))
            return true;
        q.finish();
        run(db, QStringLiteral("ROLLBACK"));
        return false;
    }

    QString rowIdColumn() const override { return QStringLiteral("KX_ROW_ID"); }
    bool orderUnorderedRows() const override { return true; }

    QStringList tables(const QSqlDatabase &db) const override
    {
        QStringList names;
        QSqlQuery q(db);
        // The catalogue, not information_schema: that one shows only the tables this login may use.
        if (!q.exec(QStringLiteral("SELECT upper(tablename) FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1")))
            return names;
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (name != kVersionTable && name != kSessionTable)
                names << name;
        }
        return names;
    }

    QSet<QString> columns(const QSqlDatabase &db, const QString &table) const override
    {
        QSet<QString> names;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT upper(a.attname) FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                 "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                                 "AND c.relname = ? AND a.attnum > 0 AND NOT a.attisdropped"));
        q.addBindValue(table.toLower());
        if (q.exec()) {
            while (q.next())
                names.insert(q.value(0).toString());
        }
        return names;
    }

    QString columnType(Schema::ColType type, int width) const override
    {
        switch (type) {
        case Schema::ColType::Text:
            // Byte order, as the embedded engine compares: the same lists, and prefix ranges that
            // select exactly the texts with the prefix. The width is in GBK bytes, which the
            // program checks as on the embedded engine (which holds any length): the server
            // takes what the embedded engine takes, so an archive moves between them whole.
            Q_UNUSED(width);
            return QStringLiteral("VARCHAR COLLATE \"C\"");
        case Schema::ColType::Number:
            return QStringLiteral("DOUBLE PRECISION");
        case Schema::ColType::Integer:
            return QStringLiteral("INTEGER");
        case Schema::ColType::Date:
            return QStringLiteral("DATE");
        case Schema::ColType::Blob:
            return QStringLiteral("BYTEA");
        }
        return {};
    }

    QStringList extraColumns() const override
    {
        return {kRowVersionColumn + QStringLiteral(" INTEGER NOT NULL DEFAULT 0"),
                rowIdColumn() + QStringLiteral(" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")};
    }

    // A trigger runs a function of its own, named as the trigger.
    QStringList rowTrigger(const QString &name, const QString &event, const QString &table, const QString &when,
                           const QString &statement) const override
    {
        return {QStringLiteral("CREATE OR REPLACE FUNCTION ") + name
                    + QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN ") + statement
                    + QStringLiteral("; RETURN NULL; END $$"),
                QStringLiteral("DROP TRIGGER IF EXISTS ") + name + QStringLiteral(" ON ") + table,
                QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER ") + event + QStringLiteral(" ON ") + table
                    + QStringLiteral(" FOR EACH ROW") + (when.isEmpty() ? QString() : QStringLiteral(" WHEN (") + when + u')')
                    + QStringLiteral(" EXECUTE FUNCTION ") + name + QStringLiteral("()")};
    }

    QStringList dropRowTrigger(const QString &name, const QString &table) const override
    {
        return {QStringLiteral("DROP TRIGGER IF EXISTS ") + name + QStringLiteral(" ON ") + table,
                QStringLiteral("DROP FUNCTION IF EXISTS ") + name + QStringLiteral("()")};
    }

    QString refuseStatement(const QString &message) const override
    {
        return QStringLiteral("RAISE EXCEPTION '") + message + u'\'';
    }

    // The key columns are unique, and, as on the embedded engine, may be empty (NULL) in rows of
    // an older archive; the row's name is the table's primary key.
    QString keyConstraint(const QStringList &keys) const override
    {
        return QStringLiteral("UNIQUE (") + keys.join(QStringLiteral(", ")) + u')';
    }

    QStringList afterCreate(const QString &table) const override
    {
        return {// Every change of a row, by a window or by a statement, is a new version of it.
                QStringLiteral("CREATE OR REPLACE FUNCTION KX_NEXT_ROW_VERSION() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN NEW.KX_ROW_VERSION := OLD.KX_ROW_VERSION + 1; RETURN NEW; END $$"),
                QStringLiteral("DROP TRIGGER IF EXISTS KX_ROW_VERSION_TRIGGER ON ") + table,
                QStringLiteral("CREATE TRIGGER KX_ROW_VERSION_TRIGGER BEFORE UPDATE ON ") + table
                    + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION KX_NEXT_ROW_VERSION()")};
    }

    QString createIndex(const QString &name, const QString &table, const QStringList &columns) const override
    {
        return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table + u'('
               + columns.join(QStringLiteral(", ")) + u')';
    }

    QString quotedName(const QString &name) const override { return u'"' + name.toLower() + u'"'; }
    QString columnName(const QString &reported) const override { return reported.toUpper(); }

    QString preferIndex(const QSqlDatabase &, const QString &rowsSql, const QString &, const QStringList &,
                        qint64) const override
    {
        return rowsSql;
    }

    int schemaVersion(const QSqlDatabase &db, bool *ok) const override
    {
        QSqlQuery q(db);
        *ok = false;
        if (!q.exec(QStringLiteral("SELECT to_regclass('") + kVersionTable.toLower() + QStringLiteral("') IS NOT NULL"))
            || !q.next())
            return 0;
        *ok = true;
        if (!q.value(0).toBool())
            return 0;
        *ok = q.exec(QStringLiteral("SELECT MAX(VERSION) FROM ") + kVersionTable) && q.next();
        return *ok ? q.value(0).toInt() : 0;
    }

    bool setSchemaVersion(QSqlDatabase &db, int version, QString *error) const override
    {
        QSqlQuery q(db);
        return Exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kVersionTable + QStringLiteral(" (VERSION INTEGER)"), error)
               && Exec(q, QStringLiteral("DELETE FROM ") + kVersionTable, error)
               && Exec(q, QStringLiteral("INSERT INTO ") + kVersionTable + QStringLiteral(" VALUES (") + QString::number(version) + u')',
                       error);
    }

    TErrorKind classify(const QSqlError &error) const override
    {
        const QString state = error.nativeErrorCode();
        if (state == u"23505")
            return TErrorKind::Duplicate;
        if (state == u"23503")
            return TErrorKind::Reference;
        if (state.startsWith(u"08") || state == u"57P01" || state == u"57P02" || state == u"57P03")
            return TErrorKind::ConnectionLost;
        if (state == u"22001" || state == u"54000")
            return TErrorKind::TooBig;
        if (state == u"55P03" || state == u"40001" || state == u"40P01")
            return TErrorKind::Busy;
        if (state == u"3D000" || state.startsWith(u"28"))
            return TErrorKind::CannotOpen;
        if (state.isEmpty() && error.type() == QSqlError::ConnectionError)
            return TErrorKind::ConnectionLost;
        const QString text = error.text();
        if (text.contains(QStringLiteral("server closed the connection"), Qt::CaseInsensitive)
            || text.contains(QStringLiteral("no connection to the server"), Qt::CaseInsensitive)
            || text.contains(QStringLiteral("connection to server"), Qt::CaseInsensitive))
            return TErrorKind::ConnectionLost;
        return TErrorKind::Other;
    }

    bool connectionAlive(const QSqlDatabase &db) const override
    {
        PGconn *conn = handleOf(db);
        // What the server sent while the link was idle (its goodbye when it stops) is read
        // without waiting, so a closed link shows before the next statement fails on it.
        if (conn && PQtransactionStatus(conn) == PQTRANS_IDLE)
            PQconsumeInput(conn);
        return conn && PQstatus(conn) == CONNECTION_OK;
    }

    bool linkBroken(QSqlDatabase &db) const override
    {
        if (!connectionAlive(db))
            return true;
        // libpq may not have read the end of the link yet: one more word with the server tells.
        QSqlQuery probe(db);
        probe.exec(QStringLiteral("SELECT 1"));
        return !connectionAlive(db);
    }

    QStringList otherUsers(const QSqlDatabase &db) const override
    {
        QStringList users;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT s.USER_NAME, s.PC_NAME, a.usename, a.client_addr, s.PID FROM pg_stat_activity a "
                                   "LEFT JOIN ")
                    + kSessionTable
                    + QStringLiteral(" s ON s.PID = a.pid WHERE a.datname = current_database() AND a.pid <> pg_backend_pid() "
                                     "AND a.backend_type = 'client backend' ORDER BY a.backend_start"))) {
            // Without the session table (never made) the server's list alone names them.
            if (!q.exec(QStringLiteral("SELECT NULL, NULL, usename, client_addr, NULL FROM pg_stat_activity WHERE datname = "
                                       "current_database() AND pid <> pg_backend_pid() AND backend_type = 'client backend'")))
                return users;
        }
        while (q.next()) {
            if (!q.value(4).isNull()) {
                const QString user = q.value(0).toString();
                users << (user.isEmpty() ? QStringLiteral("(尚未登录)") : user) + QStringLiteral(" (电脑 ")
                             + q.value(1).toString() + u')';
            } else {
                const QString address = q.value(3).toString();
                users << q.value(2).toString() + QStringLiteral(" (") + (address.isEmpty() ? QStringLiteral("本机") : address)
                             + u')';
            }
        }
        return users;
    }

    void announceUser(QSqlDatabase &db, const QString &user) const override
    {
        g_user = user;
        nameSession(db);
    }

    // The server's own checks and packing come with its maintenance windows.
    bool verify(QSqlDatabase &, QString *report) const override
    {
        if (report)
            *report = ServerMaintenanceMessage();
        return false;
    }

    bool pack(QSqlDatabase &, QString *error) const override
    {
        if (error)
            *error = ServerMaintenanceMessage();
        return false;
    }
};

} // namespace

const TBackend &PgBackend()
{
    static const TPgBackend backend;
    return backend;
}

const TBackend &BackendOf(const QSqlDatabase &db)
{
    return db.driverName() == u"QPSQL" ? PgBackend() : SqliteBackend();
}

QString ServerConnectOptions(const TServerAddress &)
{
    return QStringLiteral("connect_timeout=8;application_name=kxarchive");
}

namespace {
const QString kPasswordRefused = QStringLiteral("服务器数据库连接失败:用户名或口令错误");
} // namespace

bool PasswordWanted(const QString &message) { return message.startsWith(kPasswordRefused); }

QString ServerFailureMessage(const QString &reason)
{
    QString what = QStringLiteral("服务器数据库连接失败");
    if (reason.contains(QStringLiteral("password authentication failed"), Qt::CaseInsensitive)
        || reason.contains(QStringLiteral("no password supplied"), Qt::CaseInsensitive))
        what = kPasswordRefused;
    else if (reason.contains(QStringLiteral("does not exist"), Qt::CaseInsensitive)
             && reason.contains(QStringLiteral("database"), Qt::CaseInsensitive))
        what = QStringLiteral("服务器数据库连接失败:服务器上没有这个数据库");
    else if (reason.contains(QStringLiteral("role"), Qt::CaseInsensitive)
             && reason.contains(QStringLiteral("does not exist"), Qt::CaseInsensitive))
        what = QStringLiteral("服务器数据库连接失败:服务器上没有这个用户");
    else if (reason.contains(QStringLiteral("could not translate host name"), Qt::CaseInsensitive))
        what = QStringLiteral("服务器数据库连接失败:找不到这个服务器");
    else if (reason.contains(QStringLiteral("Connection refused"), Qt::CaseInsensitive)
             || reason.contains(QStringLiteral("timeout expired"), Qt::CaseInsensitive)
             || reason.contains(QStringLiteral("No route to host"), Qt::CaseInsensitive))
        what = QStringLiteral("服务器数据库连接失败:服务器没有响应,请检查服务器地址、端口和网络");
    else if (reason.contains(QStringLiteral("独占维护")))
        what = QStringLiteral("服务器数据库连接失败");
    return what + QStringLiteral("\r\n服务器的回答: ") + reason.trimmed();
}

bool RememberPassword(const TServerAddress &server, QString *error)
{
    QString path = qEnvironmentVariable("PGPASSFILE");
    if (path.isEmpty())
        path = QDir::home().filePath(QStringLiteral(".pgpass"));
    auto field = [](QString v) { return v.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:")); };
    const QString head = field(server.host) + u':' + QString::number(server.port) + u':' + field(server.database) + u':'
                         + field(server.user) + u':';
    QStringList lines;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("口令文件打不开: ") + path;
            return false;
        }
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(head))
                lines << line;
        }
        file.close();
    }
    lines << head + field(server.password);
    // libpq reads the file only when no one else can: it is made readable by this user alone
    // before anything is written into it.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write((lines.join(u'\n') + u'\n').toUtf8()) < 0 || !out.commit()) {
        if (error)
            *error = QStringLiteral("口令文件写不进去: ") + path;
        return false;
    }
    return true;
}

QString ServerMaintenanceMessage()
{
    return QStringLiteral("服务器数据库的数据备份、恢复、修复和压缩在服务器版中暂不提供,请由服务器管理员在服务器上进行");
}

} // namespace Engine
