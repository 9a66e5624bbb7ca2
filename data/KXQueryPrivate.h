#pragma once
// The query component's own steps, shared by its parts: values and SQL text, generated values for
// new rows, validation and checks, writing. Included only by the query's own .cpp files.
#include "data/KXQueryUnit.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace KXQueryPrivate {

inline const QString kSaveError = QStringLiteral("数据保存过程发生错误");
inline const QString kDeleteError = QStringLiteral("数据删除过程发生错误");
inline const QString kEngineError = QStringLiteral("数据库操作过程发生错误");

using ValueMap = QHash<QString, QVariant>; // upper-case field name -> value

bool IsPlainName(const QString &name);
// Runs an update statement: :OLD_X takes X from oldValues, :X from values.
bool ExecUpdate(QSqlQuery &q, const QString &statement, const ValueMap &values, const ValueMap &oldValues);
// Width of the record key columns that time-stamp keys go into.
inline constexpr int kKeyWidth = 16;

} // namespace KXQueryPrivate

struct TKXQuery::Impl {
    using ValueMap = KXQueryPrivate::ValueMap;
    enum class Outcome { Ok, Refused, Error };
    enum class WriteResult { Written, Refused, Failed };
    enum class DeleteResult { Deleted, Refused, Failed };

    // ---- values and SQL text (KXQueryValues.cpp) ----
    // 'N', 'D' or 'C' for a field: the column's stored type first, then the description.
    static QChar ColumnKind(const TKXQuery &q, const QString &field);
    // What goes into the table for a field value: empty numbers and dates are NULL, typed
    // numbers become numbers, typed dates YYYY-MM-DD.
    static QVariant StorageValue(const TKXQuery &q, const QString &field, const QVariant &value);
    static ValueMap ToMap(const TKXQuery &q, const QVariantList &values);
    static QVariantList StorageRow(const TKXQuery &q, const QVariantList &values);
    static QString TextOf(const TKXQuery &q, const QVariantList &values, const QString &field);
    // "COL = value" in the SQL form of the column's kind.
    static QString Term(const QString &column, QChar kind, const QString &value);
    // The row's key from the modify statement's "COL = :OLD_COL" terms, with the values given.
    // emptyTerm tells whether a term's value is empty (such a term matches every row without one).
    static QString KeyCondition(const TKXQuery &q, const QVariantList &values, bool *emptyTerm = nullptr);
    // How a stored row is found for writing or deleting: by its key, or by its row name (byRowId)
    // when the key is empty; refused when the key is empty and the row name unknown (0).
    struct RowKey {
        QString condition;
        bool byRowId = false;
        bool refused = false;
    };
    static RowKey StoredRowKey(const TKXQuery &q, const QVariantList &values, qint64 rowId);
    // The update statement of one kind, naming TableName when UpDateTable asks for it.
    static QString Statement(const TKXQuery &q, const QString &statement);

    // ---- values for new rows (KXQueryGenerate.cpp) ----
    static Outcome Counter(TKXQuery &q, const TInsertData &entry, const QString &kind);
    static Outcome TimeStamp(TKXQuery &q, const TInsertData &entry);
    static bool IsGeneratedKind(const QString &kind);
    static Outcome ApplyEntry(TKXQuery &q, const TInsertData &entry);
    static bool ApplyInsertData(TKXQuery &q, bool reportError);

    // ---- validation and checks (KXQueryChecks.cpp) ----
    static void FocusField(TKXQuery &q, const QString &field);
    static bool ValidateFields(TKXQuery &q);
    // What TableName's columns can hold, batch work included: text within the column's width in
    // GBK bytes, numbers and dates readable as such. Only values new or changed since editing
    // began are looked at, so an old row is not refused for what it already held.
    static bool CheckStoredValues(TKXQuery &q, bool isNew);
    // The check's statement; empty when a term with SkipWhenEmpty has no value. changed tells
    // whether a term's field differs from the text it had when editing started.
    static QString CheckSql(const TKXQuery &q, const TCheckData &check, bool *changed);
    static void Report(TKXQuery &q, const QString &message);
    static void Assign(TKXQuery &q, const TCheckData &check, const QSqlQuery *found);
    static int GeneratedEntryOf(const TKXQuery &q, const QString &field);
    // hardOnly: only the refusing duplicate checks (no questions), as the save repeats them.
    static bool RunChecks(TKXQuery &q, bool isNew, bool hardOnly = false);

    // ---- writing (KXQueryWrite.cpp) ----
    // Writes one row to TableName found by key: an existing row is updated, a new one inserted and
    // read back. An edited row that another program changed since version was read (-1: not
    // known) or deleted is refused with a message. rowId receives the new row's name.
    static WriteResult WriteThrough(TKXQuery &q, const QVariantList &values, const RowKey &key, bool isNew,
                                    qint64 version, qint64 *rowId);
    // The conflict check of an edited row: its version moved on (the row is claimed for this
    // transaction). Refused with the message when another program changed or deleted the row.
    static WriteResult ClaimVersion(TKXQuery &q, QSqlDatabase &db, const QString &key, qint64 version);
    // Statements for a query that was given none: every column the row and the table share.
    static QString GeneratedUpdate(const TKXQuery &q, const QSqlRecord &columns, const QString &key);
    static QString GeneratedInsert(const TKXQuery &q, const QSqlRecord &columns, const ValueMap &visible);
    // A query without table name or key: its own update statements, keyed by the snapshot.
    static bool WriteByStatements(TKXQuery &q, const QVariantList &values, const QVariantList &oldValues, bool isNew);
    // rowId: the row's name in TableName, 0 when unknown; version as read, -1 when unknown.
    static DeleteResult DeleteStored(TKXQuery &q, const QVariantList &oldValues, qint64 rowId, qint64 version);
    // The name of a listed row in TableName; 0 when the list does not name TableName's rows.
    static qint64 RowIdOf(const TKXQuery &q, int row);
    // The version of a listed row of TableName as the list read it; -1 when unknown.
    static qint64 RowVersionOf(const TKXQuery &q, int row);
    // After work failed: the message for a server that went away, else the given one.
    static void ShowFailure(const TKXQuery &q, const QString &message);
    // Inside the save's transaction, with the table's writers waiting: generated values made
    // again and the duplicate checks run again, so that what was free is still free.
    static bool CheckUnderLock(TKXQuery &q, bool isNew);
};
