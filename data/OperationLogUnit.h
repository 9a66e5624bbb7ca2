#pragma once
// The operations log: one entry for every change of the archive's records and settings, and for
// every maintenance run. Triggers note each changed row in the transaction of the change (so no
// statement of any window or rule can change a row unnoted); the program's commit seals the noted
// rows into the log with its user, PC and time, each entry hashed with the one before it, so that
// an entry changed, removed or inserted outside the program breaks the chain.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace OperationLog {

inline const QString kLogTable = QStringLiteral("SYS_OPERATION_LOG_TABLE");
// Rows noted by the triggers, waiting for the commit that seals them.
inline const QString kPendingTable = QStringLiteral("SYS_OPERATION_LOG_PENDING_TABLE");
// The last sealed entry's number and hash: an entry removed from the end is missed by it.
inline const QString kHeadTable = QStringLiteral("SYS_OPERATION_LOG_HEAD_TABLE");

// Tables whose every change is logged.
const QStringList &LoggedTables();

// The triggers that note changes and keep the log from being changed; made anew.
bool CreateTriggers(QSqlDatabase db, QString *error = nullptr);
// Without them (a copy of rows that are logged already).
bool DropTriggers(QSqlDatabase db, QString *error = nullptr);

// Turns the noted rows into entries of the log; the transaction's commit runs it, inside the
// transaction. True when there was nothing to seal, or on a database without the log.
bool Seal(QSqlDatabase db, QString *error = nullptr);

// Kinds of action (LOG_ACTION).
inline const QString kAdd = QStringLiteral("增加");
inline const QString kEdit = QStringLiteral("修改");
inline const QString kDelete = QStringLiteral("删除");

// An entry for work that is not a row's change (backup, restore, repair, pack, import run,
// deletion of outdated data): written and sealed in a transaction of its own, or as part of the
// running one. False when it could not be written.
bool Note(const QString &action, const QString &what, QSqlDatabase db);
bool Note(const QString &action, const QString &what);

struct TEntry {
    qint64 seq = 0;
    QString time;
    QString user;
    QString pc;
    QString action;
    QString table;
    QString recordKey;
    QString archiveRecordId;
    QString archiveId;
    QString archiveName;
    QString changes;
    QString prevHash;
    QString entryHash;
};
// The hash of an entry: SHA-256 over its fields from seq to prevHash, each as a four-byte
// big-endian length and its UTF-8 bytes (seq as decimal text), in lower-case hex.
QString EntryHash(const TEntry &entry);

struct TVerifyResult {
    bool whole = false;
    qint64 entries = 0;
    // The first entry found changed, removed or inserted (0 when whole, or not readable).
    qint64 firstBad = 0;
    QString message;
    // Rows noted but not yet sealed (a change made outside the program).
    qint64 unsealed = 0;
};
TVerifyResult Verify(QSqlDatabase db);

} // namespace OperationLog
