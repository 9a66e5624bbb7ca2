#pragma once
// The query every data window edits through: field descriptions with validation, SQL checks
// before a row is written, generated values for new rows, audit stamps, and a save that writes
// each posted row straight to its table by key. Rows are read lazily, page by page, so a list of
// any length opens at once. Knows no widgets: the window side answers through TKXQueryHost.
#include "data/KXQueryTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QAbstractItemModel;
class TKXQuery;
class TKXQueryModel;

// What the query needs of the window it serves. Every member has a harmless default, so a query
// without a window (batch work, tests) needs none. Implemented on the widget side.
class TKXQueryHost {
public:
    virtual ~TKXQueryHost() = default;
    // Focuses the window's control with this object name (the query's ActiveControl);
    // a control with tag 5 is not focused.
    virtual void FocusControlNamed(const QString &name) { Q_UNUSED(name); }
    // Colours the named control (ActiveControl when a row is edited); colour as 0xRRGGBB.
    virtual void ColorControlNamed(const QString &name, int rgb) { Q_UNUSED(name); Q_UNUSED(rgb); }
    // Focuses a field's bound control (TFieldsData::Control).
    virtual void FocusControl(QObject *control) { Q_UNUSED(control); }
    // Focuses the first input control bound to the field; false when there is none.
    virtual bool FocusFieldControl(const QString &fieldName) { Q_UNUSED(fieldName); return false; }
    // The text a bound control shows (it may not have handed it to the row yet).
    virtual QString ControlText(QObject *control) { Q_UNUSED(control); return {}; }
    // The bound grid is disabled while a row is edited and enabled afterwards (unless its tag is 1).
    virtual void SetGridEnabled(bool enabled) { Q_UNUSED(enabled); }
};

// The window's own handlers; the query calls them at the documented points. A Before handler
// that returns false refuses the operation (the dataset keeps its state).
struct TKXQueryHandlers {
    std::function<bool()> BeforeInsert;
    std::function<bool()> BeforeEdit;
    std::function<bool()> BeforePost;
    std::function<void()> AfterOpen;
    std::function<void()> AfterScroll;
    std::function<void()> OnUpdateError;
};

class TKXQuery : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Browse, Insert, Edit };
    Q_ENUM(State)

    explicit TKXQuery(QObject *parent = nullptr);
    ~TKXQuery() override;

    // ---- set-up ----
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name) { m_databaseName = name; }
    QString Sql() const { return m_sql; }
    void SetSql(const QString &sql);
    QString TableName() const { return m_tableName; }
    // Names the base table written by saves and deletes; with replaceSql the SQL text becomes
    // "SELECT  *  FROM  " + name (what a table chosen at run time wants). Only plain table names.
    bool SetTableName(const QString &name, bool replaceSql = true);
    // The update statements with :FIELD and :OLD_FIELD parameters. The key of a row is read from
    // the modify statement's WHERE terms "COLUMN = :OLD_COLUMN".
    void SetUpdateSql(const QString &modifySql, const QString &insertSql, const QString &deleteSql);
    QString ModifySql() const { return m_modifySql; }
    QString InsertSql() const { return m_insertSql; }
    QString DeleteSql() const { return m_deleteSql; }
    // Rewrites the first line of each update statement to name TableName.
    bool UpDateTable = false;

    QString ActiveControl; // object name of the control focused on add / coloured on edit
    int ColorOnFocus = 0;  // 0xRRGGBB
    QPointer<TKXQuery> QyMaster;
    QPointer<TKXQuery> QyDetail;
    TKXQueryHost *Host = nullptr; // not owned; may be null
    TKXQueryHandlers Handlers;

    // Run-time settings.
    bool BatchMode = false;
    bool NoDeleteConfirm = false;
    bool CollectCheckMessages = false;
    QString CheckMessages;
    bool LocalOnly = false;
    bool GenerateOnSave = false;
    QString YearMonth; // "YYYYMM"
    QString DayStamp;  // "YYYYMMDD"
    QString UserStamp;
    QString DateStamp;

    const TFieldsDataArray &FieldsData() const { return m_fieldsData; }
    const TCheckDataArray &CheckData() const { return m_checkData; }
    const TInsertDataArray &InsertData() const { return m_insertData; }
    const TEditDataArray &EditData() const { return m_editData; }
    void SetFieldsData(const TFieldsDataArray &data)
    {
        m_fieldsData = data;
        emit fieldsDataChanged();
    }
    void SetCheckData(const TCheckDataArray &data) { m_checkData = data; }
    void SetInsertData(const TInsertDataArray &data) { m_insertData = data; }
    void SetEditData(const TEditDataArray &data) { m_editData = data; }
    // Null when the field is not described.
    const TFieldsData *FieldDescription(const QString &fieldName) const;

    // ---- the protocol; each returns false when refused (the message was shown) ----
    bool OpenQuery();
    void CloseQuery();
    bool AppendRecord();
    bool EditRecord();
    bool SaveRecord();
    void CancelRecord();
    bool DeleteRecord();
    // Writes the rows posted or deleted under LocalOnly to the table, in one transaction.
    bool ApplyCachedUpdates();
    // Forgets the rows posted or deleted under LocalOnly.
    void CancelCachedUpdates();
    bool HasCachedUpdates() const;
    // Reads the rows again (after statements run beside the query); keeps the current row
    // number where it still exists.
    bool Refresh();

    // ---- state and rows ----
    State state() const { return m_state; }
    bool IsActive() const { return m_state != State::Closed; }
    bool IsEditing() const { return m_state == State::Insert || m_state == State::Edit; }
    // No stored row (a row being inserted counts as one).
    bool IsEmpty() const { return RecordCount() == 0 && m_state != State::Insert; }
    int RecordCount() const;
    int CurrentRow() const { return m_currentRow; } // -1 when there is none
    // Moves to a row in browse state; false while a row is edited or the row does not exist.
    bool SetCurrentRow(int row);
    bool First();
    bool Last();
    bool Next();  // false at the last row, which sets Eof
    bool Prior(); // false at the first row, which sets Bof
    // As in a record loop: set by First/Prior at the start and by Next past the last row.
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }

    // ---- fields of the current row (names are case-insensitive) ----
    QStringList FieldNames() const;
    bool HasField(const QString &fieldName) const;
    QVariant FieldValue(const QString &fieldName) const;
    QString FieldText(const QString &fieldName) const; // "" for null
    // Only in insert or edit state; false otherwise or when the field is unknown.
    bool SetFieldValue(const QString &fieldName, const QVariant &value);
    bool SetFieldText(const QString &fieldName, const QString &text);
    // A field of any row (for printing and exports); reading may fetch that row's page.
    QVariant ValueAt(int row, const QString &fieldName) const;

    // ---- for the grid ----
    QAbstractItemModel *Model() const;
    TKXQueryModel *QueryModel() const { return m_model; }
    // SUM(field) over every row of the query's SQL ("@Sum" footers); 0 when the query is closed.
    double FieldSum(const QString &fieldName) const;
    // Column number of a field in the model; -1 when unknown.
    int FieldIndex(const QString &fieldName) const;

    // A field value as text: "" for null, whole numbers without decimals.
    static QString VariantText(const QVariant &value);

signals:
    void stateChanged(TKXQuery::State state);
    void currentRowChanged(int row);
    // The current row's values changed as a whole (scroll, open, cancel, save, new row).
    void recordChanged();
    // One field of the current row was set.
    void fieldChanged(const QString &fieldName);
    void afterOpen();
    // The query was closed; the bound grid reloads its layout when it is opened again.
    void layoutReload();
    // Footer sums and counts must be read again.
    void footerRefresh();
    // The field descriptions were replaced.
    void fieldsDataChanged();

private:
    struct Impl;
    friend struct Impl;
    friend class TKXQueryModel;

    void setState(State state);
    void moveTo(int row);
    void discardEdit();

    QString m_databaseName;
    QString m_sql;
    QString m_tableName;
    QString m_modifySql, m_insertSql, m_deleteSql;
    TFieldsDataArray m_fieldsData;
    TCheckDataArray m_checkData;
    TInsertDataArray m_insertData;
    TEditDataArray m_editData;
    State m_state = State::Closed;
    int m_currentRow = -1;
    int m_rowBeforeInsert = -1;
    bool m_bof = true;
    bool m_eof = true;
    TKXQueryModel *m_model = nullptr;
    QVariantList m_buffer;      // the current row while it is inserted or edited
    QVariantList m_snapshot;    // every field when an edit or delete started
    QString m_lastConfirmedSql; // the last check question answered Yes
};
