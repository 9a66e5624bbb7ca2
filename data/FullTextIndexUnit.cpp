#include "data/FullTextIndexUnit.h"

#include "data/EngineUnit.h"
#include "data/FullTextUnit.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace FullTextIndex {

namespace {

const QString kPrefix = QStringLiteral("KX_FULLTEXT_");

QStringList userTextColumns(const QString &prefix)
{
    QStringList columns;
    for (int i = 1; i <= 12; ++i)
        columns << prefix + QStringLiteral("TEXT_FIELD") + QString::number(i);
    return columns << prefix + QStringLiteral("TEXT_NOTE");
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool exec(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    return fail(error, QStringLiteral("全文索引操作错误: ") + q.lastError().text() + u'\n' + sql);
}

bool execPrepared(QSqlQuery &q, QString *error)
{
    if (q.exec())
        return true;
    return fail(error, QStringLiteral("全文索引操作错误: ") + q.lastError().text() + u'\n' + q.lastQuery());
}

qint64 number(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// The columns joined by blanks; a blank never joins two words.
QString joined(const QString &row, const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << QStringLiteral("coalesce(") + row + u'.' + c + QStringLiteral(",'')");
    return parts.join(QStringLiteral(" || ' ' || "));
}

QString titleOf(const TDocSource &s, const QString &row) { return joined(row, s.titleColumns); }
QString fieldsOf(const TDocSource &s, const QString &row) { return joined(row, s.fieldColumns); }

QString isDoc(const QString &kind, const QString &rowid)
{
    return QStringLiteral("DOC_KIND = '") + kind + QStringLiteral("' AND DOC_ROWID = ") + rowid;
}

QString storedOf(const QString &kind, const QString &rowid)
{
    return QStringLiteral("(SELECT ATTACHED_TEXT FROM ") + kAttachedTable + QStringLiteral(" WHERE ")
           + isDoc(kind, rowid) + u')';
}

// The titles and names now attached to the document of (kind, owner key).
QString attachedOf(const QString &kind, const QString &owner)
{
    QStringList parts;
    for (const TAttachedSource &a : AttachedSources()) {
        if (a.ownerKind == kind)
            parts << QStringLiteral("SELECT ") + a.textColumn + QStringLiteral(" AS T FROM ") + a.table
                         + QStringLiteral(" WHERE ") + a.ownerColumn + QStringLiteral(" = ") + owner;
    }
    return QStringLiteral("(SELECT group_concat(T, ' ') FROM (") + parts.join(QStringLiteral(" UNION ALL "))
           + QStringLiteral("))");
}

QString indexHead(bool remove, const TDocSource &s)
{
    return remove ? QStringLiteral("INSERT INTO ") + s.indexTable + u'(' + s.indexTable
                        + QStringLiteral(", rowid, TITLE_TEXT, FIELD_TEXT, ATTACHED_TEXT) ")
                  : QStringLiteral("INSERT INTO ") + s.indexTable
                        + QStringLiteral("(rowid, TITLE_TEXT, FIELD_TEXT, ATTACHED_TEXT) ");
}

// Adds the document of a row to the index, or takes it out: a contentless index takes out what
// it is given, so it must be given the very values that went in.
QString indexValues(bool remove, const TDocSource &s, const QString &row)
{
    const QString rowid = row + QStringLiteral(".rowid");
    return indexHead(remove, s) + QStringLiteral("VALUES(") + (remove ? QStringLiteral("'delete', ") : QString())
           + rowid + QStringLiteral(", ") + titleOf(s, row) + QStringLiteral(", ") + fieldsOf(s, row)
           + QStringLiteral(", ") + storedOf(s.kind, rowid) + QStringLiteral(");");
}

// The same for the stored rows s of the source that meet where.
QString indexRows(bool remove, const TDocSource &s, const QString &where)
{
    return indexHead(remove, s) + QStringLiteral("SELECT ") + (remove ? QStringLiteral("'delete', ") : QString())
           + QStringLiteral("s.rowid, ") + titleOf(s, QStringLiteral("s")) + QStringLiteral(", ")
           + fieldsOf(s, QStringLiteral("s")) + QStringLiteral(", ") + storedOf(s.kind, QStringLiteral("s.rowid"))
           + QStringLiteral(" FROM ") + s.table + QStringLiteral(" s WHERE ") + where + u';';
}

QString forgetAttached(const QString &kind, const QString &rowid)
{
    return QStringLiteral("DELETE FROM ") + kAttachedTable + QStringLiteral(" WHERE ") + isDoc(kind, rowid) + u';';
}

// Keeps the titles and names now attached to the document of (rowid, owner key), if any.
QString keepAttached(const QString &kind, const QString &rowid, const QString &owner)
{
    return QStringLiteral("INSERT INTO ") + kAttachedTable + QStringLiteral("(DOC_KIND, DOC_ROWID, ATTACHED_TEXT) SELECT '")
           + kind + QStringLiteral("', R, T FROM (SELECT ") + rowid + QStringLiteral(" AS R, ") + attachedOf(kind, owner)
           + QStringLiteral(" AS T) WHERE R IS NOT NULL AND T IS NOT NULL;");
}

struct TTrigger {
    QString name;
    QString sql;
};

TTrigger trigger(const QString &name, const QString &event, const QString &table, const QString &when,
                 const QString &body)
{
    return {name, QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER ") + event + QStringLiteral(" ON ")
                      + table + (when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when)
                      + QStringLiteral(" BEGIN ") + body + QStringLiteral(" END")};
}

QList<TTrigger> docTriggers(const TDocSource &s)
{
    const QString name = kPrefix + s.table;
    const QString newKey = QStringLiteral("NEW.") + s.key;
    const QString textChanged = titleOf(s, QStringLiteral("OLD")) + QStringLiteral(" IS NOT ")
                                + titleOf(s, QStringLiteral("NEW")) + QStringLiteral(" OR ")
                                + fieldsOf(s, QStringLiteral("OLD")) + QStringLiteral(" IS NOT ")
                                + fieldsOf(s, QStringLiteral("NEW")) + QStringLiteral(" OR OLD.") + s.key
                                + QStringLiteral(" IS NOT ") + newKey + QStringLiteral(" OR OLD.rowid IS NOT NEW.rowid");
    // Attachments copied in before their owner (a rebuild copies tables in any order) count too.
    const QString add = keepAttached(s.kind, QStringLiteral("NEW.rowid"), newKey)
                        + indexValues(false, s, QStringLiteral("NEW"));
    const QString remove = indexValues(true, s, QStringLiteral("OLD"))
                           + forgetAttached(s.kind, QStringLiteral("OLD.rowid"));
    return {
        trigger(name + QStringLiteral("_I"), QStringLiteral("INSERT"), s.table, {}, add),
        trigger(name + QStringLiteral("_U"), QStringLiteral("UPDATE"), s.table, textChanged, remove + add),
        trigger(name + QStringLiteral("_D"), QStringLiteral("DELETE"), s.table, {}, remove),
    };
}

// The owner's document indexed again with the titles and names now attached to it.
QString reindexOwner(const TDocSource &owner, const QString &key)
{
    const QString ownerRow = QStringLiteral("s.") + owner.key + QStringLiteral(" = ") + key;
    const QString rowid = QStringLiteral("(SELECT rowid FROM ") + owner.table + QStringLiteral(" WHERE ") + owner.key
                          + QStringLiteral(" = ") + key + u')';
    return indexRows(true, owner, ownerRow) + forgetAttached(owner.kind, rowid)
           + keepAttached(owner.kind, rowid, key) + indexRows(false, owner, ownerRow);
}

QList<TTrigger> attachedTriggers(const TAttachedSource &a)
{
    const QString name = kPrefix + a.table;
    const TDocSource &owner = DocSource(a.ownerKind);
    const QString oldOwner = QStringLiteral("OLD.") + a.ownerColumn;
    const QString newOwner = QStringLiteral("NEW.") + a.ownerColumn;
    // An empty title adds no word: the document stays as it was indexed.
    auto hasText = [&a](const QString &row) {
        return QStringLiteral("coalesce(") + row + u'.' + a.textColumn + QStringLiteral(",'') <> ''");
    };
    const QString changed = QStringLiteral("OLD.") + a.textColumn + QStringLiteral(" IS NOT NEW.") + a.textColumn
                            + QStringLiteral(" OR ") + oldOwner + QStringLiteral(" IS NOT ") + newOwner;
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

QList<TTrigger> triggers()
{
    QList<TTrigger> all;
    for (const TDocSource &s : DocSources())
        all << docTriggers(s);
    for (const TAttachedSource &a : AttachedSources())
        all << attachedTriggers(a);
    return all;
}

QStringList createStatements()
{
    QStringList sql{QStringLiteral("CREATE TABLE ") + kAttachedTable
                    + QStringLiteral(" (DOC_KIND VARCHAR(1) NOT NULL, DOC_ROWID INTEGER NOT NULL, ATTACHED_TEXT TEXT, "
                                     "PRIMARY KEY (DOC_KIND, DOC_ROWID)) WITHOUT ROWID")};
    for (const TDocSource &s : DocSources()) {
        sql << QStringLiteral("CREATE VIRTUAL TABLE ") + s.indexTable
                   + QStringLiteral(" USING fts5(TITLE_TEXT, FIELD_TEXT, ATTACHED_TEXT, content='', columnsize=0, "
                                    "tokenize='")
                   + QLatin1StringView(FullText::kTokenizerName) + QStringLiteral("')");
        sql << QStringLiteral("INSERT INTO ") + s.indexTable + u'(' + s.indexTable + QStringLiteral(", rank) VALUES('rank', '")
                   + QLatin1StringView(FullText::kRankName) + QStringLiteral("()')");
    }
    for (const TTrigger &t : triggers())
        sql << t.sql;
    return sql;
}

} // namespace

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
    return DocSources().at(kind == QStringLiteral("D") ? 1 : 0);
}

bool IsIndexTable(const QString &name) { return name.startsWith(kPrefix, Qt::CaseInsensitive); }

bool Exists(QSqlDatabase db)
{
    QStringList names{kAttachedTable};
    for (const TDocSource &s : DocSources())
        names << s.indexTable;
    return number(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('")
                          + names.join(QStringLiteral("', '")) + QStringLiteral("')"))
           == names.size();
}

bool Create(QSqlDatabase db, QString *error)
{
    if (!FullText::Register(db, error))
        return false;
    QSqlQuery q(db);
    for (const QString &sql : createStatements()) {
        if (!exec(q, sql, error))
            return false;
    }
    return true;
}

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
        if (!exec(q,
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
        const qint64 last = number(db, QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ") + s.table);
        constexpr qint64 kStep = 20000;
        for (qint64 from = 0; from < last; from += kStep) {
            q.prepare(indexRows(false, s, QStringLiteral("s.rowid > ? AND s.rowid <= ?")));
            q.addBindValue(from);
            q.addBindValue(from + kStep);
            if (!execPrepared(q, error))
                return false;
            done += q.numRowsAffected();
            progress.SetPosition(done);
            if (progress.StopPressed())
                return fail(error, QStringLiteral("全文索引的建立已停止"));
        }
    }
    return true;
}

bool Rebuild(QSqlDatabase db, TProgress &progress, QString *error)
{
    Engine::TTransaction transaction(db);
    if (!FullText::Register(db, error))
        return false;
    // The triggers belong to the archive tables and stay when the index's tables are dropped.
    QStringList drops{QStringLiteral("DROP TABLE IF EXISTS ") + kAttachedTable};
    for (const TDocSource &s : DocSources())
        drops << QStringLiteral("DROP TABLE IF EXISTS ") + s.indexTable;
    for (const TTrigger &t : triggers())
        drops << QStringLiteral("DROP TRIGGER IF EXISTS ") + t.name;
    QSqlQuery q(db);
    for (const QString &sql : drops) {
        if (!exec(q, sql, error))
            return false;
    }
    if (!Create(db, error) || !Fill(db, progress, error))
        return false;
    if (!transaction.commit())
        return fail(error, QStringLiteral("全文索引操作错误: ") + db.lastError().text());
    return true;
}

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
    if (report)
        *report = problems;
    return problems.isEmpty();
}

} // namespace FullTextIndex
