/*
 * Lists the names to swap in a journal, then moves each live file aside into old/ and its restored
 * one in, the database file last through the engine. The journal's existence alone marks a swap in
 * progress, so it is written before any move and removed last. SwapIn ends by calling Recover on
 * success too, which then only deletes the journal because the database file has left new/.
 */
#include "maintenance/RestoreSwapLogic.h"

#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace RestoreSwap {

namespace {

QString journalOf(const QString &staging) { return QDir(staging).filePath(QStringLiteral("swap")); }
QString oldFolder(const QString &staging) { return QDir(staging).filePath(QStringLiteral("old")); }

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool move(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// One name a line; names are encoded, as a file name may hold a line break.
bool writeJournal(const QString &staging, const QStringList &names)
{
    QByteArray journal;
    for (const QString &name : names)
        journal += name.toUtf8().toBase64() + '\n';
    return SaveFileWhole(journalOf(staging), journal);
}

QStringList readJournal(const QString &staging)
{
    QFile journal(journalOf(staging));
    QStringList names;
    if (!journal.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray &line : journal.readAll().split('\n'))
        if (!line.isEmpty())
            names << QString::fromUtf8(QByteArray::fromBase64(line));
    return names;
}

} // namespace

QString NewFolder(const QString &staging) { return QDir(staging).filePath(QStringLiteral("new")); }

bool Pending(const QString &staging) { return QFileInfo::exists(journalOf(staging)); }

bool SwapIn(const QString &staging, const QString &dataPath, QString *error)
{
    const QDir fresh(NewFolder(staging));
    const QDir old(oldFolder(staging));
    const QDir data(dataPath);
    QStringList names = fresh.entryList(QDir::Files | QDir::Hidden);
    // The database file stays out of the journal and the loop: it moves last, on its own, so its
    // arrival marks the swap as done.
    names.removeAll(kDatabaseFileName);
    // The journal must exist before the first move, or a kill mid-loop would leave moves that no
    // later Recover knows to undo.
    if (!QDir().mkpath(old.path()) || !writeJournal(staging, names))
        return fail(error, QStringLiteral("不能写文件:") + journalOf(staging));
    QString failure;
    for (const QString &name : std::as_const(names)) {
        // A restored file with no live file of its name is simply moved in; the journal still
        // lists it, so an undo removes it.
        if (QFileInfo::exists(data.filePath(name)) && !move(data.filePath(name), old.filePath(name))) {
            failure = QStringLiteral("不能移动文件:") + data.filePath(name);
            break;
        }
        if (!move(fresh.filePath(name), data.filePath(name))) {
            failure = QStringLiteral("不能替换文件:") + data.filePath(name);
            break;
        }
    }
    if (failure.isEmpty()
        && Engine::ReplaceDatabaseFile(fresh.filePath(kDatabaseFileName), Engine::DatabaseFile(dataPath), &failure))
        return Recover(staging, dataPath, error);
    QString undo;
    // After a failed move or database replace the moves so far are reversed; if that fails too,
    // its message is added and the journal stays for the next start.
    if (!Recover(staging, dataPath, &undo))
        failure += QStringLiteral("\r\n") + undo;
    return fail(error, failure);
}

bool Recover(const QString &staging, const QString &dataPath, QString *error)
{
    // No journal: nothing is half-done, and the staging folder may go.
    if (!Pending(staging))
        return true;
    const QDir fresh(NewFolder(staging));
    const QDir old(oldFolder(staging));
    const QDir data(dataPath);
    // The database still waits: every move is undone. Once it is in, the restore is complete and
    // the replaced files go with the staging folder.
    if (QFileInfo::exists(fresh.filePath(kDatabaseFileName))) {
        const QStringList names = readJournal(staging);
        // Walked backwards over the journal; each step tests what exists rather than trusting a
        // count, so it works whichever move the swap stopped at.
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
            const QString live = data.filePath(*it);
            // Gone from new/: it was moved in.
            if (!QFileInfo::exists(fresh.filePath(*it)) && QFileInfo::exists(live) && !QFile::remove(live))
                return fail(error, QStringLiteral("不能删除文件:") + live);
            if (QFileInfo::exists(old.filePath(*it)) && !move(old.filePath(*it), live))
                return fail(error, QStringLiteral("不能恢复文件:") + live);
        }
    }
    // Reached after every file is back, or at once when the database went in; a failed undo
    // returned early and keeps the journal.
    if (!QFile::remove(journalOf(staging)))
        return fail(error, QStringLiteral("不能删除文件:") + journalOf(staging));
    return true;
}

} // namespace RestoreSwap
