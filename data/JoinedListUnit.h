#pragma once
// Lists of rows joined with their archive under alias "B" (the lending and item queries).
#include <QString>

// The category branch of a tree node on B's code; with no node, a code no archive has.
QString ArchiveBranchCondition(const QString &nodeCode, int nodeLevel);
// Every archive, whatever its category (a list opened on the whole archive).
QString EveryArchiveCondition();
// join (a statement ending in its WHERE conditions) + " AND " + search (may be empty) + " AND " +
// category; an empty category condition lists nothing.
QString JoinedListSql(const QString &join, const QString &search, const QString &category);
