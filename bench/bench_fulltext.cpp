// Full-text search on 200,000 archives and 600,000 items of generated Chinese archive text:
// the time to build the index for a database that has none, its size beside the text it
// indexes, the cost it adds to inserts, and the first page of hits for a two-character word, a
// four-character word and a Latin prefix (and a few more) beside LIKE '%word%' over the same
// columns. Lendings and files are added after the archives, as clerks add them.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/FullTextIndexUnit.h"
#include "data/FullTextUnit.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "search/FullTextSearchLogic.h"
#include "support/ArchiveText.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

// 200,000 archives with three items each make the 600,000 items.
constexpr int kArchives = 200000;
constexpr int kItemsPerArchive = 3;
constexpr int kRuns = 5;

using namespace ArchiveText;

// ---- the data ----

struct TRows {
    // Each inner list holds one row's bind values in the column order of the matching INSERT.
    QList<QVariantList> types, archives, items, lendings, files;
};

// The rows are built once in memory from a fixed seed, so the plain and the indexed databases
// receive exactly the same data.
TRows MakeRows()
{
    TTextMaker make(20240601);
    TRows rows;
    QStringList leaves;
    for (int t = 1; t <= 5; ++t) {
        const QString top = QString::number(t).rightJustified(3, u'0');
        rows.types << QVariantList{top, "G001", QStringLiteral("类别") + top, t};
        for (int c = 1; c <= 9; ++c) {
            const QString child = top + QString::number(c).rightJustified(3, u'0');
            rows.types << QVariantList{child, top, QStringLiteral("子类") + child, c};
            leaves << child;
        }
    }
    for (int i = 0; i < kArchives; ++i) {
        const QString key = QStringLiteral("A") + QString::number(i).rightJustified(12, u'0');
        const QString title = make.title();
        // The title is kept so that the file attached to this archive can reuse it with a kind
        // appended.
        rows.archives << QVariantList{key, leaves[i % leaves.size()], make.archiveNumber(), title,
                                      make.year() + QStringLiteral("-03-15"), make.pick(kSecrecy), make.place(),
                                      make.pick(kDepartments), make.person(), make.pick(kTerms),
                                      make.chance(30) ? QVariant(make.note()) : QVariant(), QStringLiteral("管理员"),
                                      QStringLiteral("2024-06-01")};
        for (int n = 1; n <= kItemsPerArchive; ++n) {
            // Item keys run i*3+1 to i*3+3, so archive 0 owns D…1 to D…3 and archive 1 owns D…4 to
            // D…6, and no key repeats. Each item's number within its archive is zero-padded to
            // four digits.
            rows.items << QVariantList{key, QStringLiteral("D") + QString::number(i * kItemsPerArchive + n).rightJustified(12, u'0'),
                                       QString::number(n).rightJustified(4, u'0'), make.title(), make.person(),
                                       QStringLiteral("共") + QString::number(1 + make.number(60)) + QStringLiteral("页"),
                                       QStringLiteral("管理员"), QStringLiteral("2024-06-01")};
        }
        if (make.chance(10))
            rows.lendings << QVariantList{QStringLiteral("L") + key, key, make.person(), QStringLiteral("2024-05-01")};
        if (make.chance(20))
            rows.files << QVariantList{QStringLiteral("F") + key, key, title + make.pick(kFileKinds), 1};
    }
    return rows;
}

// The statement is prepared once and executed for each row. The first failing row prints the error
// with its SQL and stops the rest.
bool Insert(QSqlDatabase db, const QString &sql, const QList<QVariantList> &rows)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariantList &row : rows) {
        for (const QVariant &v : row)
            q.addBindValue(v);
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql));
            return false;
        }
    }
    return true;
}

// Archives with their items, written the way an import writes them: one transaction.
bool InsertArchives(QSqlDatabase db, const TRows &rows)
{
    // The calls run left to right, and the first that fails skips the remaining inserts and the
    // commit.
    return db.transaction()
           && Insert(db, "INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) "
                         "VALUES(?,?,?,?)", rows.types)
           && Insert(db, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,"
                         "ARCHIVE_NAME,DATE_FIELD1,TEXT_FIELD1,TEXT_FIELD2,TEXT_FIELD3,TEXT_FIELD4,TEXT_FIELD5,"
                         "TEXT_NOTE,CREATE_NAME,CREATE_DATE) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)", rows.archives)
           && Insert(db, "INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID,"
                         "DETAIL_ARCHIVE_NAME,DETAIL_TEXT_FIELD1,DETAIL_TEXT_FIELD2,CREATE_NAME,CREATE_DATE) "
                         "VALUES(?,?,?,?,?,?,?,?)", rows.items)
           && db.commit();
}

// Lendings and files come later, each to an older archive (here in one transaction, so that the
// disk's flushes do not hide the work).
bool InsertAttached(QSqlDatabase db, const TRows &rows)
{
    if (!db.transaction())
        return false;
    // Insert is called with a one-row list, so every lending and file prepares its own statement,
    // as the "one by one" in the printout says.
    for (const QVariantList &row : rows.lendings) {
        if (!Insert(db, "INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME,LEND_DATE) "
                        "VALUES(?,?,?,?)", {row}))
            return false;
    }
    for (const QVariantList &row : rows.files) {
        if (!Insert(db, "INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,"
                        "FILE_TITLE_NAME,FILE_ORDER) VALUES(?,?,?,?)", {row}))
            return false;
    }
    return db.commit();
}

// The wall time is returned even when the work fails, and ok carries the work's result.
double Seconds(const std::function<bool()> &work, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    *ok = work();
    return timer.nsecsElapsed() / 1e9;
}

// Returns the first column of the first row, and -1 when the query fails or yields no row.
qint64 Number(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql));
        return -1;
    }
    return q.value(0).toLongLong();
}

// Takes the index out of a fresh database, as a database from before it looks.
bool DropIndex(QSqlDatabase db)
{
    QSqlQuery q(db);
    QStringList drops;
    // The names are all collected before any drop, so the schema is not changed while this query
    // is read. Triggers sort before tables (type DESC) and virtual tables before plain ones, so
    // triggers go before the tables they write to. IF EXISTS keeps a drop from failing when an
    // earlier drop has already removed that table.
    q.exec("SELECT type, name FROM sqlite_master WHERE type = 'trigger' OR (type = 'table' AND sql IS NOT NULL) "
           "ORDER BY type DESC, sql LIKE 'CREATE VIRTUAL%' DESC");
    while (q.next()) {
        if (FullTextIndex::IsIndexTable(q.value(1).toString()))
            drops << "DROP " + q.value(0).toString() + " IF EXISTS " + q.value(1).toString();
    }
    for (const QString &sql : drops) {
        if (!q.exec(sql)) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

// Bytes of the text the index is made of.
qint64 TextBytes(QSqlDatabase db)
{
    qint64 bytes = 0;
    // CAST AS BLOB makes length count bytes rather than characters, so a Chinese character counts
    // all of its bytes. coalesce turns a NULL column into 0.
    for (const FullTextIndex::TDocSource &s : FullTextIndex::DocSources()) {
        QStringList parts;
        for (const QString &c : s.titleColumns + s.fieldColumns)
            parts << "coalesce(length(CAST(" + c + " AS BLOB)), 0)";
        bytes += Number(db, "SELECT sum(" + parts.join(" + ") + ") FROM " + s.table);
    }
    for (const FullTextIndex::TAttachedSource &a : FullTextIndex::AttachedSources())
        bytes += Number(db, "SELECT coalesce(sum(length(CAST(" + a.textColumn + " AS BLOB))), 0) FROM " + a.table);
    return bytes;
}

qint64 IndexBytes(QSqlDatabase db)
{
    qint64 bytes = 0;
    QSqlQuery q(db);
    // dbstat reports the pages of every table and index by name. Only the names IsIndexTable
    // accepts are summed, and a failed query leaves the total at 0.
    q.exec("SELECT name, sum(pgsize) FROM dbstat GROUP BY name");
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (FullTextIndex::IsIndexTable(name))
            bytes += q.value(1).toLongLong();
    }
    return bytes;
}

// The reference: LIKE '%word%' over the same columns for every word, within the same first-level
// category (through the same index on the category), with the same count and a first page. It
// is not ranked, so it may stop at the first rows that match.
QString LikeCondition(const FullTextIndex::TDocSource &s, const QStringList &words)
{
    // Each word becomes an OR over the title and field columns plus an EXISTS on every attached
    // table owned by this kind, and the words are joined with AND. With "基建 通知" the two words may
    // therefore match different columns of the same row.
    QStringList all;
    for (const QString &word : words) {
        const QString like = " LIKE " + Engine::QuotedStr('%' + word + '%');
        QStringList parts;
        for (const QString &c : s.titleColumns + s.fieldColumns)
            parts << "s." + c + like;
        for (const FullTextIndex::TAttachedSource &a : FullTextIndex::AttachedSources()) {
            if (a.ownerKind == s.kind)
                parts << "EXISTS (SELECT 1 FROM " + a.table + " WHERE " + a.ownerColumn + " = s." + s.key + " AND "
                             + a.textColumn + like + ")";
        }
        all << "(" + parts.join(" OR ") + ")";
    }
    return all.join(" AND ");
}

int LikeSearch(const QStringList &words, const QString &root, int pageSize)
{
    const auto &archives = FullTextIndex::DocSource("A");
    const auto &items = FullTextIndex::DocSource("D");
    // The range from root to root followed by U+FFFF takes in every type id that starts with root.
    // For "001" that covers "001" and "001001" to "001009". A plain range like this can use an
    // index on the column.
    auto within = [&root](const QString &alias) {
        return root.isEmpty() ? QString()
                              : " AND " + alias + ".ARCHIVE_TYPE_ID >= " + Engine::QuotedStr(root) + " AND " + alias
                                    + ".ARCHIVE_TYPE_ID < " + Engine::QuotedStr(root + QChar(0xFFFF));
    };
    const QString archiveRows = archives.table + " s WHERE " + LikeCondition(archives, words) + within("s");
    // Items have no category of their own, so they are joined to their archive and filtered on its
    // ARCHIVE_TYPE_ID.
    const QString itemRows = items.table + " s JOIN " + archives.table
                             + " a ON a.ARCHIVE_RECORD_ID = s.ARCHIVE_RECORD_ID WHERE " + LikeCondition(items, words)
                             + within("a");
    // The count is the sum of the archive and item matches. The page is a UNION ALL with no ORDER
    // BY, tagged 0 for archives and 1 for items.
    return int(CountAndPage("SELECT (SELECT COUNT(*) FROM " + archiveRows + ") + (SELECT COUNT(*) FROM " + itemRows + ")",
                            "SELECT 0, s.rowid FROM " + archiveRows + " UNION ALL SELECT 1, s.rowid FROM " + itemRows
                                + " LIMIT " + QString::number(pageSize)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The full-text index is the embedded engine's; the server's comes with its own.
    if (!OpenBenchWorld(dir, false))
        return 1;
    // Two databases with the same rows: one written with the index, one without.
    const QString plainDir = QDir(dir.path()).filePath("plain");
    // The plain database has its own folder and its own connection name, so opening it leaves the
    // default connection alone.
    QDir().mkpath(plainDir);
    QString error;
    QSqlDatabase plain = QSqlDatabase::addDatabase("QSQLITE", "plain");
    plain.setDatabaseName(Engine::DatabaseFile(plainDir));
    // The full schema is created and then its index is dropped, so both databases start with the
    // same tables. Register and Create fill error, while DropIndex prints its own message.
    if (!plain.open() || !FullText::Register(plain, &error) || !Schema::Create(plain, &error) || !DropIndex(plain)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    // This is the default database from OpenBenchWorld, which keeps its index.
    QSqlDatabase indexed = Engine::Database();
    const TRows rows = MakeRows();
    bool ok = false;
    // Each phase runs on the plain database first and then on the indexed one. Later phases run
    // only while ok holds and otherwise record 0, and the check below then exits with 1.
    const double plainArchives = Seconds([&] { return InsertArchives(plain, rows); }, &ok);
    const double indexedArchives = ok ? Seconds([&] { return InsertArchives(indexed, rows); }, &ok) : 0;
    const double plainAttached = ok ? Seconds([&] { return InsertAttached(plain, rows); }, &ok) : 0;
    const double indexedAttached = ok ? Seconds([&] { return InsertAttached(indexed, rows); }, &ok) : 0;
    if (!ok)
        return 1;
    std::printf("%d archives, %d items, %lld lendings, %lld files\n", kArchives, kArchives * kItemsPerArchive,
                qint64(rows.lendings.size()), qint64(rows.files.size()));
    std::printf("insert archives and items, one transaction: with index %6.1f s   without %6.1f s   (x%.2f, target under x1.30)\n",
                indexedArchives, plainArchives, indexedArchives / plainArchives);
    std::printf("insert lendings and files, one by one:      with index %6.1f s   without %6.1f s   (x%.2f)\n",
                indexedAttached, plainAttached, indexedAttached / plainAttached);

    // The index is built in the plain database once all its rows are there. commit is reached only
    // if both Create and Fill succeed.
    const double build = Seconds([&] {
        Engine::TTransaction t(plain);
        return FullTextIndex::Create(plain, &error) && FullTextIndex::Fill(plain, NoProgress(), &error) && t.commit();
    }, &ok);
    if (!ok) {
        std::fprintf(stderr, "build: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("index build for a database without one: %.1f s (target under 15 s)\n", build);
    const qint64 text = TextBytes(indexed);
    // The size is taken from the indexed database, which grew with the inserts. It is set beside
    // the plain database's index, which was built in one go.
    const qint64 index = IndexBytes(indexed);
    std::printf("index size %.1f MB for %.1f MB of text (x%.2f, target under x1.5); built at once: %.1f MB (x%.2f)\n",
                index / 1e6, text / 1e6, double(index) / double(text), IndexBytes(plain) / 1e6,
                double(IndexBytes(plain)) / double(text));

    // Pack works on the default database, so the size after it is the indexed database's.
    double pack = Seconds([&] { return Engine::Pack(); }, &ok);
    std::printf("after a pack (the index merged, %.1f s): %.1f MB (x%.2f)\n", pack, IndexBytes(indexed) / 1e6,
                double(IndexBytes(indexed)) / double(text));

    std::printf("\nfirst page of %d hits, best of %d runs (processor time beside it):\n", 20, kRuns);
    const TSearchCase cases[] = {{"two characters", QStringLiteral("通知"), {}},
                                 {"two characters, rarer", QStringLiteral("档案"), {}},
                                 {"four characters", QStringLiteral("安全生产"), {}},
                                 {"Latin prefix", QStringLiteral("CA"), {}},
                                 {"one character", QStringLiteral("档"), {}},
                                 {"two words", QStringLiteral("基建 通知"), {}},
                                 {"two characters, one category", QStringLiteral("通知"), QStringLiteral("001")}};
    for (const TSearchCase &c : cases) {
        FullTextSearch::TPage page;
        const TTiming ours = TimeFirstPage(c, kRuns, &page);
        int likeTotal = 0;
        // The words are split on spaces for LIKE, and the LIKE page is 20 rows, the same as the
        // window's first page.
        const TTiming like = BestTimed(kRuns, [&] { likeTotal = LikeSearch(c.words.split(' '), c.root, 20); });
        std::printf("%-30s %-8s %7d hits %6.1f ms (cpu %5.1f)   LIKE %7d hits %7.1f ms (cpu %7.1f)   (x%.0f faster; "
                    "target under 30 ms, x20)\n",
                    c.what, qPrintable(c.words), page.total, ours.wall, ours.cpu, likeTotal, like.wall, like.cpu,
                    like.wall / ours.wall);
    }
    return 0;
}
