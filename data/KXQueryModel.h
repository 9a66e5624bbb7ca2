#pragma once
// The rows of a TKXQuery for grids and lists, read lazily.
//
// When the SELECT names its rows by one table (no grouping, DISTINCT, compound or sub-select in
// FROM) rows are named by that table's rowids. A SELECT of one table alone, ordered by its columns,
// opens on a COUNT(*) and reads its rows a block at a time in (order, rowid): after the key of the
// row before, or from the nearer end. Before the query writes, the rowids of every row are read
// in that order (Pin), so the list keeps its order and membership while the query itself writes
// rows (a batch that edits every listed row sees each row once). Other SELECTs naming one table
// read every rowid at opening and fetch rows in blocks by rowid; the rest are read in
// LIMIT/OFFSET blocks after a COUNT(*).
//
// Rows posted or deleted under LocalOnly live in an overlay until applied or cancelled.
#include "data/EngineUnit.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

class QSqlQuery;
class TKXQuery;

class TKXQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BlockSize = 256;
    // Header role giving a column's field name.
    static constexpr int FieldNameRole = Qt::UserRole + 1;

    explicit TKXQueryModel(TKXQuery *query);

    // ---- for the query ----
    // Reads the columns and the row list; error receives the engine's text.
    bool Open(const QString &databaseName, const QString &sql, QString *error);
    void Close();
    bool IsOpen() const { return m_open; }
    // Reads the row list again; rows posted or deleted under LocalOnly stay as they are.
    bool Reload(QString *error);
    // Reads the rowids of the rows not yet read, so that writes leave the list as it is.
    void Pin();
    const QSqlRecord &Record() const { return m_record; }
    const QStringList &FieldNames() const { return m_fieldNames; }
    int FieldIndex(const QString &fieldName) const;
    // Rows of the list, without the row being inserted.
    int Count() const { return int(m_ids.size()); }
    QVariantList RowValues(int row) const;
    // True when rows are named by rowid (see above).
    bool HasRowIdentity() const { return m_identity; }
    // The base table whose rowids name the rows (empty without identity).
    QString IdentityTable() const { return m_identityTable; }
    // The row name of a listed row in IdentityTable(); 0 without identity or for a row not stored.
    qint64 RowIdOf(int row) const;
    // The stored row's version as the list read it; -1 when unknown.
    qint64 RowVersion(int row) const;
    enum class TRowState { Stored, Gone, Unknown };
    // Reads a listed row again from its table (another program may have changed it): Gone when
    // it was deleted, Unknown when the list does not name its rows.
    TRowState ReadRowAgain(int row);

    // The row being inserted is shown after the last row.
    void ShowInsertRow(bool shown);
    // The current row's values changed while it is edited or inserted.
    void CurrentRowChanged(int row);

    // A row the query wrote: fresh values are read by rowid; when the row no longer matches the
    // query it keeps showing the written values until the list is read again.
    void RowWritten(int row, const QVariantList &written);
    // A new row the query wrote, named by its rowid in the identity table (0 when unknown):
    // it joins the list at the end. Returns its row number, -1 when it is not shown.
    int RowInserted(qint64 rowId, const QVariantList &written);
    // A row the query deleted from the table.
    void RowDeleted(int row);

    // ---- LocalOnly ----
    void PostLocal(int row, const QVariantList &oldValues, const QVariantList &values); // row -1: new
    void DeleteLocal(int row, const QVariantList &oldValues);
    struct PendingChange {
        enum Kind { Delete, Modify, Insert } kind;
        QVariantList oldValues;
        QVariantList values;
        qint64 rowId = 0;    // as RowIdOf
        qint64 version = -1; // as RowVersion, when the change was posted
    };
    // Deletes first, then modifications, then new rows.
    QList<PendingChange> PendingChanges() const;
    bool HasPendingChanges() const;
    void ClearPendingChanges();

    // ---- aggregates over the query's SQL ----
    // SUM of a field over every row; the field must be one of the query's.
    double Sum(const QString &fieldName, bool *ok = nullptr) const;

    // ---- measures ----
    qint64 FetchedRows() const { return m_fetchedRows; }

    // ---- QAbstractItemModel ----
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct CachedRow {
        QVariantList values;
        quint64 lastUse = 0;
        qint64 version = -1; // the stored row's version when it was read; -1 unknown
    };
    bool buildRowList(QString *error);
    bool readAllIds(QSqlQuery &q);
    bool readColumns(QSqlQuery &q, QString *error);
    bool setUpPaging();
    QString pageSource() const;
    // A statement of the list in the engine's form.
    QString sqlFor(const QString &sql) const;
    bool fetchBlock(int row) const;
    bool readPage(int first, int last) const;
    bool keyCondition(int row, QString *condition, QVariantList *values) const;
    QVariantList takeRow(const QSqlQuery &q, qint64 *id, qint64 *version) const;
    void trimCache() const;
    QVariantList emptyRow() const;
    qint64 nextLocalId() { return --m_lastLocalId; }

    TKXQuery *m_query;
    QString m_databaseName;
    Engine::TEdition m_edition = Engine::TEdition::Embedded;
    bool m_open = false;
    bool m_identity = false;
    QString m_identityTable;
    QString m_rowsSql;   // identity: the SELECT with KX_ROWID added, unordered; else the SELECT as given
    QString m_idsSql;    // identity: the rowids in the query's order
    QString m_orderedSql;
    QString m_unorderedSql;
    // Paging (see above): the order terms as result columns, forwards and backwards, and the
    // columns a key continues from (empty when the terms go in different directions).
    QString m_orderBy;
    QString m_firstQualifier;
    bool m_pageable = false;
    bool m_paged = false; // some rows' rowids are not read yet
    QString m_pageRowsSql; // m_rowsSql, maybe naming the index of the order
    QString m_pageOrder;
    QString m_pageOrderBack;
    QStringList m_keyColumns;
    bool m_keyDescending = false;
    QSqlRecord m_record;
    // Where the fields, the row's name and its version stand in the rows read.
    QList<int> m_columnAt;
    int m_idAt = -1;
    int m_versionAt = -1;
    QStringList m_fieldNames;
    QHash<QString, int> m_fieldIndex; // upper-case name -> column
    // Row names: rowids (identity), positions in the result (otherwise), negative for rows
    // posted under LocalOnly; kUnread and kGone while paged (filled in as blocks are read).
    mutable QList<qint64> m_ids;
    bool m_insertRowShown = false;

    mutable QHash<qint64, CachedRow> m_cache;
    mutable quint64 m_useClock = 0;
    mutable qint64 m_fetchedRows = 0;
    QHash<qint64, QVariantList> m_written; // rows written that the query's SELECT no longer returns

    // LocalOnly overlay.
    QHash<qint64, QVariantList> m_local;        // values of rows posted locally (new or edited)
    QHash<qint64, QVariantList> m_localOld;     // values before a local edit of a stored row
    QList<qint64> m_localDeletedIds;            // stored rows deleted locally
    QList<QVariantList> m_localDeleted;         // their values
    QHash<qint64, qint64> m_localVersion;       // versions of stored rows edited or deleted locally
    qint64 m_lastLocalId = 0;
};
