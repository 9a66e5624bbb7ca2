#pragma once
// The files of attachment rows in AppPath/DataFile, one per row, named by the row's key, and their
// removal. A file goes only after the deletion of its row was committed; the keys are noted in
// the same transaction, so a run that ends between the commit and the removal leaves a note that
// the next start finishes. Every window that deletes attachment rows goes this way:
//   Engine::TTransaction t; delete the rows; NoteRemovals(keys of rows that had a file); t.commit();
//   then FinishRemovals().
#include "data/ProgressUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace AttachmentFiles {

inline const QString kFolder = QStringLiteral("DataFile");
// The SHA-256 of each stored file (RECORD_ID, CONTENT_HASH, HASH_TIME), taken when it was filed
// or replaced: what the fixity check compares the files with.
inline const QString kHashTable = QStringLiteral("KX_DATAFILE_HASH_TABLE");

// The four tables of attachment rows: files and pictures, of archives and of items.
struct TTable {
    QString table;
    QString keyColumn;   // FILE_RECORD_ID or PICTURE_RECORD_ID
    QString titleColumn; // FILE_TITLE_NAME or PICTURE_TITLE_NAME
    QString ownerColumn; // ARCHIVE_RECORD_ID or DETAIL_RECORD_ID
    bool item = false;   // owned by an item
    bool picture = false;
};
const QList<TTable> &Tables();

// The file of an attachment key; empty for a key that is not a plain file name (it could name a
// file elsewhere).
QString FileOf(const QString &key);

// Notes the keys' files for removal, inside the caller's transaction; false on an engine error.
bool NoteRemovals(const QStringList &keys);

// Removes the noted files that no attachment row names any more (a key may have been given to a
// new attachment meanwhile) and forgets those notes; a file that cannot be removed now stays
// noted. After each committed deletion, and once at start-up.
void FinishRemovals();

// SHA-256 of a file's content in lower-case hex (progress counts bytes); empty when it cannot be
// read to its end.
QString ContentHash(const QString &path, TProgress &progress = NoProgress());
// Keeps hash as the content's hash of key; a replaced content (another hash kept before) is an
// entry of the operations log. False on an engine error.
bool RecordHash(const QString &key, const QString &hash);
// The hash kept for key; empty when none is.
QString RecordedHash(const QString &key);

} // namespace AttachmentFiles
