/*
 * Lists the rows of an SQL query in a Qt table model, reading values lazily block by block into a
 * bounded cache keyed by row id. Open parses the statement and, when its first table gives each
 * row an identity, adds rowid and version columns; buildRowList then builds m_ids in one of three
 * ways. A paged list holds only placeholders that readPage fills, an identity list holds every
 * rowid read up front, and a positional list holds positions 0..count-1. Writes by the owning
 * query arrive through RowWritten, RowInserted and RowDeleted. Local-only edits live in the
 * m_local maps, with negative ids for new rows, until PendingChanges reports them.
 */
#include "data/KXQueryModel.h"

#include "data/EngineBackend.h"
#include "data/KXQueryUnit.h"
#include "data/KXSqlShape.h"
#include "data/SchemaUnit.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

namespace {

// Alias of the rowid column added to the selection; readColumns keeps it out of the visible
// fields.
const QString kRowIdColumn = QStringLiteral("KX_ROWID");
// The row's version as the list read it (Engine::kRowVersionColumn of the identity table).
const QString kVersionColumn = QStringLiteral("KX_ROWVER");
constexpr int kCacheLimit = 8192; // rows kept; trimmed to three quarters when exceeded
// Rows of a paged list whose rowid is not read yet, and rows a page read no longer found.
constexpr qint64 kUnread = std::numeric_limits<qint64>::min();
// Both placeholders sit at the bottom of qint64, so the id >= 0 and id > 0 tests elsewhere pass
// over them.
constexpr qint64 kGone = kUnread + 1;

// Used by keyCondition to refuse a row whose rowid is not known.
bool isPlaceholder(qint64 id) { return id == kUnread || id == kGone; }

// "[qualifier.]COLUMN [ASC|DESC]": the column and whether it goes downwards; false for other terms.
bool splitOrderTerm(const QString &term, const QString &qualifier, QString *column, bool *descending)
{
    // Matches an optional qualifier, one identifier, an optional direction and an optional NULLS
    // clause; expressions or function calls fail. Example: "q.name desc" with qualifier "q" gives
    // NAME, true; "Amount" gives AMOUNT, false; "x.NAME" with qualifier "q" is rejected.
    static const QRegularExpression re(
        QStringLiteral("^(?:([A-Za-z_][A-Za-z0-9_]*)\\.)?([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?"
                       "(?:\\s+NULLS\\s+(?:FIRST|LAST))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(term.trimmed());
    if (!m.hasMatch() || (!m.captured(1).isEmpty() && m.captured(1).compare(qualifier, Qt::CaseInsensitive) != 0))
        return false;
    *column = m.captured(2).toUpper();
    *descending = m.captured(3).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
    return true;
}

// "q.K1, q.K2, " of a table's key columns; empty for a table without keys.
QString keyOrder(const QString &table, const QString &qualifier)
{
    // Example: keys {ID, LINE} with qualifier "q" give "q.ID, q.LINE, ", so the caller appends the
    // rowid straight after.
    QString order;
    // A table unknown to Schema gives an empty string, leaving only the rowid as the order.
    if (const Schema::Table *t = Schema::FindTable(table)) {
        for (const QString &key : t->keys)
            order += qualifier + u'.' + key + QStringLiteral(", ");
    }
    return order;
}

} // namespace

// The query is the QObject parent, so the model is destroyed with it; m_query also supplies the
// edit buffer and field labels.
TKXQueryModel::TKXQueryModel(TKXQuery *query)
    : QAbstractTableModel(query), m_query(query)
{
}

// m_fieldIndex is keyed in upper case, so lookups ignore case; -1 means no such field.
int TKXQueryModel::FieldIndex(const QString &fieldName) const
{
    return m_fieldIndex.value(fieldName.toUpper(), -1);
}

// Rebuilds all state between one beginResetModel and endResetModel, so views see a single reset.
bool TKXQueryModel::Open(const QString &databaseName, const QString &sql, QString *error)
{
    beginResetModel();
    m_databaseName = databaseName;
    m_edition = Engine::EditionOf(QSqlDatabase::database(databaseName, false));
    m_open = false;
    m_identity = false;
    m_identityTable.clear();
    m_record = QSqlRecord();
    m_fieldNames.clear();
    m_fieldIndex.clear();
    m_ids.clear();
    m_cache.clear();
    m_written.clear();
    m_insertRowShown = false;
    m_fetchedRows = 0;
    // m_open is already false here, so ClearPendingChanges does not begin a reset nested inside
    // this one.
    ClearPendingChanges();

    const QSqlDatabase db = QSqlDatabase::database(m_databaseName, false);
    // The statement is translated for the database's edition before its shape is parsed.
    const KXSqlShape shape = KXSqlShape::Parse(Engine::TranslateSql(sql, Engine::EditionOf(db)));
    m_orderedSql = shape.text;
    // The unordered text serves counts and sums; the ordered text is what positional reads use.
    m_unorderedSql = shape.Unordered();
    m_rowsSql = m_orderedSql;
    m_orderBy.clear();
    m_pageable = false;
    m_paged = false;
    if (shape.HasRowIdentity()) {
        // The rowid is taken from the first table through its qualifier, e.g. "q." followed by the
        // backend's rowid column.
        const QString rowId = shape.firstQualifier + u'.' + Engine::BackendOf(db).rowIdColumn();
        QString columns = rowId + " AS " + kRowIdColumn;
        // The version column is only added for tables Schema knows.
        if (Schema::FindTable(shape.firstTable))
            columns += ", " + shape.firstQualifier + u'.' + Engine::kRowVersionColumn + " AS " + kVersionColumn;
        // m_rowsSql carries no ORDER BY; the order lives only in m_idsSql, so reads by rowid list
        // need none.
        m_rowsSql = KXSqlShape::Parse(shape.WithColumn(columns)).Unordered();
        // Ties in the query's order are broken by the row's name, so the order is the same every time.
        m_idsSql = "SELECT " + kRowIdColumn + " FROM (" + m_rowsSql;
        // Example: "ORDER BY q.NAME" becomes "ORDER BY q.NAME, q.<rowid>", making rows with equal
        // names come in a fixed order.
        if (!shape.orderBy.isEmpty())
            m_idsSql += " ORDER BY " + shape.orderBy + ", " + rowId;
        else if (Engine::BackendOf(db).orderUnorderedRows())
            m_idsSql += " ORDER BY " + keyOrder(shape.firstTable, shape.firstQualifier) + rowId;
        m_idsSql += ')';
        m_identityTable = shape.firstTable;
        m_identity = true;
        // Read a block at a time only where every row is listed once and the order is known.
        if (shape.oneTable && !shape.orderBy.isEmpty()) {
            m_orderBy = shape.orderBy;
            m_pageable = true;
            m_firstQualifier = shape.firstQualifier;
        }
    }
    const bool ok = buildRowList(error);
    m_open = ok;
    endResetModel();
    return ok;
}

bool TKXQueryModel::buildRowList(QString *error)
{
    QSqlDatabase db = Engine::Connection(m_databaseName);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    m_ids.clear();
    m_paged = false;
    // With local changes pending the full list is built, so the removals and appends at the end of
    // this method can apply to real ids.
    if (m_pageable && !HasPendingChanges()) {
        // Columns must be known before setUpPaging, which checks the order's terms against
        // m_fieldNames.
        if (!readColumns(q, error))
            return false;
        if (setUpPaging()) {
            if (!q.exec(sqlFor("SELECT COUNT(*) FROM (" + m_unorderedSql + ")")) || !q.next()) {
                if (error)
                    *error = q.lastError().text();
                return false;
            }
            // Example: a count of 25000 gives 25000 kUnread entries and no row read yet.
            m_ids = QList<qint64>(q.value(0).toLongLong(), kUnread);
            // pageSource uses m_ids.size(), so it must follow the line above.
            m_pageRowsSql = pageSource();
            m_paged = true;
            return true;
        }
    }
    // readAllIds may stop midway with m_ids partly filled, hence the clear below.
    if (m_identity && !readAllIds(q)) {
        // One table's rows appear several times (or the engine refused): read by position.
        m_identity = false;
        m_pageable = false;
        m_identityTable.clear();
        // Positional reads depend on the query's own order and need no rowid columns.
        m_rowsSql = m_orderedSql;
        m_ids.clear();
    }
    if (!m_identity) {
        if (!q.exec(sqlFor("SELECT COUNT(*) FROM (" + m_unorderedSql + ")")) || !q.next()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        // Example: a count of 3 gives ids 0, 1, 2, each id being the row's position.
        const qint64 count = q.value(0).toLongLong();
        m_ids.reserve(count);
        for (qint64 i = 0; i < count; ++i)
            m_ids.append(i);
    }
    q.finish();
    // Read again because the fallback above may have changed m_rowsSql.
    if (!readColumns(q, error))
        return false;
    // Rows changed under LocalOnly stay as they were posted.
    for (qint64 id : std::as_const(m_localDeletedIds))
        m_ids.removeOne(id);
    // Negative keys are rows inserted locally; they are appended after the stored rows.
    for (auto it = m_local.cbegin(); it != m_local.cend(); ++it) {
        if (it.key() < 0)
            m_ids.append(it.key());
    }
    // Only the trailing run of negative ids is sorted, downwards: a tail of -3, -1, -2 becomes -1,
    // -2, -3.
    std::sort(m_ids.end() - std::count_if(m_ids.cbegin(), m_ids.cend(), [](qint64 id) { return id < 0; }),
              m_ids.end(), std::greater<qint64>());
    return true;
}

// Every rowid in the list's order; false when a row comes twice or the engine refuses.
bool TKXQueryModel::readAllIds(QSqlQuery &q)
{
    if (!q.exec(sqlFor(m_idsSql)))
        return false;
    // seen catches a rowid listed twice; the caller must clear or restore m_ids on false, since
    // this appends.
    QSet<qint64> seen;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (seen.contains(id))
            return false;
        seen.insert(id);
        m_ids.append(id);
    }
    return true;
}

bool TKXQueryModel::readColumns(QSqlQuery &q, QString *error)
{
    // LIMIT 0 reads only the result's shape, no rows.
    if (!q.exec(sqlFor("SELECT * FROM (" + m_rowsSql + ") LIMIT 0"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // The row's name and version and the engine's own columns are not fields of the query.
    const QSqlRecord read = q.record();
    const QSqlDatabase db = QSqlDatabase::database(m_databaseName, false);
    m_record = QSqlRecord();
    m_columnAt.clear();
    m_idAt = m_versionAt = -1;
    m_fieldNames.clear();
    m_fieldIndex.clear();
    // m_columnAt maps each visible field to its position in the result, which takeRow relies on.
    for (int i = 0; i < read.count(); ++i) {
        const QString name = Engine::ColumnName(read.fieldName(i), db);
        if (name.compare(kRowIdColumn, Qt::CaseInsensitive) == 0) {
            m_idAt = i;
        } else if (name.compare(kVersionColumn, Qt::CaseInsensitive) == 0) {
            m_versionAt = i;
        } else if (Engine::IsEngineColumn(name)) {
            // An engine column that is the table's own version column is used only when no aliased
            // version column was found.
            if (m_versionAt < 0 && name.compare(Engine::kRowVersionColumn, Qt::CaseInsensitive) == 0)
                m_versionAt = i;
        } else {
            QSqlField field = read.field(i);
            field.setName(name);
            m_record.append(field);
            m_columnAt << i;
            m_fieldNames << name;
            // For a repeated name the later position wins in the index, while m_fieldNames keeps
            // both.
            m_fieldIndex.insert(name.toUpper(), int(m_fieldNames.size()) - 1);
        }
    }
    q.finish();
    return true;
}

// The order's terms as the result columns they name; false when one is not a column listed once.
bool TKXQueryModel::setUpPaging()
{
    // Example: "q.NAME DESC, q.CODE" gives m_pageOrder "NAME DESC, CODE, KX_ROWID" and
    // m_pageOrderBack "NAME, CODE DESC, KX_ROWID DESC".
    QStringList forwards;
    QStringList backwards;
    QStringList keys;
    bool allAscending = true;
    for (const QString &term : m_orderBy.split(u',')) {
        QString column;
        bool descending = false;
        // The term must name exactly one result column; a missing or repeated name ends paging.
        if (!splitOrderTerm(term, m_firstQualifier, &column, &descending)
            || std::count_if(m_fieldNames.cbegin(), m_fieldNames.cend(),
                             [&](const QString &name) { return name.compare(column, Qt::CaseInsensitive) == 0; })
                   != 1)
            return false;
        forwards << column + (descending ? QStringLiteral(" DESC") : QString());
        backwards << column + (descending ? QString() : QStringLiteral(" DESC"));
        keys << column;
        allAscending = allAscending && !descending;
    }
    m_pageOrder = forwards.join(QStringLiteral(", ")) + QStringLiteral(", ") + kRowIdColumn;
    m_pageOrderBack = backwards.join(QStringLiteral(", ")) + QStringLiteral(", ") + kRowIdColumn + QStringLiteral(" DESC");
    // A key continues only upwards: NULLs come first, so none is left behind the key.
    m_keyColumns = allAscending ? keys : QStringList();
    // The full rowid list is read in the page order, so Pin's list matches the positions pages
    // were read at.
    m_idsSql = "SELECT " + kRowIdColumn + " FROM (" + m_rowsSql + ") ORDER BY " + m_pageOrder;
    return true;
}

// The engine guesses how many rows a range on a condition's column holds, and then sorts them
// all; a list holding a good part of its table has a page sooner by walking the index of its order.
// The statement pages are read from, with that index named when it is the faster way.
QString TKXQueryModel::pageSource() const
{
    const QSqlDatabase db = QSqlDatabase::database(m_databaseName, false);
    // The current row count goes to the backend, which decides whether to name the index.
    return Engine::BackendOf(db).preferIndex(db, m_rowsSql, m_identityTable, m_keyColumns, m_ids.size());
}

// Replaces a paged list's placeholders with every rowid, before a change that shifts or adds rows;
// does nothing when not paged.
void TKXQueryModel::Pin()
{
    if (!m_paged)
        return;
    QSqlQuery q(Engine::Connection(m_databaseName));
    q.setForwardOnly(true);
    const qsizetype listed = m_ids.size();
    QList<qint64> ids = m_ids;
    m_ids.clear();
    // On failure the placeholder list comes back and the list stays paged.
    if (!readAllIds(q)) {
        m_ids = ids;
        return;
    }
    m_paged = false;
    // Only rows written beside this query change the length.
    if (m_ids.size() != listed) {
        beginResetModel();
        endResetModel();
    }
}

// m_open is false before ClearPendingChanges, so it adds no nested reset.
void TKXQueryModel::Close()
{
    beginResetModel();
    m_open = false;
    m_ids.clear();
    m_cache.clear();
    m_written.clear();
    m_insertRowShown = false;
    ClearPendingChanges();
    endResetModel();
}

// Keeps the SQL and pending local changes; buildRowList applies those changes to the new list
// again.
bool TKXQueryModel::Reload(QString *error)
{
    if (!m_open)
        return false;
    beginResetModel();
    m_cache.clear();
    m_written.clear();
    m_insertRowShown = false;
    const bool ok = buildRowList(error);
    m_open = ok;
    endResetModel();
    return ok;
}

// One null per visible field, used when a row cannot be read.
QVariantList TKXQueryModel::emptyRow() const
{
    QVariantList values;
    values.reserve(m_record.count());
    for (int i = 0; i < m_record.count(); ++i)
        values << QVariant();
    return values;
}

// Uses the edition fixed by Open.
QString TKXQueryModel::sqlFor(const QString &sql) const { return Engine::TranslateSql(sql, m_edition); }

// Sources in order: the insert row, the row being edited, a local change, the cache, then a block
// read.
QVariantList TKXQueryModel::RowValues(int row) const
{
    if (row < 0 || row > m_ids.size())
        return emptyRow();
    if (row == m_ids.size())
        return m_insertRowShown ? m_query->m_buffer : emptyRow();
    if (m_query->state() == TKXQuery::State::Edit && row == m_query->CurrentRow())
        return m_query->m_buffer;
    const qint64 id = m_ids.at(row);
    if (const auto local = m_local.constFind(id); local != m_local.cend())
        return *local;
    auto cached = m_cache.find(id);
    if (cached == m_cache.end()) {
        fetchBlock(row);
        // Looked up again by position because a page read replaces the placeholder in m_ids.
        cached = m_cache.find(m_ids.at(row));
        // Still missing when the read failed or the row is gone.
        if (cached == m_cache.end())
            return emptyRow();
    }
    // Stamps the use so trimCache keeps recently read rows.
    cached->lastUse = ++m_useClock;
    return cached->values;
}

bool TKXQueryModel::fetchBlock(int row) const
{
    // Example: with a block size of 64, row 130 gives first 128 and last 191, or the last row if
    // the list is shorter.
    const int first = row - row % BlockSize;
    const int last = std::min<int>(first + BlockSize, int(m_ids.size())) - 1;
    // A placeholder means the whole block is read as one page.
    if (m_paged && m_ids.at(row) == kUnread) {
        const bool ok = readPage(first, last);
        trimCache();
        return ok;
    }
    QList<qint64> wanted;
    for (int r = first; r <= last; ++r) {
        const qint64 id = m_ids.at(r);
        // Skips placeholders and locally inserted rows, which have no stored row to read.
        if (id >= 0 && !m_cache.contains(id))
            wanted << id;
    }
    if (wanted.isEmpty())
        return true;
    QSqlQuery q(Engine::Connection(m_databaseName));
    q.setForwardOnly(true);
    QSet<qint64> found;
    if (m_identity) {
        QStringList ids;
        for (qint64 id : std::as_const(wanted))
            ids << QString::number(id);
        // Rowids are numbers from the list, written straight into an IN list.
        if (!q.exec(sqlFor("SELECT * FROM (" + m_rowsSql + ") WHERE " + kRowIdColumn + " IN (" + ids.join(',') + ")")))
            return false;
        while (q.next()) {
            qint64 id = -1;
            qint64 version = -1;
            QVariantList values = takeRow(q, &id, &version);
            found.insert(id);
            m_cache.insert(id, {std::move(values), ++m_useClock, version});
        }
    } else {
        // Positions become one LIMIT/OFFSET span: wanted {5, 6, 9} reads LIMIT 5 OFFSET 5, also
        // refreshing rows 7 and 8.
        const qint64 from = *std::min_element(wanted.cbegin(), wanted.cend());
        const qint64 to = *std::max_element(wanted.cbegin(), wanted.cend());
        if (!q.exec(sqlFor("SELECT * FROM (" + m_rowsSql + ") LIMIT " + QString::number(to - from + 1) + " OFFSET "
                           + QString::number(from))))
            return false;
        qint64 position = from;
        while (q.next()) {
            qint64 version = -1;
            QVariantList values = takeRow(q, nullptr, &version);
            found.insert(position);
            m_cache.insert(position++, {std::move(values), ++m_useClock, version});
        }
    }
    auto *self = const_cast<TKXQueryModel *>(this);
    for (qint64 id : std::as_const(wanted)) {
        if (found.contains(id)) {
            // Fresh values from the engine replace the copy kept by RowWritten.
            self->m_written.remove(id);
        } else {
            // Written by this query but no longer selected by it, or removed beside it.
            m_cache.insert(id, {m_written.value(id, emptyRow()), ++m_useClock});
        }
    }
    trimCache();
    return true;
}

// Returns the visible values in field order; the rowid is set only when asked and present, the
// version is -1 when absent or NULL.
QVariantList TKXQueryModel::takeRow(const QSqlQuery &q, qint64 *id, qint64 *version) const
{
    QVariantList values;
    values.reserve(m_columnAt.size());
    for (int at : m_columnAt)
        values << Engine::ReadValue(q.value(at));
    if (id && m_idAt >= 0)
        *id = q.value(m_idAt).toLongLong();
    if (version)
        *version = m_versionAt >= 0 && !q.value(m_versionAt).isNull() ? q.value(m_versionAt).toLongLong() : -1;
    // Counts every row taken from the engine.
    ++m_fetchedRows;
    return values;
}

// Rows first..last of a paged list, with their rowids: after the key of the row before when it is
// read, else counted from the nearer end of the list.
bool TKXQueryModel::readPage(int first, int last) const
{
    const int total = int(m_ids.size());
    QString sql = "SELECT * FROM (" + m_pageRowsSql + ")";
    QString condition;
    QVariantList key;
    bool backwards = false;
    int skip = 0;
    // Keyset reading is used when the previous row is cached and the order has key columns.
    if (first > 0 && keyCondition(first - 1, &condition, &key)) {
        sql += condition + " ORDER BY " + m_pageOrder;
    } else {
        // Example: total 1000, rows 900..949: 50 rows follow the block against 900 before it, so
        // it reads backwards with OFFSET 50, giving rows 949 down to 900.
        backwards = total - 1 - last < first;
        skip = backwards ? total - 1 - last : first;
        sql += " ORDER BY " + (backwards ? m_pageOrderBack : m_pageOrder);
    }
    sql += " LIMIT " + QString::number(last - first + 1);
    if (skip > 0)
        sql += " OFFSET " + QString::number(skip);
    QSqlQuery q(Engine::Connection(m_databaseName));
    q.setForwardOnly(true);
    if (!q.prepare(sqlFor(sql)))
        return false;
    // Values are bound only on the keyset path.
    for (const QVariant &value : std::as_const(key))
        q.addBindValue(value);
    if (!q.exec())
        return false;
    int row = backwards ? last : first;
    // Stops at the block's edge or when the engine has no more rows.
    while (q.next() && row >= first && row <= last) {
        qint64 id = -1;
        qint64 version = -1;
        QVariantList values = takeRow(q, &id, &version);
        // The placeholder becomes the real rowid, so later reads go through the cache.
        m_ids[row] = id;
        m_cache.insert(id, {std::move(values), ++m_useClock, version});
        row += backwards ? -1 : 1;
    }
    // Rows deleted beside this list since it was counted.
    for (int r = first; r <= last; ++r) {
        // kGone rows are no longer kUnread, so fetchBlock does not ask for this page again.
        if (m_ids.at(r) == kUnread)
            m_ids[r] = kGone;
    }
    return true;
}

// "WHERE (key columns, rowid) > (the row's values)", the rows after a read row.
bool TKXQueryModel::keyCondition(int row, QString *condition, QVariantList *values) const
{
    // Needs key columns, a real rowid and the row's cached values.
    const qint64 id = m_ids.at(row);
    const auto cached = m_cache.constFind(id);
    if (m_keyColumns.isEmpty() || isPlaceholder(id) || cached == m_cache.cend())
        return false;
    QStringList marks;
    for (const QString &column : m_keyColumns) {
        // Key columns were upper-cased by splitOrderTerm, matching m_fieldIndex's keys.
        const QVariant value = cached->values.value(m_fieldIndex.value(column));
        // Nothing compares with NULL.
        if (value.isNull())
            return false;
        values->append(value);
        marks << QStringLiteral("?");
    }
    // Example: keys NAME, CODE and a prior row ('B', 7, rowid 42) give "(NAME, CODE, KX_ROWID) >
    // (?, ?, ?)" bound to B, 7, 42, matching the ascending page order.
    values->append(id);
    *condition = " WHERE (" + m_keyColumns.join(", ") + ", " + kRowIdColumn + ") > (" + marks.join(", ") + ", ?)";
    return true;
}

void TKXQueryModel::trimCache() const
{
    if (m_cache.size() <= kCacheLimit)
        return;
    QList<quint64> uses;
    uses.reserve(m_cache.size());
    for (const CachedRow &row : std::as_const(m_cache))
        uses << row.lastUse;
    // Example: 8200 cached rows give drop = 8200 - 6144 = 2056.
    const qsizetype drop = m_cache.size() - kCacheLimit * 3 / 4;
    std::nth_element(uses.begin(), uses.begin() + drop, uses.end());
    // Each stamp comes from ++m_useClock, so stamps differ and exactly drop rows fall below the
    // cutoff, leaving 6144.
    const quint64 cutoff = uses.at(drop);
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->lastUse < cutoff)
            it = m_cache.erase(it);
        else
            ++it;
    }
}

qint64 TKXQueryModel::RowIdOf(int row) const
{
    // 0 for positional lists, out-of-range rows, placeholders and locally inserted rows.
    return m_identity && row >= 0 && row < m_ids.size() && m_ids.at(row) > 0 ? m_ids.at(row) : 0;
}

qint64 TKXQueryModel::RowVersion(int row) const
{
    if (row < 0 || row >= m_ids.size())
        return -1;
    const qint64 id = m_ids.at(row);
    // A version recorded at the first local change wins over the cached one.
    if (m_localVersion.contains(id))
        return m_localVersion.value(id);
    // RowValues fills the cache as a side effect.
    if (!m_cache.contains(id))
        RowValues(row);
    return m_cache.value(id).version;
}

// Reads one row again; Stored when the table still holds it, Gone when not, Unknown when that
// cannot be told.
TKXQueryModel::TRowState TKXQueryModel::ReadRowAgain(int row)
{
    const qint64 id = RowIdOf(row);
    // Positional, unread and local rows cannot be read again by rowid.
    if (id <= 0 || m_local.contains(id))
        return TRowState::Unknown;
    const QSqlDatabase db = Engine::Connection(m_databaseName);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sqlFor("SELECT * FROM (" + m_rowsSql + ") WHERE " + kRowIdColumn + " = " + QString::number(id))))
        return TRowState::Unknown;
    if (q.next()) {
        qint64 read = -1;
        qint64 version = -1;
        QVariantList values = takeRow(q, &read, &version);
        m_written.remove(id);
        m_cache.insert(id, {std::move(values), ++m_useClock, version});
        // Tells views the row's values changed.
        CurrentRowChanged(row);
        return TRowState::Stored;
    }
    q.finish();
    // Not in the list's selection any more: deleted, or changed so that the list would not show it.
    if (!q.exec("SELECT COUNT(*) FROM " + m_identityTable + " WHERE " + Engine::BackendOf(db).rowIdColumn() + " = "
                + QString::number(id))
        || !q.next())
        return TRowState::Unknown;
    // Here the row exists but the query filters it out, so its cached values stay as they were.
    return q.value(0).toLongLong() == 0 ? TRowState::Gone : TRowState::Stored;
}

// Adds or removes the extra row just past the list, shown with the query's buffer.
void TKXQueryModel::ShowInsertRow(bool shown)
{
    if (shown == m_insertRowShown)
        return;
    const int row = int(m_ids.size());
    if (shown) {
        beginInsertRows({}, row, row);
        m_insertRowShown = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_insertRowShown = false;
        endRemoveRows();
    }
}

void TKXQueryModel::CurrentRowChanged(int row)
{
    // Signals the whole row, from the first column to the last.
    if (row >= 0 && row < rowCount() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TKXQueryModel::RowWritten(int row, const QVariantList &written)
{
    if (row < 0 || row >= m_ids.size())
        return;
    const qint64 id = m_ids.at(row);
    if (m_local.contains(id)) {
        // A local row keeps its values in m_local only.
        m_local[id] = written;
    } else {
        m_cache.remove(id);
        // Kept until the row is read again, and used by fetchBlock if the query no longer selects
        // it.
        m_written.insert(id, written);
        if (!m_identity)
            m_cache.insert(id, {written, ++m_useClock});
        // Identity: read back at once, so joined columns show their new values.
        else
            fetchBlock(row);
    }
    CurrentRowChanged(row);
}

int TKXQueryModel::RowInserted(qint64 rowId, const QVariantList &written)
{
    // Turns placeholders into rowids first, so the appended row sits in a real list.
    Pin();
    const int row = int(m_ids.size());
    // The new row goes to the end whatever the order, until the list is built again.
    if (m_identity && rowId > 0) {
        beginInsertRows({}, row, row);
        m_ids.append(rowId);
        m_written.insert(rowId, written);
        endInsertRows();
        return row;
    }
    // Read by position: the whole list is read again; the new row takes its place in the order.
    Reload(nullptr);
    // -1 tells the caller the row's position is not known.
    return -1;
}

void TKXQueryModel::RowDeleted(int row)
{
    Pin();
    if (row < 0 || row >= m_ids.size())
        return;
    const qint64 id = m_ids.at(row);
    // Removing a position would shift every later positional id, so positional lists are read
    // again instead.
    if (m_identity || id < 0) {
        beginRemoveRows({}, row, row);
        m_ids.removeAt(row);
        m_cache.remove(id);
        m_written.remove(id);
        m_local.remove(id);
        endRemoveRows();
        return;
    }
    Reload(nullptr);
}

// A row out of range becomes a new local row with a fresh id from nextLocalId.
void TKXQueryModel::PostLocal(int row, const QVariantList &oldValues, const QVariantList &values)
{
    Pin();
    if (row < 0 || row >= m_ids.size()) {
        const int at = int(m_ids.size());
        beginInsertRows({}, at, at);
        const qint64 id = nextLocalId();
        m_ids.append(id);
        m_local.insert(id, values);
        endInsertRows();
        return;
    }
    const qint64 id = m_ids.at(row);
    // The original values and version are recorded only at the first local change, so later
    // changes keep them.
    if (id >= 0 && !m_localOld.contains(id)) {
        m_localVersion.insert(id, RowVersion(row));
        m_localOld.insert(id, oldValues);
    }
    m_local.insert(id, values);
    CurrentRowChanged(row);
}

void TKXQueryModel::DeleteLocal(int row, const QVariantList &oldValues)
{
    Pin();
    if (row < 0 || row >= m_ids.size())
        return;
    const qint64 id = m_ids.at(row);
    // Negative ids are local inserts; deleting one just drops it, with nothing to report.
    if (id >= 0 && !m_localVersion.contains(id))
        m_localVersion.insert(id, RowVersion(row));
    beginRemoveRows({}, row, row);
    m_ids.removeAt(row);
    if (id >= 0) {
        m_localDeletedIds << id;
        // A row changed locally before deletion reports its original values rather than oldValues.
        m_localDeleted << m_localOld.value(id, oldValues);
        m_localOld.remove(id);
    }
    m_local.remove(id);
    m_cache.remove(id);
    endRemoveRows();
}

// Deletions come first, then changes and inserts in list order; the rowid is 0 for positional
// lists and the version -1 when none was recorded.
QList<TKXQueryModel::PendingChange> TKXQueryModel::PendingChanges() const
{
    QList<PendingChange> changes;
    for (int i = 0; i < m_localDeleted.size(); ++i) {
        const qint64 id = m_localDeletedIds.at(i);
        changes.append({PendingChange::Delete, m_localDeleted.at(i), {}, m_identity && id > 0 ? id : 0,
                        m_localVersion.value(id, -1)});
    }
    for (qint64 id : m_ids) {
        if (id >= 0 && m_localOld.contains(id))
            changes.append({PendingChange::Modify, m_localOld.value(id), m_local.value(id), m_identity && id > 0 ? id : 0,
                            m_localVersion.value(id, -1)});
    }
    for (qint64 id : m_ids) {
        if (id < 0 && m_local.contains(id))
            changes.append({PendingChange::Insert, {}, m_local.value(id)});
    }
    return changes;
}

bool TKXQueryModel::HasPendingChanges() const
{
    return !m_local.isEmpty() || !m_localDeleted.isEmpty();
}

void TKXQueryModel::ClearPendingChanges()
{
    // A reset is needed only when the open list shows local rows; rows deleted locally stay out
    // until the list is built again.
    const bool shown = m_open && !m_local.isEmpty();
    if (shown)
        beginResetModel();
    m_ids.removeIf([this](qint64 id) { return id < 0 && m_local.contains(id); });
    m_local.clear();
    m_localOld.clear();
    m_localDeletedIds.clear();
    m_localDeleted.clear();
    m_localVersion.clear();
    if (shown)
        endResetModel();
}

double TKXQueryModel::Sum(const QString &fieldName, bool *ok) const
{
    if (ok)
        *ok = false;
    const int column = FieldIndex(fieldName);
    // ok stays false for an unknown field, a closed list or a failed statement.
    if (!m_open || column < 0)
        return 0;
    const QSqlDatabase db = Engine::Connection(m_databaseName);
    QSqlQuery q(db);
    // The name is one of the query's own columns, so it can be written into the statement.
    if (!q.exec(sqlFor("SELECT SUM(" + Engine::BackendOf(db).quotedName(m_fieldNames.at(column)) + ") FROM ("
                       + m_unorderedSql + ")"))
        || !q.next())
        return 0;
    if (ok)
        *ok = true;
    // A NULL sum, as for no rows, gives 0.
    return q.value(0).toDouble();
}

int TKXQueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_open)
        return 0;
    // Counts the insert row while it is shown.
    return int(m_ids.size()) + (m_insertRowShown ? 1 : 0);
}

int TKXQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_open ? 0 : int(m_fieldNames.size());
}

QVariant TKXQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariantList values = RowValues(index.row());
    if (index.column() >= values.size())
        return {};
    const QVariant &value = values.at(index.column());
    // The edit role gives the raw value; the display role gives the query's text for it.
    return role == Qt::EditRole ? value : QVariant(TKXQuery::VariantText(value));
}

QVariant TKXQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fieldNames.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString &name = m_fieldNames.at(section);
    // FieldNameRole always gives the column name, even where a label is set.
    if (role == FieldNameRole)
        return name;
    if (role == Qt::DisplayRole) {
        const TFieldsData *description = m_query->FieldDescription(name);
        // Falls back to the name when there is no description or its label is empty.
        return description && !description->DisplayLabel.isEmpty() ? description->DisplayLabel : name;
    }
    return {};
}
