#pragma once
// The full-text index of the pages of attached files and pictures (DocumentTextUnit's pages), on
// this engine: an FTS5 table of the pages' text and of the first-level category of the archive
// each belongs to, kept by triggers in the transaction of every write. Removing an attachment row
// (alone, with its item or with its archive) removes its text and its pages' index entries in
// that same transaction; moving an archive to another first-level category files its attachments'
// pages there. Like the index of archives and items, it holds no copy of the text, leaves a copy
// of the database (its names begin as FullTextIndex::IsIndexTable says) and is built anew from the
// pages; FullTextIndex's Create, Fill, Rebuild, Verify and Optimize take it along.
#include "data/ProgressUnit.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace DocumentTextIndex {

inline const QString kIndexTable = QStringLiteral("KX_FULLTEXT_PAGE_INDEX");

bool Exists(QSqlDatabase db);
// The empty index and its triggers (the text tables exist).
bool Create(QSqlDatabase db, QString *error = nullptr);
// Indexes every stored page (into the index Create made).
bool Fill(QSqlDatabase db, TProgress &progress, QString *error = nullptr);
// What Create makes, to be dropped before it is made anew.
QStringList DropStatements();
bool Optimize(QSqlDatabase db, QString *error = nullptr);
// The index's own check of its structure; problems get what is wrong.
bool Verify(QSqlDatabase db, QStringList *problems);

// A word or phrase every hit must hold; prefix: its last unit may begin a longer one.
struct TTerm {
    QString text;
    bool prefix = false;
};

struct TDocumentHit {
    qint64 docNo = 0;
    int page = 0; // the first page that holds every term
};

// Documents with a page that holds every term, filed under one of roots (all when empty), newest
// first, one hit per document: skip hits, then at most count. total receives how many there are.
bool Find(QSqlDatabase db, const QList<TTerm> &terms, const QStringList &roots, qint64 skip, int count,
          QList<TDocumentHit> *hits, qint64 *total, QString *error = nullptr);

} // namespace DocumentTextIndex
