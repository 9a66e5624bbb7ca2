#pragma once
// The top-level clauses of a SELECT, found without executing it: where FROM and ORDER BY stand
// and which table the FROM list names first. Enough to page a list and to name its rows; not a
// general SQL parser.
#include <QString>

struct KXSqlShape {
    QString text;           // the statement, trimmed, without a trailing ";"
    int fromPos = -1;       // top-level FROM
    int orderPos = -1;      // top-level ORDER BY; -1 when none or when a LIMIT follows it
    QString orderBy;        // the terms after ORDER BY
    QString firstTable;     // first table of the FROM list
    QString firstQualifier; // its alias, or its name
    int firstItemEnd = -1;  // where the first table's name (or its alias) ends
    bool plain = false;     // one SELECT without DISTINCT, grouping, LIMIT or a sub-select first in FROM
    bool oneTable = false;  // the FROM list is the first table alone (each of its rows listed once)

    static KXSqlShape Parse(const QString &sql);
    // The statement without its ORDER BY (as given when a LIMIT makes the order matter).
    QString Unordered() const;
    // The statement with one more result column, written before FROM; ORDER BY kept.
    QString WithColumn(const QString &column) const;
    bool HasRowIdentity() const { return plain && fromPos > 0 && !firstQualifier.isEmpty(); }
};
