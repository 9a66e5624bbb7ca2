/*
 * Keeps SQLite FTS5 indexes of archive rows and item rows, built entirely from SQL text assembled
 * here. Each document source gets a contentless fts5 table that holds no text, so every removal
 * must repeat the exact values that were indexed. The side table kAttachedTable keeps the attached
 * titles and names as they went in, so a later removal can read them back. Create registers the
 * tokenizer, then creates the side table, the fts5 tables with their rank setting and the
 * triggers. Fill loads the side table first and then the indexes; Rebuild drops everything and
 * runs Create and Fill in one transaction.
 */
#include "data/FullTextIndexUnit.h"

#include "data/DocumentTextIndexUnit.h"
#include "data/EngineUnit.h"
#include "data/FullTextUnit.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace FullTextIndex {

namespace {

// Every table and trigger made here starts with this prefix, kAttachedTable included, which lets
// IsIndexTable recognise them without matching case.
const QString kPrefix = QStringLiteral("KX_FULLTEXT_");
// The archive table, which is joined to find the category of an item.
const QString kMaster = QStringLiteral("KX_ARCHIVE_MASTER_TABLE");

// Builds twelve numbered text-field columns plus the remark column, all under one prefix:
// "DETAIL_" gives DETAIL_TEXT_FIELD1 to DETAIL_TEXT_FIELD12 and DETAIL_TEXT_NOTE, 13 names in all.
QStringList userTextColumns(const QString &prefix)
{
    QStringList columns;
    for (int i = 1; i <= 12; ++i)
        columns << prefix + QStringLiteral("TEXT_FIELD") + QString::number(i);
    return columns << prefix + QStringLiteral("TEXT_NOTE");
}

// Stores the message only when the caller asked for one, and returns false so callers can write
// return fail(...).
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Returns the first column of the first row, or -1 when the query fails or returns no row; Exists
// therefore reads a failed count as a missing index.
qint64 number(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// The columns joined by blanks; a blank never joins two words.
QString joined(const QString &row, const QStringList &columns)
{
    // For row NEW and columns ARCHIVE_ID and ARCHIVE_NAME this gives coalesce(NEW.ARCHIVE_ID,'')
    // || ' ' || coalesce(NEW.ARCHIVE_NAME,''). The coalesce matters because a single NULL would
    // otherwise make the whole SQLite concatenation NULL.
    QStringList parts;
    for (const QString &c : columns)
        parts << QStringLiteral("coalesce(") + row + u'.' + c + QStringLiteral(",'')");
    return parts.join(QStringLiteral(" || ' ' || "));
}

QString titleOf(const TDocSource &s, const QString &row) { return joined(row, s.titleColumns); }
QString fieldsOf(const TDocSource &s, const QString &row) { return joined(row, s.fieldColumns); }

// The kind goes in as a quoted literal, while rowid goes in as raw SQL: OLD.rowid, NEW.rowid,
// s.rowid or a subquery.
QString isDoc(const QString &kind, const QString &rowid)
{
    return QStringLiteral("DOC_KIND = '") + kind + QStringLiteral("' AND DOC_ROWID = ") + rowid;
}

// A scalar subquery that reads the attached text kept for the document; it yields NULL when no
// side-table row exists.
QString storedOf(const QString &kind, const QString &rowid)
{
    return QStringLiteral("(SELECT ATTACHED_TEXT FROM ") + kAttachedTable + QStringLiteral(" WHERE ")
           + isDoc(kind, rowid) + u')';
}

// The titles and names now attached to the document of (kind, owner key).
QString attachedOf(const QString &kind, const QString &owner)
{
    // Builds one SELECT per attached source whose owner kind matches, joined with UNION ALL.
    // group_concat skips NULL titles and returns NULL when no row matches, so keepAttached then
    // stores nothing.
    QStringList parts;
    for (const TAttachedSource &a : AttachedSources()) {
        if (a.ownerKind == kind)
            parts << QStringLiteral("SELECT ") + a.textColumn + QStringLiteral(" AS T FROM ") + a.table
                         + QStringLiteral(" WHERE ") + a.ownerColumn + QStringLiteral(" = ") + owner;
    }
    return QStringLiteral("(SELECT group_concat(T, ' ') FROM (") + parts.join(QStringLiteral(" UNION ALL "))
           + QStringLiteral("))");
}

// Only the archive source has kind "A"; every other source is treated as items.
bool isArchive(const TDocSource &s) { return s.kind == QStringLiteral("A"); }

// The first three characters of the archive's ARCHIVE_TYPE_ID name its first-level category; for
// example, a type id "ABCDEF" is filed under "ABC".
QString rootOf(const QString &archiveRow)
{
    return QStringLiteral("substr(") + archiveRow + QStringLiteral(".ARCHIVE_TYPE_ID, 1, 3)");
}

// Where the documents of an index statement come from: the source rows (text, their rowid),
// the first-level category of each, and from/where. An item is in the index only while its
// archive exists: the category comes from there.
struct TDocRows {
    // The alias of the source row, whose rowid and text columns are read.
    QString row;
    // The SQL expression for the category that goes into ROOT_TEXT.
    QString root;
    // Left empty for an archive inside a trigger: OLD and NEW can be read there without a FROM
    // clause.
    QString from;
    QString where;
};

// The document of a trigger's OLD or NEW row.
TDocRows triggerRow(const TDocSource &s, const QString &row)
{
    // An archive is its own category row. An item is joined to its archive, so when no archive
    // matches, the SELECT yields no row and nothing is indexed or removed.
    if (isArchive(s))
        return {row, rootOf(row), {}, {}};
    return {row, rootOf(QStringLiteral("m")), kMaster + QStringLiteral(" m"),
            QStringLiteral("m.ARCHIVE_RECORD_ID = ") + row + QStringLiteral(".ARCHIVE_RECORD_ID")};
}

// The documents of the stored rows s that meet where.
TDocRows storedRows(const TDocSource &s, const QString &where)
{
    // For items, the inner join with the archive table drops any item whose archive is missing, in
    // line with the rule above.
    if (isArchive(s))
        return {QStringLiteral("s"), rootOf(QStringLiteral("s")), kMaster + QStringLiteral(" s"), where};
    return {QStringLiteral("s"), rootOf(QStringLiteral("m")),
            s.table + QStringLiteral(" s JOIN ") + kMaster + QStringLiteral(" m ON m.ARCHIVE_RECORD_ID = s.ARCHIVE_RECORD_ID"),
            where};
}

// The items of the archive with key, under the category of the archive's row (OLD or NEW).
TDocRows itemsOf(const QString &archiveRow, const QString &key)
{
    // The category is taken from the archive's trigger row rather than from a join. When an
    // archive is deleted, its row is already gone, so a join would find nothing to take out.
    return {QStringLiteral("s"), rootOf(archiveRow), DocSource(QStringLiteral("D")).table + QStringLiteral(" s"),
            QStringLiteral("s.ARCHIVE_RECORD_ID = ") + key};
}

// Adds documents to the index, or takes them out: a contentless index takes out what it is
// given, so it must be given the very values that went in.
QString indexSql(bool remove, const TDocSource &s, const TDocRows &r)
{
    // The index is keyed by the source row's rowid, so a removal must name the same rowid that
    // went in.
    const QString rowid = r.row + QStringLiteral(".rowid");
    // The order is rowid, then the four kColumns. The SELECT below must supply values in the same
    // order: title, fields, stored attached text, category.
    const QString columns = QStringLiteral("rowid, ") + QStringList(kColumns.begin(), kColumns.end()).join(QStringLiteral(", "));
    // A removal names the table itself as an extra column and gives it 'delete', which is fts5's
    // delete command. Because storedOf reads the side table, a removal must run before
    // forgetAttached and an addition after keepAttached.
    return QStringLiteral("INSERT INTO ") + s.indexTable + u'('
           + (remove ? s.indexTable + QStringLiteral(", ") : QString()) + columns + QStringLiteral(") SELECT ")
           + (remove ? QStringLiteral("'delete', ") : QString()) + rowid + QStringLiteral(", ") + titleOf(s, r.row)
           + QStringLiteral(", ") + fieldsOf(s, r.row) + QStringLiteral(", ") + storedOf(s.kind, rowid)
           + QStringLiteral(", ") + r.root + (r.from.isEmpty() ? QString() : QStringLiteral(" FROM ") + r.from)
           + (r.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + r.where) + u';';
}

// Runs only after the index removal that still needs the stored text.
QString forgetAttached(const QString &kind, const QString &rowid)
{
    return QStringLiteral("DELETE FROM ") + kAttachedTable + QStringLiteral(" WHERE ") + isDoc(kind, rowid) + u';';
}

// Keeps the titles and names now attached to the document of (rowid, owner key), if any.
QString keepAttached(const QString &kind, const QString &rowid, const QString &owner)
{
    // The outer WHERE drops the insert when the owner's rowid is NULL or nothing is attached. The
    // rowid is NULL, for example, when reindexOwner finds no owner row yet.
    return QStringLiteral("INSERT INTO ") + kAttachedTable + QStringLiteral("(DOC_KIND, DOC_ROWID, ATTACHED_TEXT) SELECT '")
           + kind + QStringLiteral("', R, T FROM (SELECT ") + rowid + QStringLiteral(" AS R, ") + attachedOf(kind, owner)
           + QStringLiteral(" AS T) WHERE R IS NOT NULL AND T IS NOT NULL;");
}

// The name is kept apart from the SQL so that Rebuild can drop each trigger by name.
struct TTrigger {
    QString name;
    QString sql;
};

// Builds an AFTER trigger whose WHEN clause is left out when when is empty; body must end each
// statement with a semicolon.
TTrigger trigger(const QString &name, const QString &event, const QString &table, const QString &when,
                 const QString &body)
{
    return {name, QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER ") + event + QStringLiteral(" ON ")
                      + table + (when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when)
                      + QStringLiteral(" BEGIN ") + body + QStringLiteral(" END")};
}

// IS NOT treats NULL as a value: NULL against 'x' counts as a change and NULL against NULL does
// not, whereas <> would yield NULL in both cases.
QString differs(const QString &a, const QString &b) { return a + QStringLiteral(" IS NOT ") + b; }

// Produces insert, update and delete triggers for a document table, plus a fourth trigger that
// moves an archive's items with it.
QList<TTrigger> docTriggers(const TDocSource &s)
{
    // Trigger names are the prefix, the table and a suffix, such as
    // KX_FULLTEXT_KX_ARCHIVE_MASTER_TABLE_I.
    const QString name = kPrefix + s.table;
    const QString oldKey = QStringLiteral("OLD.") + s.key;
    const QString newKey = QStringLiteral("NEW.") + s.key;
    // The item source, needed by the archive triggers that add, remove or move the items of an
    // archive.
    const TDocSource &items = DocSource(QStringLiteral("D"));
    // What a document is made of: its text, its key and rowid, and where it is filed.
    const QString place = isArchive(s) ? rootOf(QStringLiteral("%1")) : QStringLiteral("%1.ARCHIVE_RECORD_ID");
    // The update trigger fires only when something that shapes the document differs, so edits to
    // other columns leave the index alone.
    const QString changed = differs(titleOf(s, QStringLiteral("OLD")), titleOf(s, QStringLiteral("NEW")))
                            + QStringLiteral(" OR ") + differs(fieldsOf(s, QStringLiteral("OLD")), fieldsOf(s, QStringLiteral("NEW")))
                            + QStringLiteral(" OR ") + differs(oldKey, newKey) + QStringLiteral(" OR ")
                            + differs(QStringLiteral("OLD.rowid"), QStringLiteral("NEW.rowid")) + QStringLiteral(" OR ")
                            + differs(place.arg(QStringLiteral("OLD")), place.arg(QStringLiteral("NEW")));
    // Attachments copied in before their owner (a rebuild copies tables in any order) count too.
    const QString add = keepAttached(s.kind, QStringLiteral("NEW.rowid"), newKey)
                        + indexSql(false, s, triggerRow(s, QStringLiteral("NEW")));
    // The index removal comes first because it reads the stored attached text that forgetAttached
    // then deletes.
    const QString remove = indexSql(true, s, triggerRow(s, QStringLiteral("OLD")))
                           + forgetAttached(s.kind, QStringLiteral("OLD.rowid"));
    // Inserting an archive also indexes its items already stored, and deleting one takes them out
    // using the OLD category. An update runs remove then add, so the document goes back in with
    // its new values.
    QList<TTrigger> list{
        trigger(name + QStringLiteral("_I"), QStringLiteral("INSERT"), s.table, {},
                add + (isArchive(s) ? indexSql(false, items, itemsOf(QStringLiteral("NEW"), newKey)) : QString())),
        trigger(name + QStringLiteral("_U"), QStringLiteral("UPDATE"), s.table, changed, remove + add),
        trigger(name + QStringLiteral("_D"), QStringLiteral("DELETE"), s.table, {},
                remove + (isArchive(s) ? indexSql(true, items, itemsOf(QStringLiteral("OLD"), oldKey)) : QString())),
    };
    // An archive's items are filed where it is: a move to another first-level category (a move
    // within one changes nothing here) takes them along.
    if (isArchive(s)) {
        // This trigger fires when the category or the key changes, and takes the items out under
        // the old ones before putting them back under the new.
        list << trigger(name + QStringLiteral("_P"), QStringLiteral("UPDATE"), s.table,
                        differs(rootOf(QStringLiteral("OLD")), rootOf(QStringLiteral("NEW"))) + QStringLiteral(" OR ")
                            + differs(oldKey, newKey),
                        indexSql(true, items, itemsOf(QStringLiteral("OLD"), oldKey))
                            + indexSql(false, items, itemsOf(QStringLiteral("NEW"), newKey)));
    }
    // A list of three triggers for items and four for archives.
    return list;
}

// The owner's document indexed again with the titles and names now attached to it.
QString reindexOwner(const TDocSource &owner, const QString &key)
{
    // The owner's row is found by its key column rather than by rowid, because attached rows refer
    // to the owner by key.
    const TDocRows rows = storedRows(owner, QStringLiteral("s.") + owner.key + QStringLiteral(" = ") + key);
    const QString rowid = QStringLiteral("(SELECT rowid FROM ") + owner.table + QStringLiteral(" WHERE ") + owner.key
                          + QStringLiteral(" = ") + key + u')';
    // The order is: take out with the old stored text, forget it, store the current text, then
    // index again. If the owner row does not exist yet, each step touches nothing, and the owner's
    // own insert trigger picks up the text later.
    return indexSql(true, owner, rows) + forgetAttached(owner.kind, rowid) + keepAttached(owner.kind, rowid, key)
           + indexSql(false, owner, rows);
}

// An attached row changes nothing but its owner's document, so every trigger re-indexes that
// owner.
QList<TTrigger> attachedTriggers(const TAttachedSource &a)
{
    const QString name = kPrefix + a.table;
    // Any ownerKind other than "D" resolves to the archive source, as DocSource does.
    const TDocSource &owner = DocSource(a.ownerKind);
    const QString oldOwner = QStringLiteral("OLD.") + a.ownerColumn;
    const QString newOwner = QStringLiteral("NEW.") + a.ownerColumn;
    // An empty title adds no word: the document stays as it was indexed.
    auto hasText = [&a](const QString &row) {
        return QStringLiteral("coalesce(") + row + u'.' + a.textColumn + QStringLiteral(",'') <> ''");
    };
    // A change to the title or a move to another owner re-indexes both the old owner and the new.
    const QString changed = differs(QStringLiteral("OLD.") + a.textColumn, QStringLiteral("NEW.") + a.textColumn)
                            + QStringLiteral(" OR ") + differs(oldOwner, newOwner);
    return {
        trigger(name + QStringLiteral("_I"), QStringLiteral("INSERT"), a.table, hasText(QStringLiteral("NEW")),
                reindexOwner(owner, newOwner)),
        // The old owner loses the text, the new one (the same or another) gets it.
        trigger(name + QStringLiteral("_U"), QStringLiteral("UPDATE"), a.table, changed,
                reindexOwner(owner, oldOwner) + reindexOwner(owner, newOwner)),
        trigger(name + QStringLiteral("_D"), QStringLiteral("DELETE"), a.table, hasText(QStringLiteral("OLD")),
                reindexOwner(owner, oldOwner)),
    };
}

// Create uses this list for its trigger statements and Rebuild uses it for its trigger drops.
QList<TTrigger> triggers()
{
    QList<TTrigger> all;
    for (const TDocSource &s : DocSources())
        all << docTriggers(s);
    for (const TAttachedSource &a : AttachedSources())
        all << attachedTriggers(a);
    return all;
}

// The side table is WITHOUT ROWID and keyed by kind and rowid, so each document has at most one
// stored text. Each fts5 table is contentless (content=''), stores no column sizes (columnsize=0)
// and uses the registered tokenizer; the triggers come last.
QStringList createStatements()
{
    QStringList sql{QStringLiteral("CREATE TABLE ") + kAttachedTable
                    + QStringLiteral(" (DOC_KIND VARCHAR(1) NOT NULL, DOC_ROWID INTEGER NOT NULL, ATTACHED_TEXT TEXT, "
                                     "PRIMARY KEY (DOC_KIND, DOC_ROWID)) WITHOUT ROWID")};
    for (const TDocSource &s : DocSources()) {
        sql << QStringLiteral("CREATE VIRTUAL TABLE ") + s.indexTable
                   + QStringLiteral(" USING fts5(") + QStringList(kColumns.begin(), kColumns.end()).join(QStringLiteral(", "))
                   + QStringLiteral(", content='', columnsize=0, tokenize='")
                   + QLatin1StringView(FullText::kTokenizerName) + QStringLiteral("')");
        // fts5's 'rank' setting makes the registered rank function the default ordering for
        // searches.
        sql << QStringLiteral("INSERT INTO ") + s.indexTable + u'(' + s.indexTable + QStringLiteral(", rank) VALUES('rank', '")
                   + QLatin1StringView(FullText::kRankName) + QStringLiteral("()')");
    }
    for (const TTrigger &t : triggers())
        sql << t.sql;
    return sql;
}

} // namespace

// The order matters: DocSource picks index 1 for "D" and index 0 for everything else.
const QList<TDocSource> &DocSources()
{
    static const QList<TDocSource> sources{
        {QStringLiteral("A"), QStringLiteral("KX_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"),
         kPrefix + QStringLiteral("ARCHIVE_INDEX"), {QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME")},
         userTextColumns({})},
        {QStringLiteral("D"), QStringLiteral("KX_ARCHIVE_DETAIL_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
         kPrefix + QStringLiteral("ITEM_INDEX"),
         {QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("DETAIL_ARCHIVE_NAME")},
         userTextColumns(QStringLiteral("DETAIL_"))},
    };
    return sources;
}

const QList<TAttachedSource> &AttachedSources()
{
    // Three of these sources belong to archives and two to items.
    static const QList<TAttachedSource> sources{
        {QStringLiteral("KX_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"),
         QStringLiteral("FILE_TITLE_NAME"), QStringLiteral("A"), QStringLiteral("电子文档")},
        {QStringLiteral("KX_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"),
         QStringLiteral("PICTURE_TITLE_NAME"), QStringLiteral("A"), QStringLiteral("图片资料")},
        {QStringLiteral("KX_ARCHIVE_LEND_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("LEND_NAME"),
         QStringLiteral("A"), QStringLiteral("借阅人")},
        {QStringLiteral("KX_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
         QStringLiteral("FILE_TITLE_NAME"), QStringLiteral("D"), QStringLiteral("电子文档")},
        {QStringLiteral("KX_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
         QStringLiteral("PICTURE_TITLE_NAME"), QStringLiteral("D"), QStringLiteral("图片资料")},
    };
    return sources;
}

const TDocSource &DocSource(const QString &kind)
{
    // Any kind other than "D", including an empty one, returns the archive source.
    return DocSources().at(kind == QStringLiteral("D") ? 1 : 0);
}

bool IsIndexTable(const QString &name) { return name.startsWith(kPrefix, Qt::CaseInsensitive); }

// The index is built only when the engine reports the embedded edition.
bool Available(const QSqlDatabase &db) { return Engine::EditionOf(db) == Engine::TEdition::Embedded; }

// True only when all three tables, the side table and both fts5 tables, appear in sqlite_master.
bool Exists(QSqlDatabase db)
{
    QStringList names{kAttachedTable};
    for (const TDocSource &s : DocSources())
        names << s.indexTable;
    return number(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('")
                          + names.join(QStringLiteral("', '")) + QStringLiteral("')"))
           == names.size();
}

// The tokenizer must be registered before any fts5 table that names it can be created. Creation
// stops at the first failing statement.
bool Create(QSqlDatabase db, QString *error)
{
    if (!FullText::Register(db, error))
        return false;
    QSqlQuery q(db);
    for (const QString &sql : createStatements()) {
        if (!Engine::Exec(q, sql, error))
            return false;
    }
    return DocumentTextIndex::Create(db, error);
}

// The side table is filled before any document is indexed, because indexSql reads the stored text
// from it.
bool Fill(QSqlDatabase db, TProgress &progress, QString *error)
{
    QSqlQuery q(db);
    qint64 total = 0;
    for (const TDocSource &s : DocSources()) {
        total += number(db, QStringLiteral("SELECT COUNT(*) FROM ") + s.table);
        // All attached titles in one pass over their tables.
        QStringList parts;
        for (const TAttachedSource &a : AttachedSources()) {
            if (a.ownerKind == s.kind)
                parts << QStringLiteral("SELECT ") + a.ownerColumn + QStringLiteral(" AS O, ") + a.textColumn
                             + QStringLiteral(" AS T FROM ") + a.table;
        }
        // Groups every attached title by owner key and joins the result to the owner's row to get
        // its rowid; for example, titles "a" and "b" with borrower "c" are stored as those three
        // words joined by blanks. Owners whose titles are all NULL are skipped.
        if (!Engine::Exec(q,
                  QStringLiteral("INSERT INTO ") + kAttachedTable
                      + QStringLiteral("(DOC_KIND, DOC_ROWID, ATTACHED_TEXT) SELECT '") + s.kind
                      + QStringLiteral("', s.rowid, g.T FROM (SELECT O, group_concat(T, ' ') AS T FROM (")
                      + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") GROUP BY O) g JOIN ") + s.table
                      + QStringLiteral(" s ON s.") + s.key + QStringLiteral(" = g.O WHERE g.T IS NOT NULL"),
                  error))
            return false;
    }
    progress.SetMaximum(total);
    qint64 done = 0;
    for (const TDocSource &s : DocSources()) {
        // An empty table gives 0, so the loop below does not run.
        const qint64 last = number(db, QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ") + s.table);
        // Works in rowid ranges: with a last rowid of 45000, the ranges are (0,20000],
        // (20000,40000] and (40000,60000], three statements in all.
        constexpr qint64 kStep = 20000;
        for (qint64 from = 0; from < last; from += kStep) {
            q.prepare(indexSql(false, s, storedRows(s, QStringLiteral("s.rowid > ? AND s.rowid <= ?"))));
            q.addBindValue(from);
            q.addBindValue(from + kStep);
            if (!Engine::ExecPrepared(q, error))
                return false;
            // Progress counts the rows actually present in each range, because rowids can have
            // gaps.
            done += number(db, QStringLiteral("SELECT COUNT(*) FROM ") + s.table + QStringLiteral(" WHERE rowid > ")
                                   + QString::number(from) + QStringLiteral(" AND rowid <= ")
                                   + QString::number(from + kStep));
            progress.SetPosition(done);
            // Stopping returns false with a message; inside Rebuild this skips the commit.
            if (progress.StopPressed())
                return fail(error, QStringLiteral("全文索引的建立已停止"));
        }
    }
    // The document-text index is filled after these, with the same progress object.
    return DocumentTextIndex::Fill(db, progress, error);
}

bool Rebuild(QSqlDatabase db, TProgress &progress, QString *error)
{
    // Every drop, create and fill that follows runs in this one transaction.
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return fail(error, QStringLiteral("全文索引操作错误: ") + db.lastError().text());
    // Registered before the drops, since the fts5 tables being dropped name the tokenizer.
    if (!FullText::Register(db, error))
        return false;
    // The triggers belong to the archive tables and stay when the index's tables are dropped.
    QStringList drops{QStringLiteral("DROP TABLE IF EXISTS ") + kAttachedTable};
    for (const TDocSource &s : DocSources())
        drops << QStringLiteral("DROP TABLE IF EXISTS ") + s.indexTable;
    for (const TTrigger &t : triggers())
        drops << QStringLiteral("DROP TRIGGER IF EXISTS ") + t.name;
    // The document-text index is dropped too, because Create makes it again.
    drops << DocumentTextIndex::DropStatements();
    QSqlQuery q(db);
    for (const QString &sql : drops) {
        if (!Engine::Exec(q, sql, error))
            return false;
    }
    // The commit is reached only if Create and Fill both succeed.
    if (!Create(db, error) || !Fill(db, progress, error))
        return false;
    if (!transaction.commit())
        return fail(error, QStringLiteral("全文索引操作错误: ") + db.lastError().text());
    return true;
}

// With no index there is nothing to merge, which counts as success. Otherwise the fts5 'optimize'
// command is sent to each index table.
bool Optimize(QSqlDatabase db, QString *error)
{
    if (!Exists(db))
        return true;
    if (!FullText::Register(db, error))
        return false;
    QSqlQuery q(db);
    for (const TDocSource &s : DocSources()) {
        if (!Engine::Exec(q, QStringLiteral("INSERT INTO ") + s.indexTable + u'(' + s.indexTable + QStringLiteral(") VALUES('optimize')"),
                  error))
            return false;
    }
    // The document-text index is optimized only when it exists.
    return !DocumentTextIndex::Exists(db) || DocumentTextIndex::Optimize(db, error);
}

// Collects every problem instead of stopping at the first, then replaces report with the full
// list. If the tokenizer cannot be registered, each index is reported without being checked.
bool Verify(QSqlDatabase db, QStringList *report)
{
    // A database from before the index gets it when it is opened.
    if (!Exists(db))
        return true;
    QStringList problems;
    const bool tokenizer = FullText::Register(db);
    QSqlQuery q(db);
    for (const TDocSource &s : DocSources()) {
        if (!tokenizer
            || !q.exec(QStringLiteral("INSERT INTO ") + s.indexTable + u'(' + s.indexTable
                       + QStringLiteral(") VALUES('integrity-check')")))
            problems << QStringLiteral("全文索引损坏: ") + q.lastError().text();
    }
    if (tokenizer && DocumentTextIndex::Exists(db))
        DocumentTextIndex::Verify(db, &problems);
    if (report)
        *report = problems;
    return problems.isEmpty();
}

} // namespace FullTextIndex
