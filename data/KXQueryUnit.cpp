/*
 * Runs a SELECT through its TKXQueryModel and moves a current row over the list, browsing, editing
 * or inserting one row at a time. While editing, field reads and writes go to m_buffer; m_snapshot
 * keeps the row as it was, which keys the stored row and feeds LocalOnly posts. SaveRecord checks
 * the row, then either posts it to the model's LocalOnly overlay or writes it inside one
 * transaction (the table locked when TableName is set), by key into TableName or through the
 * query's own update statements. Afterwards the model is told of the written, inserted or deleted
 * row instead of reading the list again. ApplyCachedUpdates writes the overlay in one transaction
 * and then reads the list again.
 */
#include "data/KXQueryUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/KXQueryPrivate.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <cmath>

using namespace KXQueryPrivate;

TKXQuery::TKXQuery(QObject *parent)
    : QObject(parent), m_databaseName(kDatabaseName), m_model(new TKXQueryModel(this))
{
}

TKXQuery::~TKXQuery() = default;

// Null gives empty text and byte arrays give empty text too. A whole double under 1e15 prints as
// an integer, so 12.0 gives "12". Any other double keeps 15 significant digits, so 2.5 gives
// "2.5".
QString TKXQuery::VariantText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QByteArray:
        return {};
    default:
        return value.toString();
    }
}

// An open query is closed first, so an open list always belongs to the SQL held in m_sql.
void TKXQuery::SetSql(const QString &sql)
{
    if (IsActive())
        CloseQuery();
    m_sql = sql;
}

// A non-empty name that fails IsPlainName is refused and the old name is kept. An empty name is
// accepted and clears the table name, leaving the SQL alone. With replaceSql the SQL becomes
// SELECT * of the table, and SetSql closes an open query.
bool TKXQuery::SetTableName(const QString &name, bool replaceSql)
{
    if (!name.isEmpty() && !IsPlainName(name))
        return false;
    m_tableName = name;
    if (replaceSql && !name.isEmpty())
        SetSql("SELECT  *  FROM  " + name);
    return true;
}

void TKXQuery::SetUpdateSql(const QString &modifySql, const QString &insertSql, const QString &deleteSql)
{
    m_modifySql = modifySql;
    m_insertSql = insertSql;
    m_deleteSql = deleteSql;
}

// Matching ignores case, and the first described field wins when names repeat. The pointer points
// into m_fieldsData.
const TFieldsData *TKXQuery::FieldDescription(const QString &fieldName) const
{
    for (const TFieldsData &d : m_fieldsData) {
        if (d.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

// Emits only on a real change, so listeners never see the same state twice in a row.
void TKXQuery::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// Takes the row as given, -1 included, and emits even when the row is unchanged; callers keep it
// within the list.
void TKXQuery::moveTo(int row)
{
    m_currentRow = row;
    emit currentRowChanged(row);
    emit recordChanged();
    if (Handlers.AfterScroll)
        Handlers.AfterScroll();
}

// A detail query is closed even when this query is already open and the call returns at once.
bool TKXQuery::OpenQuery()
{
    if (QyDetail)
        QyDetail->CloseQuery();
    if (IsActive())
        return true;
    QString error;
    if (!m_model->Open(m_databaseName, m_sql, &error)) {
        Impl::ShowFailure(*this, kEngineError);
        return false;
    }
    // After opening, bof is set and eof follows emptiness; the current row becomes 0, or -1 for an
    // empty list.
    setState(State::Browse);
    m_bof = true;
    m_eof = m_model->Count() == 0;
    emit afterOpen();
    if (Handlers.AfterOpen)
        Handlers.AfterOpen();
    emit footerRefresh();
    moveTo(m_model->Count() > 0 ? 0 : -1);
    return true;
}

void TKXQuery::CloseQuery()
{
    if (!IsActive())
        return;
    // Clearing buffer and snapshot drops an edit or insert in progress without saving it.
    m_buffer.clear();
    m_snapshot.clear();
    m_model->Close();
    m_currentRow = -1;
    m_bof = m_eof = true;
    setState(State::Closed);
    emit layoutReload();
    emit currentRowChanged(-1);
    emit recordChanged();
}

bool TKXQuery::Refresh()
{
    // Refused while editing, since reading the list again would move the row under the buffer.
    if (!IsActive() || IsEditing())
        return false;
    QString error;
    if (!m_model->Reload(&error)) {
        Impl::ShowFailure(*this, kEngineError);
        return false;
    }
    emit footerRefresh();
    // Keeps the position, clamped to the new count: row 7 with 5 rows becomes 4, row -1 with rows
    // becomes 0, and an empty list gives min(0, -1) = -1.
    moveTo(std::min(m_currentRow < 0 ? 0 : m_currentRow, m_model->Count() - 1));
    return true;
}

int TKXQuery::RecordCount() const
{
    return IsActive() ? m_model->Count() : 0;
}

bool TKXQuery::SetCurrentRow(int row)
{
    // Refused while editing or out of range. Both flags are cleared even when the row does not
    // change, and signals fire only on a move.
    if (!IsActive() || IsEditing() || row < 0 || row >= m_model->Count())
        return false;
    m_bof = m_eof = false;
    if (row != m_currentRow)
        moveTo(row);
    return true;
}

bool TKXQuery::First()
{
    const bool ok = SetCurrentRow(0);
    // bof is set whether or not the move succeeded; eof only on an empty list.
    m_bof = true;
    m_eof = m_model->Count() == 0;
    return ok;
}

bool TKXQuery::Last()
{
    const bool ok = SetCurrentRow(m_model->Count() - 1);
    m_eof = true;
    return ok;
}

bool TKXQuery::Next()
{
    // At the last row the call only sets eof; the current row stays.
    if (m_currentRow + 1 >= RecordCount()) {
        m_eof = true;
        return false;
    }
    return SetCurrentRow(m_currentRow + 1);
}

bool TKXQuery::Prior()
{
    if (m_currentRow <= 0) {
        m_bof = true;
        return false;
    }
    return SetCurrentRow(m_currentRow - 1);
}

QStringList TKXQuery::FieldNames() const
{
    return m_model->FieldNames();
}

bool TKXQuery::HasField(const QString &fieldName) const
{
    return IsActive() && m_model->FieldIndex(fieldName) >= 0;
}

int TKXQuery::FieldIndex(const QString &fieldName) const
{
    return m_model->FieldIndex(fieldName);
}

QVariant TKXQuery::FieldValue(const QString &fieldName) const
{
    const int i = m_model->FieldIndex(fieldName);
    if (!IsActive() || i < 0)
        return {};
    // While editing, values come from the buffer, so unsaved changes are visible. QList::value
    // gives an invalid QVariant when out of range.
    if (IsEditing())
        return m_buffer.value(i);
    return m_currentRow < 0 ? QVariant() : m_model->RowValues(m_currentRow).value(i);
}

QString TKXQuery::FieldText(const QString &fieldName) const
{
    return VariantText(FieldValue(fieldName));
}

bool TKXQuery::SetFieldValue(const QString &fieldName, const QVariant &value)
{
    const int i = m_model->FieldIndex(fieldName);
    if (!IsEditing() || i < 0 || i >= m_buffer.size())
        return false;
    // Only while editing and only within the buffer. The model is told so the grid repaints the
    // row, and the signal carries the field name as the model spells it.
    m_buffer[i] = value;
    m_model->CurrentRowChanged(m_currentRow);
    emit fieldChanged(m_model->FieldNames().at(i));
    return true;
}

bool TKXQuery::SetFieldText(const QString &fieldName, const QString &text)
{
    return SetFieldValue(fieldName, text);
}

QVariant TKXQuery::ValueAt(int row, const QString &fieldName) const
{
    const int i = m_model->FieldIndex(fieldName);
    if (!IsActive() || i < 0)
        return {};
    return m_model->RowValues(row).value(i);
}

QAbstractItemModel *TKXQuery::Model() const
{
    return m_model;
}

double TKXQuery::FieldSum(const QString &fieldName) const
{
    return m_model->Sum(fieldName);
}

bool TKXQuery::HasCachedUpdates() const
{
    return m_model->HasPendingChanges();
}

bool TKXQuery::AppendRecord()
{
    if (!IsActive() || IsEditing())
        return false;
    if (QyMaster && QyMaster->IsEmpty()) {
        ShowInfo(QStringLiteral("主数据库页面没有数据纪录，从数据页面不能有新的纪录"));
        return false;
    }
    if (Handlers.BeforeInsert && !Handlers.BeforeInsert())
        return false;
    m_buffer.clear();
    // One null per field: the new row starts empty and has no snapshot, because there is no stored
    // row to key.
    for (int i = 0; i < m_model->FieldNames().size(); ++i)
        m_buffer << QVariant();
    m_snapshot.clear();
    m_rowBeforeInsert = m_currentRow;
    m_model->ShowInsertRow(true);
    // Count() is the index just past the last listed row, where ShowInsertRow shows the row being
    // inserted.
    m_currentRow = m_model->Count();
    setState(State::Insert);
    emit currentRowChanged(m_currentRow);
    emit recordChanged();
    // Clearing OldValue makes every check term count as changed for a new row.
    for (TCheckData &check : m_checkData) {
        for (TCheckTerm &term : check.Terms)
            term.OldValue.clear();
    }
    if (Host)
        Host->SetGridEnabled(false);
    if (!BatchMode && Host && !ActiveControl.isEmpty())
        Host->FocusControlNamed(ActiveControl);
    // Generated values come last, after state and focus are set; a failure drops the insert again.
    if (!Impl::ApplyInsertData(*this, true)) {
        discardEdit();
        return false;
    }
    return true;
}

bool TKXQuery::EditRecord()
{
    if (!IsActive() || IsEditing() || m_currentRow < 0 || IsEmpty())
        return false;
    // Editing starts from the row as it is stored now: another program may have changed it.
    if (!LocalOnly && m_model->ReadRowAgain(m_currentRow) == TKXQueryModel::TRowState::Gone) {
        ShowInfo(QStringLiteral("该记录已被其它用户删除"));
        m_model->RowDeleted(m_currentRow);
        const int count = m_model->Count();
        m_eof = count == 0;
        moveTo(count == 0 ? -1 : std::min(m_currentRow, count - 1));
        emit footerRefresh();
        return false;
    }
    const QVariantList row = m_model->RowValues(m_currentRow);
    // Only checks with a statement whose trigger field exists record old texts; CheckSql later
    // compares against them to see what changed.
    for (TCheckData &check : m_checkData) {
        if (check.SqlHead.isEmpty() || !HasField(check.TriggerField))
            continue;
        for (TCheckTerm &term : check.Terms) {
            if (!term.DataField.isEmpty())
                term.OldValue = Impl::TextOf(*this, row, term.DataField);
        }
    }
    if (Handlers.BeforeEdit && !Handlers.BeforeEdit())
        return false;
    m_buffer = row;
    m_snapshot = row;
    setState(State::Edit);
    if (Host)
        Host->SetGridEnabled(false);
    // Edit data is applied after the state becomes Edit, because SetFieldValue refuses outside
    // editing; batch mode skips it.
    if (!BatchMode) {
        if (Host && !ActiveControl.isEmpty())
            Host->FocusControlNamed(ActiveControl);
        for (const TEditData &e : std::as_const(m_editData))
            SetFieldValue(e.FieldName, e.Value);
        if (Host && !ActiveControl.isEmpty())
            Host->ColorControlNamed(ActiveControl, ColorOnFocus);
    }
    emit recordChanged();
    return true;
}

bool TKXQuery::SaveRecord()
{
    if (!IsEditing())
        return false;
    const bool isNew = m_state == State::Insert;
    // With GenerateOnSave, generated values are made again at save time rather than only when the
    // insert began.
    if (isNew && GenerateOnSave && !Impl::ApplyInsertData(*this, false)) {
        ShowInfo(QStringLiteral("自动数据生成过程发生错误"));
        return false;
    }
    // Batch mode skips field validation and every check.
    if (!BatchMode && (!Impl::ValidateFields(*this) || !Impl::RunChecks(*this, isNew)))
        return false;

    // A row kept in the cache only is posted all the same: the window still prepares it.
    if (Handlers.BeforePost && !Handlers.BeforePost())
        return false;
    // Key and values are read after the handler: what it set is part of the row, cached or not.
    Impl::RowKey key = isNew ? Impl::RowKey{Impl::KeyCondition(*this, m_buffer)}
                             : Impl::StoredRowKey(*this, m_snapshot, Impl::RowIdOf(*this, m_currentRow));
    if (!Impl::CheckStoredValues(*this, isNew))
        return false;
    // An unkeyable stored row blocks only real writes; under LocalOnly it is still posted to the
    // overlay.
    if (key.refused && !LocalOnly) {
        ShowInfo(kSaveError);
        return false;
    }
    enum class Path { Local, ByKey, ByStatements } path = Path::ByStatements;
    // LocalOnly stays in the overlay. Writing by key needs both a table name and a non-empty key
    // condition; otherwise the query's own update statements are used.
    if (LocalOnly)
        path = Path::Local;
    else if (!m_tableName.isEmpty() && !key.condition.isEmpty())
        path = Path::ByKey;
    qint64 rowId = 0;
    bool refused = false;
    if (path != Path::Local) {
        // Pinning before the write keeps the list's order and membership while the row changes
        // under it.
        m_model->Pin();
        // One transaction from the last checks to the write: other programs saving into the table
        // wait, so a number or key found free here is still free when the row is written.
        QSqlDatabase db = Engine::Connection(m_databaseName);
        Engine::TTransaction unit(db);
        if (!unit.active() || (!m_tableName.isEmpty() && !Engine::LockForWriting(m_tableName, db))) {
            Impl::ShowFailure(*this, kSaveError);
            return false;
        }
        // Generated values and duplicate checks run again under the lock; a new row's key is
        // rebuilt after, since those values may have changed.
        if (!Impl::CheckUnderLock(*this, isNew))
            return false;
        if (isNew)
            key = Impl::RowKey{Impl::KeyCondition(*this, m_buffer)};
        if (path == Path::ByKey) {
            const Impl::WriteResult result = Impl::WriteThrough(*this, m_buffer, key, isNew,
                                                                isNew ? -1 : Impl::RowVersionOf(*this, m_currentRow), &rowId);
            refused = result == Impl::WriteResult::Refused;
            if (result == Impl::WriteResult::Failed) {
                Impl::ShowFailure(*this, kSaveError);
                return false;
            }
        } else if (!Impl::WriteByStatements(*this, m_buffer, m_snapshot, isNew)) {
            if (Handlers.OnUpdateError)
                Handlers.OnUpdateError();
            else
                Impl::ShowFailure(*this, kSaveError);
            return false;
        }
        // A refused write is not committed.
        if (!refused && !unit.commit()) {
            Impl::ShowFailure(*this, kSaveError);
            return false;
        }
    }
    if (refused) {
        // The other program's edit stays, and what is typed here stays in the window: saving
        // again writes it over the row as it is stored now.
        if (!isNew)
            m_model->ReadRowAgain(m_currentRow);
        return false;
    }
    // The list is given storage forms (NULL numbers and dates, typed values), as the table holds
    // them.
    const QVariantList stored = Impl::StorageRow(*this, m_buffer);

    // The row is stored: the list shows it as written.
    m_state = State::Browse;
    int row = m_currentRow;
    if (isNew) {
        m_model->ShowInsertRow(false);
        if (path == Path::Local) {
            m_model->PostLocal(-1, {}, stored);
            row = m_model->Count() - 1;
        } else {
            const bool named = m_model->IdentityTable().compare(m_tableName, Qt::CaseInsensitive) == 0;
            // The rowid reaches the model only when the row was written by key into the table
            // whose rowids name the list; otherwise 0 is passed.
            row = m_model->RowInserted(path == Path::ByKey && named ? rowId : 0, stored);
        }
    } else if (path == Path::Local) {
        m_model->PostLocal(m_currentRow, m_snapshot, stored);
    } else {
        m_model->RowWritten(m_currentRow, stored);
    }
    // A row the list does not show falls back to the row before the insert, clamped to the count;
    // 0 when there was none.
    if (row < 0)
        row = std::min(m_rowBeforeInsert < 0 ? 0 : m_rowBeforeInsert, m_model->Count() - 1);
    m_buffer.clear();
    m_snapshot.clear();
    m_currentRow = row;
    m_bof = m_eof = false;
    emit stateChanged(m_state);
    if (Host)
        Host->SetGridEnabled(true);
    emit footerRefresh();
    emit currentRowChanged(m_currentRow);
    emit recordChanged();
    return true;
}

void TKXQuery::discardEdit()
{
    // Hiding the insert row returns to the row before it, clamped; -1 stays -1.
    if (m_state == State::Insert) {
        m_model->ShowInsertRow(false);
        m_currentRow = std::min(m_rowBeforeInsert, m_model->Count() - 1);
    }
    m_buffer.clear();
    m_snapshot.clear();
    setState(State::Browse);
    if (Host)
        Host->SetGridEnabled(true);
    m_model->CurrentRowChanged(m_currentRow);
    emit currentRowChanged(m_currentRow);
    emit recordChanged();
}

void TKXQuery::CancelRecord()
{
    if (IsEditing())
        discardEdit();
    else if (Host && IsActive())
        Host->SetGridEnabled(true);
    // BatchMode and LocalOnly are cleared even when nothing was being edited.
    BatchMode = false;
    LocalOnly = false;
    emit footerRefresh();
}

bool TKXQuery::DeleteRecord()
{
    // The flag covers one call only, even a refused one, so no later delete goes unasked.
    const bool confirm = !NoDeleteConfirm;
    NoDeleteConfirm = false;
    if (!IsActive() || IsEditing() || m_currentRow < 0 || IsEmpty())
        return false;
    if (confirm && !AskYesNo(QStringLiteral("请确认是否删除")))
        return false;
    // Both flags are read once and cleared, so they cover this delete only.
    const bool local = LocalOnly;
    BatchMode = false;
    LocalOnly = false;
    // The snapshot holds the values that key the stored row for DeleteStored and the overlay.
    m_snapshot = m_model->RowValues(m_currentRow);
    if (local) {
        m_model->DeleteLocal(m_currentRow, m_snapshot);
    } else {
        // The table first: a row that could not be deleted stays in the list.
        m_model->Pin();
        const Impl::DeleteResult result = Impl::DeleteStored(*this, m_snapshot, Impl::RowIdOf(*this, m_currentRow),
                                                             Impl::RowVersionOf(*this, m_currentRow));
        if (result != Impl::DeleteResult::Deleted) {
            m_snapshot.clear();
            if (result == Impl::DeleteResult::Failed)
                Impl::ShowFailure(*this, kDeleteError);
            else
                m_model->ReadRowAgain(m_currentRow);
            return false;
        }
        m_model->RowDeleted(m_currentRow);
    }
    m_snapshot.clear();
    emit footerRefresh();
    const int count = m_model->Count();
    m_eof = count == 0;
    moveTo(count == 0 ? -1 : std::min(m_currentRow, count - 1));
    return true;
}

bool TKXQuery::ApplyCachedUpdates()
{
    // Changes come deletes first, then modifications, then new rows.
    const QList<TKXQueryModel::PendingChange> changes = m_model->PendingChanges();
    if (changes.isEmpty())
        return true;
    QSqlDatabase db = Engine::Connection(m_databaseName);
    Engine::TTransaction transaction(db);
    if (!transaction.active()) {
        Impl::ShowFailure(*this, kSaveError);
        return false;
    }
    for (const TKXQueryModel::PendingChange &change : changes) {
        bool ok = false;
        // Overlay rowids and versions are used only when the list's identity table is TableName;
        // otherwise rows are found by key alone.
        const bool named = m_model->IdentityTable().compare(m_tableName, Qt::CaseInsensitive) == 0;
        const qint64 storedRowId = named ? change.rowId : 0;
        const qint64 version = named ? change.version : -1;
        if (change.kind == TKXQueryModel::PendingChange::Delete) {
            const Impl::DeleteResult result = Impl::DeleteStored(*this, change.oldValues, storedRowId, version);
            if (result == Impl::DeleteResult::Refused)
                return false;
            ok = result == Impl::DeleteResult::Deleted;
        } else {
            const bool isNew = change.kind == TKXQueryModel::PendingChange::Insert;
            const Impl::RowKey key = isNew ? Impl::RowKey{Impl::KeyCondition(*this, change.values)}
                                           : Impl::StoredRowKey(*this, change.oldValues, storedRowId);
            if (key.refused) {
                ok = false;
            } else if (!m_tableName.isEmpty() && !key.condition.isEmpty()) {
                qint64 rowId = 0;
                const Impl::WriteResult result = Impl::WriteThrough(*this, change.values, key, isNew, version, &rowId);
                if (result == Impl::WriteResult::Refused)
                    return false;
                ok = result == Impl::WriteResult::Written;
            } else {
                ok = Impl::WriteByStatements(*this, change.values, change.oldValues, isNew);
            }
        }
        // A failed step shows a message and returns without commit, leaving the overlay intact.
        if (!ok) {
            Impl::ShowFailure(*this, change.kind == TKXQueryModel::PendingChange::Delete ? kDeleteError : kSaveError);
            return false;
        }
    }
    if (!transaction.commit()) {
        Impl::ShowFailure(*this, kSaveError);
        return false;
    }
    // The overlay is cleared only after commit, then the list is read again so stored rows replace
    // the overlay.
    m_model->ClearPendingChanges();
    return Refresh();
}

void TKXQuery::CancelCachedUpdates()
{
    // Nothing pending means the list is not read again.
    if (!m_model->HasPendingChanges())
        return;
    m_model->ClearPendingChanges();
    Refresh();
}
