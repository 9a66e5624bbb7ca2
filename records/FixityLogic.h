#pragma once
// Fixity of the attached files: each stored file is read again and its SHA-256 compared with the
// one kept when it was filed or replaced (AttachmentFiles::RecordHash). Files filed before the
// hashes were kept get theirs at their first check. No widgets.
#include "data/ProgressUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Fixity {

struct TProblem {
    QString archiveId;
    QString title;
    QString stored;
    QString found; // empty: the file is missing
};

struct TReport {
    int checked = 0; // files compared with their kept hash
    int hashed = 0;  // files that had none and got theirs
    bool stopped = false;
    bool failed = false; // the rows could not be read or a hash not kept
    QList<TProblem> problems;
    // The lines for the message window: one per missing or changed file.
    QStringList Lines() const;
    // The closing line: how many were checked, and whether all matched.
    QString Summary() const;
};

// Every stored file: hashed when it has no hash yet, otherwise compared with it.
TReport Check(TProgress &progress);
// Only the files without a hash (after an upgrade).
TReport HashUnrecorded(TProgress &progress);

// Before a stored file is opened: empty when its content is as filed (or no hash is kept), the
// question to ask otherwise.
QString OpenWarning(const QString &key, const QString &title);

} // namespace Fixity
