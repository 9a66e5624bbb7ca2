#pragma once
// Full-text search across every archive and item: what a typed query means, the categories a
// user may see, the ranked pages of hits, and the snippet of the field each hit was found in.
#include "data/FullTextUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace FullTextSearch {

// One word or quoted phrase of a query, as the index and the marking read it.
struct TPhrase {
    QString text; // as typed
    QList<FullText::TUnit> units;
    bool prefix = false; // its last unit may be the start of a longer one
};

struct TQuery {
    QList<TPhrase> phrases; // every one must match
    QStringList terms;      // the same in the index's query language
    bool isEmpty() const { return phrases.isEmpty(); }
};

// Words are separated by blanks; a text in double quotes ("…" or “…”) is one phrase that must
// match as written. A word ending in letters or digits also matches longer words it begins.
TQuery ParseQuery(const QString &text);

// The first-level categories a user may see: all of them, or those listed for the user in
// SYS_USER_REGION_RIGHT_TABLE; and whether the text of attached files and pictures is searched
// (the user may see attachments: the register's "资料" right).
struct TScope {
    bool all = true;
    QStringList roots;
    bool documents = true;
};
TScope BrowseScope(const QString &userId, bool isSystemUser);

struct THit {
    bool item = false;   // an item; false: an archive
    QString recordId;    // ARCHIVE_RECORD_ID or DETAIL_RECORD_ID
    QString archiveId;   // the archive's ARCHIVE_RECORD_ID (an item's: its archive's)
    QString typeId;      // the archive's category
    QString typePath;    // its names from the first level down, joined by blanks
    QString number;
    QString name;
    QString field;       // the title of the field the snippet comes from
    QString snippet;
    QList<QPair<int, int>> marks; // [start, end) in snippet
    // A hit in the text of a file or picture attached to the archive or item: its key, title and
    // the first page that holds every word. Empty key: a hit in the fields.
    QString attachmentKey;
    QString attachmentTitle;
    bool picture = false;
    int page = 0;
};

struct TPage {
    QList<THit> hits;
    int total = 0;
};

// Page page (from 0) of the hits of query within scope, best first: archives and items, then the
// attached files whose text holds the words, the newest first.
bool Search(const TQuery &query, const TScope &scope, int page, int pageSize, TPage *out, QString *error = nullptr);

// Where the phrases occur in text.
QList<QPair<int, int>> Marks(const QList<TPhrase> &phrases, const QString &text);
// A window of at most width characters of text around its first mark; marks are moved along.
QString Snippet(const QString &text, QList<QPair<int, int>> *marks, int width = 60);

} // namespace FullTextSearch
