#pragma once
// The embedded engine's own handle of an open connection, for what Qt Sql cannot do fast enough
// or at all (bulk inserts, online backup, the full-text tokenizer). Only data/ uses it.
#include <QSqlDatabase>

struct sqlite3;

namespace Engine {
// Null when db is not an open connection of the embedded engine.
sqlite3 *NativeHandle(const QSqlDatabase &db);
} // namespace Engine
