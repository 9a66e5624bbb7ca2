// The lending query over 200,000 lendings of 100,000 archives: the statement the window builds,
// opened through its query component up to the first rows a grid shows, the whole category and
// the overdue list, next to the same SQL stepped through a plain QSqlQuery on the same database.
#include "app/StartupOffersLogic.h"
#include "data/JoinedListUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "lending/LendQueryLogic.h"
#include "support/BenchSupport.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kArchives = 100000;
constexpr int kLendings = 200000;
constexpr int kShown = 40; // rows a grid shows at once
// Each measure goes to BestTimed with this run count, and the header prints it as "best of" that
// many runs.
constexpr int kRuns = 5;

// All 300,000 inserts share one transaction, and the result of its commit is returned. A failed
// exec returns false before any commit.
bool Fill()
{
    Engine::TTransaction transaction;
    QSqlQuery archive(Engine::Database());
    archive.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) "
                    "VALUES(?,?,?,?)");
    for (int i = 0; i < kArchives; ++i) {
        // Record ids are "A" plus the index padded to 11 digits, so i = 42 gives "A00000000042".
        // The lendings rebuild the same form from i % kArchives, so each one names an archive that
        // exists.
        archive.addBindValue(QStringLiteral("A") + QString::number(i).rightJustified(11, u'0'));
        // Type ids cycle through "001001" to "001007", all under category "001".
        archive.addBindValue(QStringLiteral("001") + QString::number(i % 7 + 1).rightJustified(3, u'0'));
        // Archive numbers are scattered, not in insertion order: i = 1 gives "WS-00007919".
        archive.addBindValue(QStringLiteral("WS-") + QString::number((qint64(i) * 7919) % kArchives).rightJustified(8, u'0'));
        archive.addBindValue(QStringLiteral("档案名称第") + QString::number(i) + QStringLiteral("号关于某项工作的文件材料"));
        if (!archive.exec())
            return false;
    }
    QSqlQuery lend(Engine::Database());
    lend.prepare("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME,LEND_DATE,RETURN_LIMIT_DATE,"
                 "RETURN_DATE,NOTE) VALUES(?,?,?,?,?,?,?)");
    const QDate today = QDate::currentDate();
    for (int i = 0; i < kLendings; ++i) {
        // Lending dates go back from 0 to 699 days before today.
        const QDate lent = today.addDays(-(i % 700));
        // Most came back; of those still out, about a third is overdue.
        const bool out = i % 10 == 0;
        // The lending number is a year-like prefix 2000 + i % 25 followed by a scattered 8-digit
        // part, so i = 1 gives "2001" + "00104729".
        lend.addBindValue(QString::number(2000 + i % 25) + QString::number((qint64(i) * 104729) % kLendings).rightJustified(8, u'0'));
        lend.addBindValue(QStringLiteral("A") + QString::number(i % kArchives).rightJustified(11, u'0'));
        lend.addBindValue(QStringLiteral("借阅人") + QString::number(i % 300));
        lend.addBindValue(lent.toString(Qt::ISODate));
        // The return limit falls 30 to 119 days after the lending date.
        lend.addBindValue(lent.addDays(30 + i % 90).toString(Qt::ISODate));
        // A null QVariant leaves RETURN_DATE empty. Returned lendings come back 10 days after they
        // were lent.
        lend.addBindValue(out ? QVariant() : QVariant(lent.addDays(10).toString(Qt::ISODate)));
        lend.addBindValue(QStringLiteral("备注"));
        if (!lend.exec())
            return false;
    }
    return transaction.commit();
}

// Opened through the window's query component, the first rows read as the grid would.
QString OpenOurs(const QString &sql)
{
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    query.SetSql(sql);
    if (!query.OpenQuery())
        return QStringLiteral("<failed>");
    QAbstractItemModel *model = query.Model();
    // Every cell of the first kShown rows is read, as a grid would paint them. The rowCount bound
    // stops early on shorter results.
    for (int r = 0; r < kShown && r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            model->index(r, c).data();
    // The current LEND_ID is returned so that Compare can check that both paths saw the same first
    // row.
    return query.FieldText(QStringLiteral("LEND_ID"));
}

// The same statement stepped through a forward-only query, the same rows read.
QString OpenReference(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    // Forward-only stepping keeps no rows for scrolling back, so this is the leanest way to read
    // the same rows.
    q.setForwardOnly(true);
    if (!q.exec(Engine::TranslateSql(sql)))
        return QStringLiteral("<failed>");
    QString first;
    const int columns = q.record().count();
    for (int r = 0; r < kShown && q.next(); ++r) {
        for (int c = 0; c < columns; ++c)
            q.value(c);
        // Only the first row's LEND_ID is kept, matching what OpenOurs returns.
        if (r == 0)
            first = q.value(QStringLiteral("LEND_ID")).toString();
    }
    return first;
}

void Compare(const char *what, const QString &sql)
{
    QString ours, reference;
    // The query component is timed before the plain query. ours and reference keep the result of
    // the last run of each.
    const TTiming a = BestTimed(kRuns, [&] { ours = OpenOurs(sql); });
    const TTiming b = BestTimed(kRuns, [&] { reference = OpenReference(sql); });
    // The ratio is wall time of ours over the reference: 12.0 against 8.0 ms prints 1.50. A
    // differing first row is flagged but still printed.
    std::printf("%-34s %9.1f %9.1f %9.1f %9.1f %7.2f%s\n", what, a.wall, a.cpu, b.wall, b.cpu, a.wall / b.wall,
                ours == reference ? "" : "  (first rows differ!)");
}

double LoadAverage()
{
    double load[1] = {0};
    // getloadavg returns the number of samples it filled in. Anything other than 1, including -1
    // on failure, reports 0.
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir))
        return 1;
    QElapsedTimer timer;
    // The timer covers only filling the tables. Its result is reported in seconds.
    timer.start();
    if (!Fill()) {
        std::fprintf(stderr, "filling the tables failed\n");
        return 1;
    }
    std::printf("filled %d archives and %d lendings in %.1f s; load average %.1f\n", kArchives, kLendings,
                timer.elapsed() / 1000.0, LoadAverage());
    const QString category = ArchiveBranchCondition(QStringLiteral("001"), 0);
    std::printf("first %d rows, best of %d runs, milliseconds (wall, processor)\n", kShown, kRuns);
    std::printf("%-34s %9s %9s %9s %9s %7s\n", "", "ours", "cpu", "QSqlQuery", "cpu", "ratio");
    Compare("whole category, by lending number", LendQuery::ListSql(QString(), category) + LendQuery::SortClause(1));
    Compare("whole category, by archive number", LendQuery::ListSql(QString(), category) + LendQuery::SortClause(3));
    Compare("overdue, by lending number", LendQuery::ListSql(StartupOffers::OverdueFilter(), category)
                                              + LendQuery::SortClause(1));
    // The overdue count and a fresh load average come after the three comparisons, so the load
    // shows how busy the machine was while they ran.
    std::printf("overdue lendings: %d; load average %.1f\n", StartupOffers::OverdueCount(), LoadAverage());
    return 0;
}
