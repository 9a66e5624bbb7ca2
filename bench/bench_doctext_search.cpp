// Search in the text of attached files beside the archives' fields: 200,000 archives and 100,000
// pages of attached files (20,000 files of 5 pages of generated Chinese text), the first page of
// hits of the full-text window (fields and files) for a few words, beside LIKE '%word%' over the
// same page text (the same count, a first page). Sizes: bench_doctext_search [archives] [pages].
#include "data/DocumentTextUnit.h"
#include "data/EngineUnit.h"
#include "search/FullTextSearchLogic.h"
#include "support/ArchiveText.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>

using namespace ArchiveText;

namespace {

// Every file gets this many page rows, and the same number goes into its PAGE_COUNT; the page
// count asked for is rounded up to whole files, so 7 pages make 2 files and 10 page rows.
constexpr int kPagesPerFile = 5;
constexpr int kPageCharacters = 400; // a typed letter's page
constexpr int kRuns = 5;

// Values are bound by position in list order, so each list must match the placeholders of the
// statement prepared on q. A failed exec prints the driver's error and returns false, and every
// caller then abandons the whole build.
bool Run(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    return false;
}

// Archives in categories 001… (nine children each), and files of pages attached to every
// archives/files-th of them, their text read as the indexer stores it.
bool MakeData(int archives, int pages, double *pageSeconds)
{
    QSqlDatabase db = Engine::Database();
    // A fixed seed gives every run the same titles, notes and page text, so hit counts can be
    // compared between runs.
    TTextMaker make(20240611);
    QSqlQuery type(db), archive(db), file(db), doc(db), page(db);
    type.prepare("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES(?,?,?,?)");
    archive.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,"
                    "TEXT_FIELD1,TEXT_FIELD2,TEXT_NOTE) VALUES(?,?,?,?,?,?,?)");
    // This first transaction holds only categories and archives and is not timed.
    if (!db.transaction())
        return false;
    QStringList leaves;
    // Five top categories "001" to "005" under "G001", each with nine children such as "001001" to
    // "001009", give 45 leaf categories.
    for (int t = 1; t <= 5; ++t) {
        const QString top = QString::number(t).rightJustified(3, u'0');
        if (!Run(type, {top, "G001", QStringLiteral("类别") + top, t}))
            return false;
        for (int c = 1; c <= 9; ++c) {
            leaves << top + QString::number(c).rightJustified(3, u'0');
            if (!Run(type, {leaves.last(), top, QStringLiteral("子类") + leaves.last(), c}))
                return false;
        }
    }
    // Archives go round the 45 leaves in turn: archive 46 lands on leaves[1], "001002". Keys are
    // "A" followed by twelve zero-padded digits, which the file rows below rebuild to name their
    // owner.
    for (int i = 0; i < archives; ++i) {
        if (!Run(archive, {QStringLiteral("A%1").arg(i, 12, 10, QChar(u'0')), leaves[i % leaves.size()],
                           make.archiveNumber(), make.title(), make.pick(kDepartments), make.person(),
                           make.chance(30) ? QVariant(make.note()) : QVariant()}))
            return false;
    }
    if (!db.commit())
        return false;

    // Only the file, document and page inserts are timed, and the commit is part of that time.
    QElapsedTimer timer;
    timer.start();
    file.prepare("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME,FILE_ORDER) "
                 "VALUES(?,?,?,1)");
    doc.prepare("INSERT INTO " + DocumentText::kFileTable
                + "(RECORD_ID,STATE,QUEUE_NO,TRIES,DOC_NO,PAGE_COUNT,ROOT_TEXT) VALUES(?,'D',?,0,?,?,?)");
    page.prepare("INSERT INTO " + DocumentText::kPageTable + "(PAGE_ID,DOC_NO,PAGE_NO,PAGE_TEXT) VALUES(?,?,?,?)");
    const int files = (pages + kPagesPerFile - 1) / kPagesPerFile;
    // This is the spacing of owners: 200,000 archives and 20,000 files give 10, so files belong to
    // archives 0, 10, 20 and so on. With more files than archives it stays at 1, and the modulo
    // below wraps the owners round.
    const int every = qMax(1, archives / qMax(files, 1));
    if (!db.transaction())
        return false;
    for (int f = 0; f < files; ++f) {
        const int owner = (f * every) % archives;
        const QString key = QStringLiteral("F%1").arg(f, 12, 10, QChar(u'0'));
        // DOC_NO counts from 1 and is also written as QUEUE_NO.
        const qint64 docNo = f + 1;
        // ROOT_TEXT is the first three characters of the owner's leaf, its top category such as
        // "001". The leaf is chosen as in the archive loop, so it matches the category the owner
        // archive was given.
        if (!Run(file, {key, QStringLiteral("A%1").arg(owner, 12, 10, QChar(u'0')), make.title() + QStringLiteral(".pdf")})
            || !Run(doc, {key, docNo, docNo, kPagesPerFile, leaves[owner % leaves.size()].left(3)}))
            return false;
        for (int p = 1; p <= kPagesPerFile; ++p) {
            // Each document takes its own block of kPagesPerDocument ids, with pages 1 to 5 inside
            // it, so ids stay unique as long as that constant is above 5.
            if (!Run(page, {docNo * DocumentText::kPagesPerDocument + p, docNo, p, make.paragraph(kPageCharacters)}))
                return false;
        }
    }
    if (!db.commit())
        return false;
    *pageSeconds = timer.nsecsElapsed() / 1e9;
    return true;
}

// The reference: every word LIKE '%word%' in a page's text, within the first-level category, the
// files counted once each, and the first page of them.
qint64 LikeSearch(const QStringList &words, const QString &root, int pageSize)
{
    // All words must occur on the same page, not just in the same file, because each condition
    // tests one row's PAGE_TEXT. Words are quoted into the SQL rather than bound.
    QStringList all;
    for (const QString &w : words)
        all << "p.PAGE_TEXT LIKE " + Engine::QuotedStr('%' + w + '%');
    const QString rows = "FROM " + DocumentText::kPageTable + " p JOIN " + DocumentText::kFileTable
                         + " f ON f.DOC_NO = p.DOC_NO WHERE " + all.join(" AND ")
                         + (root.isEmpty() ? QString() : " AND f.ROOT_TEXT = " + Engine::QuotedStr(root));
    // The count uses DISTINCT DOC_NO, so a file that matches on several pages counts once. The
    // page groups by file, takes its first matching page with min(PAGE_NO), and lists the highest
    // DOC_NO first.
    return CountAndPage("SELECT COUNT(DISTINCT p.DOC_NO) " + rows,
                        "SELECT p.DOC_NO, min(p.PAGE_NO) " + rows + " GROUP BY p.DOC_NO ORDER BY p.DOC_NO DESC LIMIT "
                            + QString::number(pageSize));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int archives = SizeArgument(argc, argv, 1, 200000);
    const int pages = SizeArgument(argc, argv, 2, 100000);
    QTemporaryDir dir;
    double pageSeconds = 0;
    // MakeData writes through the database that OpenBenchWorld opens in the temporary folder, so
    // it can only run after that call succeeds.
    if (!OpenBenchWorld(dir) || !MakeData(archives, pages, &pageSeconds))
        return 1;
    std::printf("%d archives, %d pages of attached files (%d characters each): pages stored and indexed in %.1f s\n",
                archives, pages, kPageCharacters, pageSeconds);
    std::printf("\nfirst page of 20 hits of the full-text window, best of %d runs (processor time beside it):\n", kRuns);
    // Only the last case sets a root, which limits hits to top category "001".
    const TSearchCase cases[] = {{"two characters, common", QStringLiteral("通知"), {}},
                                 {"two characters", QStringLiteral("招标"), {}},
                                 {"four characters", QStringLiteral("安全生产"), {}},
                                 {"Latin prefix", QStringLiteral("ISO"), {}},
                                 {"two words", QStringLiteral("基建 验收"), {}},
                                 {"a phrase in pages only", QStringLiteral("\"研究同意\""), {}},
                                 {"two characters, one category", QStringLiteral("招标"), QStringLiteral("001")}};
    for (const TSearchCase &c : cases) {
        FullTextSearch::TPage page, fieldsOnly;
        const TTiming ours = TimeFirstPage(c, kRuns, &page);
        // The run with false is made once and is not reported as a time. Its total is subtracted
        // from the full total to print the hits that come from files.
        TimeFirstPage(c, 1, &fieldsOnly, false);
        qint64 likeTotal = 0;
        // The quotes are stripped so the phrase is searched as plain text, and the split on spaces
        // turns "基建 验收" into two LIKE conditions.
        QString words = c.words;
        words.remove(u'"');
        const TTiming like = BestTimed(kRuns, [&] { likeTotal = LikeSearch(words.split(u' '), c.root, 20); });
        std::printf("%-30s %-10s %6d hits (%6d in files) %6.1f ms (cpu %5.1f)   LIKE on pages %6lld files %7.1f ms   "
                    "(x%.0f; target under 50 ms)\n",
                    c.what, qPrintable(c.words), page.total, page.total - fieldsOnly.total, ours.wall, ours.cpu,
                    likeTotal, like.wall, like.wall / ours.wall);
    }
    return 0;
}
