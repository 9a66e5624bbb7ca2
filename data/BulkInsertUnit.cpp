/*
 * Repeats one INSERT of fixed columns for many rows. When the database gives a native SQLite
 * handle, the statement is prepared once with sqlite3 and each row is bound directly. Otherwise,
 * and only for the server edition, one prepared QSqlQuery is used. The constructor decides which
 * path applies. insert returns false when neither could be prepared or when a row has the wrong
 * number of values.
 */
#include "data/BulkInsertUnit.h"

#include "data/SqliteHandleUnit.h"

#include <sqlite3.h>

TBulkInsert::TBulkInsert(const QString &table, const QStringList &columns, const QSqlDatabase &db)
    : m_db(Engine::NativeHandle(db)), m_columns(int(columns.size()))
{
    if (columns.isEmpty())
        return;
    // For columns A and B on table T, the text is INSERT INTO T(A,B) VALUES(?,?).
    const QString text = QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(") VALUES(")
                         + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    if (!m_db) {
        if (Engine::EditionOf(db) == Engine::TEdition::Server) {
            m_prepared = std::make_unique<QSqlQuery>(db);
            if (!m_prepared->prepare(text))
                m_prepared.reset();
        }
        return;
    }
    const QByteArray sql = text.toUtf8();
    // On a failed prepare, the statement is finalized and cleared, so insert returns false.
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

// Finalizing a null statement is a no-op in SQLite, so this also holds when nothing was prepared.
TBulkInsert::~TBulkInsert() { sqlite3_finalize(m_statement); }

bool TBulkInsert::insert(const QVariantList &values)
{
    if (m_prepared && values.size() == m_columns) {
        for (int i = 0; i < m_columns; ++i)
            m_prepared->bindValue(i, values.at(i));
        return m_prepared->exec();
    }
    if (!m_statement || values.size() != m_columns)
        return false;
    for (int i = 0; i < m_columns; ++i) {
        const QVariant &v = values.at(i);
        int rc = SQLITE_OK;
        // Nulls are bound as NULL, doubles as REAL, and Int and LongLong as INTEGER. Every other
        // type, for example a QDate or a UInt, is bound as its toString text in UTF-16.
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_statement, i + 1);
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_statement, i + 1, v.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_statement, i + 1, v.toLongLong());
            break;
        default: {
            if (v.isNull()) {
                rc = sqlite3_bind_null(m_statement, i + 1);
                break;
            }
            const QString text = v.toString();
            // SQLITE_TRANSIENT makes SQLite copy the text, because the QString ends with this
            // branch.
            rc = sqlite3_bind_text16(m_statement, i + 1, text.utf16(), int(text.size() * sizeof(char16_t)),
                                     SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK) {
            sqlite3_reset(m_statement);
            return false;
        }
    }
    const bool done = sqlite3_step(m_statement) == SQLITE_DONE;
    // The statement is reset and its bindings cleared after every step, so the next row starts
    // from a ready statement with no values left from this one.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return done;
}
