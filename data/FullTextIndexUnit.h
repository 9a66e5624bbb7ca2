#pragma once
// The full-text index inside the database: one document per archive and per item, made of its
// number and name, its text fields and remark, and the titles of its files and pictures and (for
// an archive) the names of its borrowers. Triggers keep it in the transaction of every write.
// The index holds no copy of the text (the rows hold it) and is keyed by the rows' rowids, which
// SQLite keeps through VACUUM for tables with an index of their own, as both tables have. An item
// is in the index while its archive exists. The index of the pages of attached files
// (DocumentTextIndexUnit) is made, filled, dropped, checked and packed with this one.
#include "data/ProgressUnit.h"

#include <QList>
#include <array>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace FullTextIndex {

// Archives and items: the rows a document is made of, and the index that holds the documents.
// The index's columns: the number and name; the other text fields and the remark; the titles
// and names attached; the first-level category (what a user may see is chosen by it).
inline const std::array<QString, 4> kColumns{QStringLiteral("TITLE_TEXT"), QStringLiteral("FIELD_TEXT"),
                                             QStringLiteral("ATTACHED_TEXT"), QStringLiteral("ROOT_TEXT")};

struct TDocSource {
    QString kind; // "A" archive, "D" item
    QString table;
    QString key;
    QString indexTable;       // its columns: kColumns
    QStringList titleColumns; // number and name
    QStringList fieldColumns; // the text fields and the remark
};
// Rows whose one text column joins the document of their owner.
struct TAttachedSource {
    QString table;
    QString ownerColumn;
    QString textColumn;
    QString ownerKind;
    QString title; // what the text is, for the user
};
const QList<TDocSource> &DocSources();
const QList<TAttachedSource> &AttachedSources();
const TDocSource &DocSource(const QString &kind);

// The titles and names of a document as they were indexed (DOC_KIND, DOC_ROWID, ATTACHED_TEXT):
// taking a document out of the index needs the very text that went in.
inline const QString kAttachedTable = QStringLiteral("KX_FULLTEXT_ATTACHED_TABLE");

// The index's tables, the tables SQLite keeps for them and the triggers: a copy of the database
// leaves them out and builds the index anew from the rows it copied.
bool IsIndexTable(const QString &name);
// The index lives in the embedded engine; the server gets its own later. Where it is not
// available, full-text search tells the user so.
bool Available(const QSqlDatabase &db);
bool Exists(QSqlDatabase db);
// The empty index and its triggers.
bool Create(QSqlDatabase db, QString *error = nullptr);
// Indexes every stored archive and item (into the index Create made).
bool Fill(QSqlDatabase db, TProgress &progress, QString *error = nullptr);
// Drops the index and makes it anew from the rows, all or nothing.
bool Rebuild(QSqlDatabase db, TProgress &progress, QString *error = nullptr);
// Merges each index into one piece (smaller, and quicker to search), as a pack does for tables.
bool Optimize(QSqlDatabase db, QString *error = nullptr);
// The index's own check of its structure; report gets what is wrong.
bool Verify(QSqlDatabase db, QStringList *report = nullptr);

} // namespace FullTextIndex
