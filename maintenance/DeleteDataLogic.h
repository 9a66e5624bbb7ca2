#pragma once
// Deleting outdated data: the returned lendings of a year, the archives one condition selects
// with everything that hangs on them, or the whole archive. Each choice is one transaction, so
// a failure leaves every row; attachment files go only after the commit, and only plain names
// inside the attachment folder. The database is packed afterwards where the choice asks for it.
#include "data/ProgressUnit.h"

#include <QString>

namespace DeleteData {

// Empty when this program has the database alone, else the message naming who else works on it.
QString AloneRefusal();

// Empty when text is a year the deletion takes, else the message to show.
QString YearRefusal(const QString &text);

// Lendings of the year that have come back; lendings still out stay. Packs afterwards.
bool DeleteReturnedLendings(int year, TProgress &progress = NoProgress());

// The archives a WHERE condition on KX_ARCHIVE_MASTER_TABLE selects, with their items, lendings,
// attachment rows and files, then every orphan such rows left behind by earlier runs.
bool DeleteArchivesWhere(const QString &condition, TProgress &progress = NoProgress());

// Every archive, item, lending and attachment; the attachment folder goes once the emptied
// tables are committed. Packs afterwards.
bool DeleteEverything(TProgress &progress = NoProgress());

} // namespace DeleteData
