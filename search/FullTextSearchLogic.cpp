#include "search/FullTextSearchLogic.h"

#include "data/DocumentTextIndexUnit.h"
#include "data/DocumentTextUnit.h"
#include "data/EngineUnit.h"
#include "data/FullTextIndexUnit.h"
#include "data/KXFun.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace FullTextSearch {

namespace {

using FullText::TUnit;
using FullTextIndex::TDocSource;

// A NUL (pasted into the edit, unseen) separates words as the index reads them; inside the
// index's query it would end the string.
bool isBlank(QChar c) { return c.isSpace() || c == QChar(0x3000) || c.isNull(); }

// The quote that closes one opened by c, or none when c opens no phrase.
QChar closingQuote(QChar c)
{
    switch (c.unicode()) {
    case u'"':
        return u'"';
    case 0x201C: // “
        return QChar(0x201D);
    case 0xFF02: // full-width "
        return QChar(0xFF02);
    default:
        return {};
    }
}

bool adjacentChinese(const TUnit &a, const TUnit &b) { return !a.word && !b.word && a.end == b.start; }

void addPhrase(TQuery &query, const QString &text, bool quoted)
{
    TPhrase phrase;
    phrase.text = text;
    phrase.units = FullText::Units(text);
    if (phrase.units.isEmpty())
        return;
    const TUnit &last = phrase.units.last();
    // A lone Chinese character at the end is indexed only as the start of a pair (or the end of
    // a run), so it always matches as a prefix; a word does so unless the phrase is quoted.
    if (last.word)
        phrase.prefix = !quoted;
    else
        phrase.prefix = phrase.units.size() == 1 || !adjacentChinese(phrase.units[phrase.units.size() - 2], last);
    query.terms << FullText::QueryString(text, phrase.prefix);
    query.phrases << phrase;
}

// The hits of a query fall into parts, best first: every word in the number or name; some of
// them there; none there. Within the first and the last, archives come before items and the
// newest first, so they are read in rowid order without ranking; the middle one is ranked by
// how many words are there (with two words it needs no ranking either).
struct TParts {
    QString all;      // every hit
    QString best;     // the first part
    QString withSome; // the first two parts
    QString middle;
    QString last;
};

TParts partsOf(const TQuery &query, const TScope &scope)
{
    const auto &k = FullTextIndex::kColumns;
    QString within;
    if (!scope.all) {
        QStringList roots;
        for (const QString &root : scope.roots)
            roots << FullText::QueryString(root);
        within = QStringLiteral(" AND {") + k[3] + QStringLiteral("} : (") + roots.join(QStringLiteral(" OR ")) + u')';
    }
    const QString words = query.terms.join(QStringLiteral(" AND "));
    const QString inTitle = u'{' + k[0] + QStringLiteral("} : (") + words + u')';
    const QString someInTitle = u'{' + k[0] + QStringLiteral("} : (") + query.terms.join(QStringLiteral(" OR ")) + u')';
    TParts p;
    p.all = QStringLiteral("({") + k[0] + u' ' + k[1] + u' ' + k[2] + QStringLiteral("} : (") + words + QStringLiteral("))")
            + within;
    p.best = u'(' + inTitle + u')' + within;
    p.withSome = u'(' + p.all + QStringLiteral(") AND (") + someInTitle + u')';
    p.middle = u'(' + p.withSome + QStringLiteral(") NOT (") + inTitle + u')';
    p.last = u'(' + p.all + QStringLiteral(") NOT (") + someInTitle + u')';
    return p;
}

const TDocSource &sourceAt(int index)
{
    return FullTextIndex::DocSource(index == 0 ? QStringLiteral("A") : QStringLiteral("D"));
}

// Reads a page of hits part after part. The size of a part is counted only while hits before the
// page are skipped: the first page needs no count but the total.
class TPageReader {
public:
    TPageReader(qint64 skip, int pageSize) : m_skip(skip), m_pageSize(pageSize) { m_q.setForwardOnly(true); }

    QList<QPair<bool, qint64>> rows; // (item, rowid)
    const QSqlQuery &query() const { return m_q; }
    bool failed() const { return m_failed; }

    // The hits of match in the archives (0) or the items (1); counted once.
    qint64 count(const QString &match, int index)
    {
        auto it = m_counts.find(match);
        if (it == m_counts.end()) {
            QList<qint64> counts{0, 0};
            QStringList sql;
            for (int i = 0; i < 2; ++i)
                sql << QStringLiteral("(SELECT COUNT(*) FROM ") + sourceAt(i).indexTable + QStringLiteral(" f WHERE f.")
                           + sourceAt(i).indexTable + QStringLiteral(" MATCH ?)");
            m_q.prepare(QStringLiteral("SELECT ") + sql.join(QStringLiteral(", ")));
            m_q.addBindValue(match);
            m_q.addBindValue(match);
            if (m_q.exec() && m_q.next())
                counts = {m_q.value(0).toLongLong(), m_q.value(1).toLongLong()};
            else
                m_failed = true;
            it = m_counts.insert(match, counts);
        }
        return it->value(index);
    }

    // What the page needs of a part: the hits of match in one index, newest first, or ranked
    // over both. size tells how many there are; a last part needs none.
    void take(const QString &match, int index, bool ranked, const std::function<qint64()> &size = {})
    {
        if (m_failed || rows.size() >= m_pageSize)
            return;
        if (m_skip > 0 && size) {
            const qint64 n = size();
            if (m_skip >= n) {
                m_skip -= n;
                return;
            }
        }
        if (ranked) {
            auto hits = [](int i) {
                return QStringLiteral("SELECT ") + QString::number(i) + QStringLiteral(" AS K, rowid AS R, rank AS S FROM ")
                       + sourceAt(i).indexTable + QStringLiteral(" WHERE ") + sourceAt(i).indexTable
                       + QStringLiteral(" MATCH ?");
            };
            m_q.prepare(QStringLiteral("SELECT K, R FROM (") + hits(0) + QStringLiteral(" UNION ALL ") + hits(1)
                        + QStringLiteral(") ORDER BY S, K, R DESC LIMIT ? OFFSET ?"));
            m_q.addBindValue(match);
        } else {
            m_q.prepare(QStringLiteral("SELECT ") + QString::number(index) + QStringLiteral(", rowid FROM ")
                        + sourceAt(index).indexTable + QStringLiteral(" f WHERE f.") + sourceAt(index).indexTable
                        + QStringLiteral(" MATCH ? ORDER BY rowid DESC LIMIT ? OFFSET ?"));
        }
        m_q.addBindValue(match);
        m_q.addBindValue(m_pageSize - rows.size());
        m_q.addBindValue(m_skip);
        if (!m_q.exec()) {
            m_failed = true;
            return;
        }
        while (m_q.next())
            rows << qMakePair(m_q.value(0).toInt() == 1, m_q.value(1).toLongLong());
        m_skip = 0;
    }

private:
    QSqlQuery m_q{Engine::Database()};
    qint64 m_skip;
    int m_pageSize;
    bool m_failed = false;
    QHash<QString, QList<qint64>> m_counts;
};

bool fail(QString *error, const QSqlQuery &q)
{
    if (error)
        *error = QStringLiteral("全文检索错误: ") + q.lastError().text();
    return false;
}

// Reads the hits of a page: their rows, categories and the field each was found in.
class THitReader {
public:
    explicit THitReader(const QList<TPhrase> &phrases) : m_phrases(phrases)
    {
        for (int i = 0; i < 2; ++i) {
            const TDocSource &s = sourceAt(i);
            QStringList columns{QStringLiteral("s.") + s.key, QStringLiteral("s.ARCHIVE_RECORD_ID"),
                                QStringLiteral("a.ARCHIVE_TYPE_ID")};
            for (const QString &c : s.titleColumns + s.fieldColumns)
                columns << QStringLiteral("s.") + c;
            // An item's category is its archive's.
            m_rows[i].prepare(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                              + s.table + QStringLiteral(" s JOIN KX_ARCHIVE_MASTER_TABLE a ON ")
                              + (i == 0 ? QStringLiteral("a.rowid = s.rowid")
                                        : QStringLiteral("a.ARCHIVE_RECORD_ID = s.ARCHIVE_RECORD_ID"))
                              + QStringLiteral(" WHERE s.rowid = ?"));
        }
    }

    bool read(bool item, qint64 rowid, THit *hit)
    {
        const TDocSource &s = sourceAt(item);
        QSqlQuery &q = m_rows[item];
        q.addBindValue(rowid);
        if (!q.exec() || !q.next())
            return false;
        hit->item = item;
        hit->recordId = q.value(0).toString();
        hit->archiveId = q.value(1).toString();
        hit->typeId = q.value(2).toString();
        hit->number = q.value(3).toString();
        hit->name = q.value(4).toString();
        const QStringList columns = s.titleColumns + s.fieldColumns;
        QHash<QString, QString> values;
        for (int i = 0; i < columns.size(); ++i)
            values.insert(columns[i], q.value(3 + i).toString());
        const QHash<QString, QString> &names = titles(item, TypeCodeRoot(hit->typeId));
        // Columns the category leaves undefined still hold text (an import may fill them).
        const QHash<QString, QString> fallback{{s.titleColumns.value(0), QStringLiteral("编号")},
                                               {s.titleColumns.value(1), QStringLiteral("名称")},
                                               {s.fieldColumns.last(), QStringLiteral("备注")}};
        QList<TField> fields;
        for (const QString &column : QStringList{s.titleColumns.value(1), s.titleColumns.value(0)} + s.fieldColumns)
            fields << TField{names.value(column, fallback.value(column)), values.value(column)};
        QList<bool> left(m_phrases.size(), true);
        QList<TField> chosen;
        choose(fields, &left, &chosen);
        if (left.contains(true))
            choose(attached(s, hit->recordId), &left, &chosen);
        show(chosen, hit);
        return true;
    }

private:
    struct TField {
        QString title;
        QString text;
    };
    static constexpr int kParts = 3;

    // The titles of files and pictures and the borrowers' names of a document.
    static QList<TField> attached(const TDocSource &s, const QString &key)
    {
        QList<TField> fields;
        for (const FullTextIndex::TAttachedSource &a : FullTextIndex::AttachedSources()) {
            if (a.ownerKind != s.kind)
                continue;
            QSqlQuery q(Engine::Database());
            q.prepare(QStringLiteral("SELECT ") + a.textColumn + QStringLiteral(" FROM ") + a.table
                      + QStringLiteral(" WHERE ") + a.ownerColumn + QStringLiteral(" = ?"));
            q.addBindValue(key);
            q.exec();
            while (q.next())
                fields << TField{a.title, q.value(0).toString()};
        }
        return fields;
    }

    // The fields that show where the words were found: each time the first one holding most of
    // the words not shown yet, until all are shown.
    void choose(const QList<TField> &fields, QList<bool> *left, QList<TField> *chosen) const
    {
        QList<QList<bool>> holds;
        for (const TField &f : fields) {
            QList<bool> found;
            for (const TPhrase &p : m_phrases)
                found << !Marks({p}, f.text).isEmpty();
            holds << found;
        }
        while (chosen->size() < kParts) {
            int best = -1, bestCount = 0;
            for (int i = 0; i < fields.size(); ++i) {
                int count = 0;
                for (int p = 0; p < left->size(); ++p)
                    count += (*left)[p] && holds[i][p] ? 1 : 0;
                if (count > bestCount)
                    best = i, bestCount = count;
            }
            if (best < 0)
                return;
            for (int p = 0; p < left->size(); ++p)
                (*left)[p] = (*left)[p] && !holds[best][p];
            *chosen << fields[best];
        }
    }

    void show(const QList<TField> &chosen, THit *hit) const
    {
        QStringList titles;
        for (const TField &f : chosen) {
            QList<QPair<int, int>> marks = Marks(m_phrases, f.text);
            const QString part = Snippet(f.text, &marks, chosen.size() > 1 ? 30 : 60);
            if (!hit->snippet.isEmpty())
                hit->snippet += QStringLiteral("；");
            for (const auto &m : marks)
                hit->marks << qMakePair(m.first + int(hit->snippet.size()), m.second + int(hit->snippet.size()));
            hit->snippet += part;
            if (!f.title.isEmpty() && !titles.contains(f.title))
                titles << f.title;
        }
        hit->field = titles.join(QStringLiteral("、"));
    }

    // Field titles of a first-level category's definitions, by column.
    const QHash<QString, QString> &titles(bool item, const QString &root)
    {
        const QString key = (item ? QStringLiteral("D") : QStringLiteral("A")) + root;
        auto it = m_titles.find(key);
        if (it != m_titles.end())
            return *it;
        QHash<QString, QString> names;
        QSqlQuery q(Engine::Database());
        q.prepare(QStringLiteral("SELECT FIELD_NAME, FIELD_DISPLAY_NAME FROM ")
                  + (item ? QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE") : QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"))
                  + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ?"));
        q.addBindValue(root);
        q.exec();
        while (q.next())
            names.insert(q.value(0).toString().toUpper(), q.value(1).toString());
        return *m_titles.insert(key, names);
    }

    QList<TPhrase> m_phrases;
    QSqlQuery m_rows[2]{QSqlQuery(Engine::Database()), QSqlQuery(Engine::Database())}; // archives, items
    QHash<QString, QHash<QString, QString>> m_titles;
};

// The category names of the page's hits, from the first level down, in one query: a category's
// ancestors are the prefixes of its code (three characters a level).
void fillTypePaths(QList<THit> *hits)
{
    QStringList codes;
    for (const THit &hit : *hits) {
        for (int n = 3; n <= hit.typeId.size(); n += 3) {
            if (!codes.contains(hit.typeId.left(n)))
                codes << hit.typeId.left(n);
        }
    }
    if (codes.isEmpty())
        return;
    QStringList quoted;
    for (const QString &code : codes)
        quoted << Engine::QuotedStr(code);
    QHash<QString, QString> names;
    QSqlQuery q(Engine::Database());
    if (q.exec(QStringLiteral("SELECT ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME FROM KX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID IN (")
               + quoted.join(QStringLiteral(", ")) + u')')) {
        while (q.next())
            names.insert(q.value(0).toString(), q.value(1).toString());
    }
    for (THit &hit : *hits) {
        if (!names.contains(hit.typeId))
            continue;
        QStringList path;
        for (int n = 3; n <= hit.typeId.size(); n += 3) {
            if (names.contains(hit.typeId.left(n)))
                path << names.value(hit.typeId.left(n));
        }
        hit.typePath = path.join(u' ');
    }
}

// The hits in the text of attached files: the owner archive or item of each, and the page's text
// around the words.
bool readDocuments(const TQuery &query, const TScope &scope, qint64 skip, int count, TPage *out, QString *error)
{
    QList<DocumentTextIndex::TTerm> terms;
    for (const TPhrase &p : query.phrases)
        terms << DocumentTextIndex::TTerm{p.text, p.prefix};
    QSqlDatabase db = Engine::Database();
    QList<DocumentTextIndex::TDocumentHit> found;
    qint64 total = 0;
    if (!DocumentTextIndex::Find(db, terms, scope.all ? QStringList() : scope.roots, skip, count, &found, &total, error))
        return false;
    out->total += int(total);
    QSqlQuery owner(db);
    for (const DocumentTextIndex::TDocumentHit &d : found) {
        DocumentText::TAttachment attachment;
        if (!DocumentText::FindAttachment(db, DocumentText::KeyOfDocument(db, d.docNo), &attachment))
            continue;
        owner.prepare(attachment.item ? QStringLiteral("SELECT a.ARCHIVE_TYPE_ID, s.DETAIL_ARCHIVE_ID, s.DETAIL_ARCHIVE_NAME "
                                                       "FROM KX_ARCHIVE_DETAIL_TABLE s JOIN KX_ARCHIVE_MASTER_TABLE a "
                                                       "ON a.ARCHIVE_RECORD_ID = s.ARCHIVE_RECORD_ID WHERE s.DETAIL_RECORD_ID = ?")
                                      : QStringLiteral("SELECT ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME FROM KX_ARCHIVE_MASTER_TABLE "
                                                       "WHERE ARCHIVE_RECORD_ID = ?"));
        owner.addBindValue(attachment.owner);
        if (!owner.exec() || !owner.next())
            continue;
        THit hit;
        hit.item = attachment.item;
        hit.recordId = attachment.owner;
        hit.archiveId = attachment.archive;
        hit.typeId = owner.value(0).toString();
        hit.number = owner.value(1).toString();
        hit.name = owner.value(2).toString();
        hit.attachmentKey = attachment.key;
        hit.attachmentTitle = attachment.title;
        hit.picture = attachment.picture;
        hit.page = d.page;
        hit.field = (attachment.picture ? QStringLiteral("图片资料: ") : QStringLiteral("电子文档: ")) + attachment.title
                    + QStringLiteral(", 第 ") + QString::number(d.page) + QStringLiteral(" 页");
        // One line in the list: line breaks show as blanks (the marks keep their places).
        QString text = DocumentText::PageText(db, d.docNo, d.page);
        text.replace(u'\n', u' ');
        hit.marks = Marks(query.phrases, text);
        hit.snippet = Snippet(text, &hit.marks);
        out->hits << hit;
    }
    return true;
}

} // namespace

TQuery ParseQuery(const QString &typed)
{
    // What the engine cannot hold separates words (a NUL would end the index's query text).
    const QString text = BlankUnstorable(typed);
    TQuery query;
    for (qsizetype i = 0; i < text.size();) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        const QChar close = closingQuote(text[i]);
        qsizetype end = i;
        if (!close.isNull()) {
            end = text.indexOf(close, i + 1);
            if (end < 0)
                end = text.size();
            addPhrase(query, text.mid(i + 1, end - i - 1), true);
            i = end + 1;
            continue;
        }
        while (end < text.size() && !isBlank(text[end]) && closingQuote(text[end]).isNull())
            ++end;
        addPhrase(query, text.mid(i, end - i), false);
        i = end;
    }
    return query;
}

TScope BrowseScope(const QString &userId, bool isSystemUser)
{
    TScope scope;
    if (isSystemUser)
        return scope;
    QSqlQuery q(Engine::Database());
    q.prepare(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = ?"));
    q.addBindValue(userId);
    q.exec();
    while (q.next()) {
        const QString root = TypeCodeRoot(q.value(0).toString());
        if (!root.isEmpty() && !scope.roots.contains(root))
            scope.roots << root;
    }
    scope.all = scope.roots.isEmpty();
    return scope;
}

bool Search(const TQuery &query, const TScope &scope, int page, int pageSize, TPage *out, QString *error)
{
    *out = {};
    if (query.isEmpty() || (!scope.all && scope.roots.isEmpty()))
        return true;
    const TParts parts = partsOf(query, scope);
    TPageReader hits(qint64(page) * pageSize, pageSize);
    out->total = int(hits.count(parts.all, 0) + hits.count(parts.all, 1));
    for (int t = 0; t < 2; ++t)
        hits.take(parts.best, t, false, [&, t] { return hits.count(parts.best, t); });
    auto middleSize = [&](int t) { return hits.count(parts.withSome, t) - hits.count(parts.best, t); };
    if (query.terms.size() > 2)
        hits.take(parts.middle, 0, true, [&] { return middleSize(0) + middleSize(1); });
    for (int t = 0; t < 2 && query.terms.size() == 2; ++t)
        hits.take(parts.middle, t, false, [&, t] { return middleSize(t); });
    for (int t = 0; t < 2; ++t)
        hits.take(parts.last, t, false);
    if (hits.failed())
        return fail(error, hits.query());
    THitReader reader(query.phrases);
    for (const auto &[item, rowid] : hits.rows) {
        THit hit;
        if (reader.read(item, rowid, &hit))
            out->hits << hit;
    }
    // The attached files' hits follow those of the fields.
    const qint64 skip = std::max<qint64>(0, qint64(page) * pageSize - out->total);
    if (scope.documents && !readDocuments(query, scope, skip, pageSize - int(hits.rows.size()), out, error))
        return false;
    fillTypePaths(&out->hits);
    return true;
}

QList<QPair<int, int>> Marks(const QList<TPhrase> &phrases, const QString &text)
{
    QList<QPair<int, int>> marks;
    if (text.isEmpty())
        return marks;
    const QList<TUnit> units = FullText::Units(text);
    for (const TPhrase &p : phrases) {
        const qsizetype n = p.units.size();
        for (qsizetype at = 0; at + n <= units.size(); ++at) {
            bool match = true;
            for (qsizetype j = 0; j < n && match; ++j) {
                const TUnit &want = p.units[j];
                const TUnit &have = units[at + j];
                match = want.word == have.word
                        && (want.text == have.text || (j == n - 1 && p.prefix && have.text.startsWith(want.text)))
                        // As the index reads them: characters written together in the query are
                        // together in the text, and one that ends its run before more of the
                        // phrase ends its run in the text too.
                        && (j == 0 || !adjacentChinese(p.units[j - 1], want) || units[at + j - 1].end == have.start)
                        && (want.word || j == n - 1 || adjacentChinese(want, p.units[j + 1])
                            || at + j + 1 >= units.size() || !adjacentChinese(have, units[at + j + 1]));
            }
            if (match)
                marks << qMakePair(units[at].start, units[at + n - 1].end);
        }
    }
    std::sort(marks.begin(), marks.end());
    // Overlapping marks become one.
    QList<QPair<int, int>> merged;
    for (const auto &m : marks) {
        if (!merged.isEmpty() && m.first <= merged.last().second)
            merged.last().second = qMax(merged.last().second, m.second);
        else
            merged << m;
    }
    return merged;
}

QString Snippet(const QString &text, QList<QPair<int, int>> *marks, int width)
{
    if (text.size() <= width || marks->isEmpty())
        return text;
    const int start = qBound(0, marks->first().first - width / 3, int(text.size()) - width);
    const int end = start + width;
    const QString head = start > 0 ? QStringLiteral("…") : QString();
    QList<QPair<int, int>> kept;
    for (const auto &m : *marks) {
        if (m.first >= end)
            break;
        kept << qMakePair(int(head.size()) + m.first - start, int(head.size()) + qMin(m.second, end) - start);
    }
    *marks = kept;
    return head + text.mid(start, width) + (end < text.size() ? QStringLiteral("…") : QString());
}

} // namespace FullTextSearch
