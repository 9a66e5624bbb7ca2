#pragma once
// One running program per user: a lock file marks it, a local socket asks it to come forward.
#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &title, QObject *parent = nullptr);
    ~TSingleInstance() override;
    // True when this is the only instance; otherwise the running one has been asked to raise itself.
    bool Acquire();

Q_SIGNALS:
    // Another start asked this instance to come forward.
    void raiseRequested();

private:
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
