/*
 * Builds, fills, checks and searches the contentless FTS5 index of document pages. Its DDL,
 * trigger and query text is put together from small SQL builders. triggers() is the single list of
 * triggers, so Create makes them and DropStatements drops them under the same names. A page's
 * rowid is its PAGE_ID: Find takes the document number as the rowid divided by kPagesPerDocument
 * and the page as the remainder. Fill indexes existing pages in batches of document numbers. Find
 * first counts the matching documents, then walks the rowids in descending order, making one hit
 * per document.
 */
#include "data/DocumentTextIndexUnit.h"

#include "data/AttachmentFilesUnit.h"
#include "data/DocumentTextUnit.h"
#include "data/EngineUnit.h"
#include "data/FullTextUnit.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace DocumentTextIndex {

namespace {

using DocumentText::kFileTable;
using DocumentText::kPageTable;

// Every trigger name carries this prefix, which DropStatements relies on.
const QString kTriggerPrefix = QStringLiteral("KX_FULLTEXT_DOC_");
// Kept as text to be pasted into Find's count query.
const QString kPerDocument = QString::number(DocumentText::kPagesPerDocument);

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The category the pages of document docNo are filed under, as they were indexed.
QString rootOf(const QString &docNo)
{
    // coalesce turns a missing file row or a null ROOT_TEXT into ''. FILE_U and Fill use the same
    // empty value, so an entry is taken out with the value it went in with.
    return QStringLiteral("coalesce((SELECT ROOT_TEXT FROM ") + kFileTable + QStringLiteral(" WHERE DOC_NO = ") + docNo
           + QStringLiteral("), '')");
}

// Index entries added, or taken out: a contentless index takes out what it is given, so it must
// be given the very values that went in.
QString addPages(const QString &rows)
{
    return QStringLiteral("INSERT INTO ") + kIndexTable + QStringLiteral("(rowid, PAGE_TEXT, ROOT_TEXT) ") + rows;
}

QString removePages(const QString &rows)
{
    // The column named like the table receives 'delete', the FTS5 command that removes an entry
    // from a contentless index.
    return QStringLiteral("INSERT INTO ") + kIndexTable + u'(' + kIndexTable + QStringLiteral(", rowid, PAGE_TEXT, ROOT_TEXT) ")
           + rows;
}

// The first-level category of an archive row (OLD or NEW, or an alias).
QString archiveRoot(const QString &row) { return QStringLiteral("substr(") + row + QStringLiteral(".ARCHIVE_TYPE_ID, 1, 3)"); }

// The attachment keys of an archive (given as SQL) and of its items.
QString attachmentsOfArchive(const QString &archive)
{
    QStringList parts;
    for (const AttachmentFiles::TTable &t : AttachmentFiles::Tables()) {
        // For item tables the owner is any detail row of the archive, so the test is IN over a
        // subquery. Otherwise it is equality with the archive id.
        const QString owner = t.item ? QStringLiteral("(SELECT DETAIL_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = ")
                                           + archive + u')'
                                     : archive;
        parts << QStringLiteral("SELECT ") + t.keyColumn + QStringLiteral(" FROM ") + t.table + QStringLiteral(" WHERE ")
                     + t.ownerColumn + (t.item ? QStringLiteral(" IN ") : QStringLiteral(" = ")) + owner;
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// The first-level category of the archive an owner (given as SQL) belongs to.
QString ownerRoot(const AttachmentFiles::TTable &t, const QString &owner)
{
    // For item tables the archive is reached through the detail row; an owner with no archive
    // gives ''.
    const QString archive = t.item ? QStringLiteral("(SELECT ARCHIVE_RECORD_ID FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = ")
                                         + owner + u')'
                                   : owner;
    return QStringLiteral("coalesce((SELECT ") + archiveRoot(QStringLiteral("m"))
           + QStringLiteral(" FROM KX_ARCHIVE_MASTER_TABLE m WHERE m.ARCHIVE_RECORD_ID = ") + archive + QStringLiteral("), '')");
}

QString refile(const QString &root, const QString &keys)
{
    // Only rows that have a DOC_NO are touched. Changing their ROOT_TEXT fires FILE_U, which moves
    // their pages' entries.
    return QStringLiteral("UPDATE ") + kFileTable + QStringLiteral(" SET ROOT_TEXT = ") + root
           + QStringLiteral(" WHERE DOC_NO IS NOT NULL AND RECORD_ID IN (") + keys + u')';
}

struct TTrigger {
    QString name;
    QString sql;
};

TTrigger trigger(const QString &name, const QString &timing, const QString &table, const QString &when,
                 const QStringList &body)
{
    const QString full = kTriggerPrefix + name;
    // The WHEN clause is left out when when is empty; the body statements are joined with "; " and
    // ended before END.
    return {full, QStringLiteral("CREATE TRIGGER ") + full + u' ' + timing + QStringLiteral(" ON ") + table
                      + (when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when) + QStringLiteral(" BEGIN ")
                      + body.join(QStringLiteral("; ")) + QStringLiteral("; END")};
}

QList<TTrigger> triggers()
{
    // PAGE_U takes out the old entry before adding the new one, because the page text or its
    // document may both have changed.
    QList<TTrigger> list{
        // The pages of the index follow the page rows.
        trigger(QStringLiteral("PAGE_I"), QStringLiteral("AFTER INSERT"), kPageTable, {},
                {addPages(QStringLiteral("VALUES (NEW.PAGE_ID, NEW.PAGE_TEXT, ") + rootOf(QStringLiteral("NEW.DOC_NO")) + u')')}),
        trigger(QStringLiteral("PAGE_D"), QStringLiteral("AFTER DELETE"), kPageTable, {},
                {removePages(QStringLiteral("VALUES ('delete', OLD.PAGE_ID, OLD.PAGE_TEXT, ")
                             + rootOf(QStringLiteral("OLD.DOC_NO")) + u')')}),
        trigger(QStringLiteral("PAGE_U"), QStringLiteral("AFTER UPDATE"), kPageTable, {},
                {removePages(QStringLiteral("VALUES ('delete', OLD.PAGE_ID, OLD.PAGE_TEXT, ")
                             + rootOf(QStringLiteral("OLD.DOC_NO")) + u')'),
                 addPages(QStringLiteral("VALUES (NEW.PAGE_ID, NEW.PAGE_TEXT, ") + rootOf(QStringLiteral("NEW.DOC_NO")) + u')')}),
        // A document's pages go before it (they are taken out under its category).
        trigger(QStringLiteral("FILE_D"), QStringLiteral("BEFORE DELETE"), kFileTable, {},
                {QStringLiteral("DELETE FROM ") + kPageTable + QStringLiteral(" WHERE DOC_NO = OLD.DOC_NO")}),
        // Filed under another category: its pages move along.
        trigger(QStringLiteral("FILE_U"), QStringLiteral("AFTER UPDATE"), kFileTable,
                QStringLiteral("OLD.ROOT_TEXT IS NOT NEW.ROOT_TEXT AND OLD.DOC_NO IS NEW.DOC_NO"),
                {removePages(QStringLiteral("SELECT 'delete', PAGE_ID, PAGE_TEXT, coalesce(OLD.ROOT_TEXT, '') FROM ")
                             + kPageTable + QStringLiteral(" WHERE DOC_NO = OLD.DOC_NO")),
                 addPages(QStringLiteral("SELECT PAGE_ID, PAGE_TEXT, coalesce(NEW.ROOT_TEXT, '') FROM ") + kPageTable
                          + QStringLiteral(" WHERE DOC_NO = NEW.DOC_NO"))}),
        // An archive moved to another first-level category takes its attachments and its items'.
        trigger(QStringLiteral("ARCHIVE_P"), QStringLiteral("AFTER UPDATE"), QStringLiteral("KX_ARCHIVE_MASTER_TABLE"),
                archiveRoot(QStringLiteral("OLD")) + QStringLiteral(" IS NOT ") + archiveRoot(QStringLiteral("NEW")),
                {refile(archiveRoot(QStringLiteral("NEW")), attachmentsOfArchive(QStringLiteral("NEW.ARCHIVE_RECORD_ID")))}),
    };
    // An item given to another archive takes its attachments there.
    QStringList itemKeys;
    // Keys of every item attachment table whose row belongs to the moved detail row.
    for (const AttachmentFiles::TTable &t : AttachmentFiles::Tables()) {
        if (t.item)
            itemKeys << QStringLiteral("SELECT ") + t.keyColumn + QStringLiteral(" FROM ") + t.table
                            + QStringLiteral(" WHERE DETAIL_RECORD_ID = NEW.DETAIL_RECORD_ID");
    }
    list << trigger(QStringLiteral("ITEM_P"), QStringLiteral("AFTER UPDATE"), QStringLiteral("KX_ARCHIVE_DETAIL_TABLE"),
                    QStringLiteral("OLD.ARCHIVE_RECORD_ID IS NOT NEW.ARCHIVE_RECORD_ID"),
                    {refile(QStringLiteral("coalesce((SELECT ") + archiveRoot(QStringLiteral("m"))
                                + QStringLiteral(" FROM KX_ARCHIVE_MASTER_TABLE m WHERE m.ARCHIVE_RECORD_ID = NEW.ARCHIVE_RECORD_ID), '')"),
                            itemKeys.join(QStringLiteral(" UNION ALL ")))});
    for (const AttachmentFiles::TTable &t : AttachmentFiles::Tables()) {
        // For each attachment table, a delete trigger and an update trigger.
        const QString oldKey = QStringLiteral("OLD.") + t.keyColumn;
        const QString newKey = QStringLiteral("NEW.") + t.keyColumn;
        // The row goes: so does the text of its content, in the same transaction.
        list << trigger(t.table + QStringLiteral("_D"), QStringLiteral("AFTER DELETE"), t.table, {},
                        {QStringLiteral("DELETE FROM ") + kFileTable + QStringLiteral(" WHERE RECORD_ID = ") + oldKey});
        // Another key names other content; another owner files the pages elsewhere.
        list << trigger(t.table + QStringLiteral("_U"), QStringLiteral("AFTER UPDATE"), t.table,
                        oldKey + QStringLiteral(" IS NOT ") + newKey + QStringLiteral(" OR OLD.") + t.ownerColumn
                            + QStringLiteral(" IS NOT NEW.") + t.ownerColumn,
                        {QStringLiteral("DELETE FROM ") + kFileTable + QStringLiteral(" WHERE RECORD_ID = ") + oldKey
                             + QStringLiteral(" AND ") + oldKey + QStringLiteral(" IS NOT ") + newKey,
                         refile(ownerRoot(t, QStringLiteral("NEW.") + t.ownerColumn), newKey)});
    }
    return list;
}

} // namespace

bool Exists(QSqlDatabase db)
{
    QSqlQuery q(db);
    // True only when exactly one table of that name exists.
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '") + kIndexTable + u'\'')
           && q.next() && q.value(0).toInt() == 1;
}

bool Create(QSqlDatabase db, QString *error)
{
    // The tokenizer must be registered first, because the CREATE VIRTUAL TABLE names it.
    // content='' keeps no copy of the text, and columnsize=0 stores no column sizes.
    if (!FullText::Register(db, error))
        return false;
    QSqlQuery q(db);
    QStringList sql{QStringLiteral("CREATE VIRTUAL TABLE ") + kIndexTable
                    + QStringLiteral(" USING fts5(PAGE_TEXT, ROOT_TEXT, content='', columnsize=0, tokenize='")
                    + QLatin1StringView(FullText::kTokenizerName) + QStringLiteral("')")};
    for (const TTrigger &t : triggers())
        sql << t.sql;
    // Runs the statements in order and stops at the first one that fails.
    for (const QString &statement : sql) {
        if (!Engine::Exec(q, statement, error))
            return false;
    }
    return true;
}

bool Fill(QSqlDatabase db, TProgress &progress, QString *error)
{
    QSqlQuery q(db);
    if (!Engine::Exec(q, QStringLiteral("SELECT coalesce(max(DOC_NO), 0) FROM ") + kPageTable, error) || !q.next())
        return false;
    const qint64 last = q.value(0).toLongLong();
    // Releases the SELECT before the same query is reused for the inserts.
    q.finish();
    // With no pages, max(DOC_NO) gives 0 and there is nothing to index.
    if (last == 0)
        return true;
    progress.SetMaximum(last);
    constexpr qint64 kStep = 500; // documents at a time
    // Each batch covers DOC_NO in (from, from + 500]. With last = 1203 that is (0,500], (500,1000]
    // and (1000,1500], and progress reaches 500, 1000 and then 1203. The LEFT JOIN files pages
    // that have no file row under '', as rootOf does.
    for (qint64 from = 0; from < last; from += kStep) {
        q.prepare(addPages(QStringLiteral("SELECT p.PAGE_ID, p.PAGE_TEXT, coalesce(f.ROOT_TEXT, '') FROM ") + kPageTable
                           + QStringLiteral(" p LEFT JOIN ") + kFileTable
                           + QStringLiteral(" f ON f.DOC_NO = p.DOC_NO WHERE p.DOC_NO > ? AND p.DOC_NO <= ?")));
        q.addBindValue(from);
        q.addBindValue(from + kStep);
        if (!Engine::ExecPrepared(q, error))
            return false;
        progress.SetPosition(qMin(from + kStep, last));
        // Stop is checked after each batch and ends Fill with false.
        if (progress.StopPressed())
            return fail(error, QStringLiteral("全文索引的建立已停止"));
    }
    return true;
}

QStringList DropStatements()
{
    // The table is dropped first, then every trigger that triggers() names.
    QStringList drops{QStringLiteral("DROP TABLE IF EXISTS ") + kIndexTable};
    for (const TTrigger &t : triggers())
        drops << QStringLiteral("DROP TRIGGER IF EXISTS ") + t.name;
    return drops;
}

bool Optimize(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    // The FTS5 'optimize' command merges the index's segments into one.
    return Engine::Exec(q, QStringLiteral("INSERT INTO ") + kIndexTable + u'(' + kIndexTable + QStringLiteral(") VALUES('optimize')"),
                        error);
}

bool Verify(QSqlDatabase db, QStringList *problems)
{
    QSqlQuery q(db);
    // The FTS5 'integrity-check' command. problems must not be null when the check fails.
    if (q.exec(QStringLiteral("INSERT INTO ") + kIndexTable + u'(' + kIndexTable + QStringLiteral(") VALUES('integrity-check')")))
        return true;
    problems->append(QStringLiteral("电子文档的全文索引损坏: ") + q.lastError().text());
    return false;
}

bool Find(QSqlDatabase db, const QList<TTerm> &terms, const QStringList &roots, qint64 skip, int count,
          QList<TDocumentHit> *hits, qint64 *total, QString *error)
{
    // hits and total are reset even when Find returns early; no terms means no hits.
    hits->clear();
    *total = 0;
    if (terms.isEmpty())
        return true;
    QStringList words;
    for (const TTerm &term : terms)
        words << FullText::QueryString(term.text, term.prefix);
    // Every term must be in PAGE_TEXT (AND); when roots are given, ROOT_TEXT must hold one of them
    // (OR).
    QString match = QStringLiteral("{PAGE_TEXT} : (") + words.join(QStringLiteral(" AND ")) + u')';
    if (!roots.isEmpty()) {
        QStringList within;
        for (const QString &root : roots)
            within << FullText::QueryString(root);
        match += QStringLiteral(" AND {ROOT_TEXT} : (") + within.join(QStringLiteral(" OR ")) + u')';
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Counts documents, not pages: all rowids of one document divide to the same number.
    q.prepare(QStringLiteral("SELECT COUNT(DISTINCT rowid / ") + kPerDocument + QStringLiteral(") FROM ") + kIndexTable
              + QStringLiteral(" WHERE ") + kIndexTable + QStringLiteral(" MATCH ?"));
    q.addBindValue(match);
    if (!Engine::ExecPrepared(q, error) || !q.next())
        return false;
    *total = q.value(0).toLongLong();
    // When no hits are wanted, or the skip passes the end, only total is filled.
    if (count <= 0 || skip >= *total)
        return true;
    // Newest document first; within one its pages come last first, so the last one read is its first.
    q.prepare(QStringLiteral("SELECT rowid FROM ") + kIndexTable + QStringLiteral(" WHERE ") + kIndexTable
              + QStringLiteral(" MATCH ? ORDER BY rowid DESC"));
    q.addBindValue(match);
    if (!Engine::ExecPrepared(q, error))
        return false;
    qint64 seen = 0;
    TDocumentHit current;
    // The initial docNo 0 is a placeholder and is never taken. seen counts documents, so the first
    // skip documents are passed over.
    auto take = [&] {
        if (current.docNo > 0 && seen++ >= skip)
            hits->append(current);
    };
    while (q.next()) {
        const qint64 rowid = q.value(0).toLongLong();
        const qint64 docNo = rowid / DocumentText::kPagesPerDocument;
        // Rows of one document are adjacent in descending order, so a new docNo closes the
        // previous document. Reading stops once count hits are held.
        if (docNo != current.docNo) {
            take();
            if (hits->size() >= count)
                return true;
            current.docNo = docNo;
        }
        // Overwritten on each row; the last row of a document has its smallest rowid, so page ends
        // as its first matching page.
        current.page = int(rowid % DocumentText::kPagesPerDocument);
    }
    // The document still open when the rows run out is taken here.
    take();
    return true;
}

} // namespace DocumentTextIndex
