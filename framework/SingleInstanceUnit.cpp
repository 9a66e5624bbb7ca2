/*
 * The constructor turns the title, user and settings folder into a short socket key. Acquire then
 * tries the lock file named by that key: the winner starts a local server that emits
 * raiseRequested on each connection, while a later start sends the holder a raise message and
 * returns false.
 */
#include "framework/SingleInstanceUnit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

TSingleInstance::TSingleInstance(const QString &title, QObject *parent) : QObject(parent)
{
    // Socket names must be plain ASCII; the user keeps instances of different users apart.
    const QByteArray id = (QStringLiteral("KX") + title + qEnvironmentVariable("USER")
                           + qEnvironmentVariable("KX_SETTINGS_DIR"))
                              .toUtf8();
    m_key = QStringLiteral("kxarchive-") + QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(16));
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Acquire()
{
    m_lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(m_key + QStringLiteral(".lock")));
    // A stale time of zero keeps the lock from ever being judged stale by age alone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(100)) {
        QLocalSocket socket;
        socket.connectToServer(m_key);
        if (socket.waitForConnected(1000)) {
            socket.write("raise");
            socket.waitForBytesWritten(1000);
        }
        return false;
    }
    // Clears a socket file left by an instance that ended without closing its server, so that
    // listen can use the name.
    QLocalServer::removeServer(m_key);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_key);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            Q_EMIT raiseRequested();
        }
    });
    return true;
}
