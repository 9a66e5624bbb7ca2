// Opening a list of 200,000 archives through TKXQuery against a plain QSqlQueryModel: time to
// open and show the first rows, time to reach the last row, peak memory.
// Each measure runs in its own child process so that peak memory belongs to it alone.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/KXQueryUnit.h"
#include "data/SchemaUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kRows = 200000;
constexpr int kShown = 40; // rows a grid shows at once
const QString kSql = QStringLiteral(
    "SELECT * FROM KX_ARCHIVE_MASTER_TABLE WHERE SUBSTRING(ARCHIVE_TYPE_ID FROM 1 FOR 3) = '001' "
    "ORDER BY ARCHIVE_ID");

// On Linux ru_maxrss is the peak resident size of the whole process, in kilobytes. Because it
// never goes down, each measure needs a process of its own.
long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Fill(const QString &dir)
{
    QString error;
    // Schema creation runs only after a successful connect. An error from either is printed.
    if (!Engine::Connect(dir, &error) || !Schema::Create(Engine::Database(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    QSqlDatabase db = Engine::Database();
    // All 200,000 inserts go into one transaction, and the return of commit below is not checked.
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
              "TEXT_FIELD1, TEXT_FIELD2, TEXT_FIELD3, TEXT_NOTE, NUMBER_FIELD1, DATE_FIELD1, CREATE_NAME, "
              "CREATE_DATE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < kRows; ++i) {
        // Archive numbers in an order unrelated to insertion, so that ORDER BY has to sort.
        const int number = int((qint64(i) * 7919) % kRows);
        // The record id is padded to 11 digits with zeros, so i = 5 gives "A00000000005".
        q.addBindValue(QString("A%1").arg(i, 11, 10, QChar('0')));
        // Type ids run "001001" to "001007", so every row passes the SUBSTRING filter in kSql and
        // the query returns all kRows.
        q.addBindValue(QString("001%1").arg(i % 7 + 1, 3, 10, QChar('0')));
        // With number = i * 7919 % kRows, i = 2 gives "WS-00015838".
        q.addBindValue(QString("WS-%1").arg(number, 8, 10, QChar('0')));
        q.addBindValue(QString("档案名称第%1号关于某项工作的文件材料").arg(i));
        q.addBindValue("秘密");
        q.addBindValue(QString("库房%1柜").arg(i % 50));
        q.addBindValue("长期");
        q.addBindValue("备注内容");
        q.addBindValue(i % 300);
        // Months cycle 1 to 12 and days 1 to 28, both padded to two digits: i = 13 gives
        // "2023-02-14".
        q.addBindValue("2023-" + ZeroPad(QString::number(i % 12 + 1), 2) + "-" + ZeroPad(QString::number(i % 28 + 1), 2));
        q.addBindValue("管理员");
        q.addBindValue("2024-01-01");
        if (!q.exec()) {
            std::fprintf(stderr, "insert failed\n");
            return false;
        }
    }
    db.commit();
    // The parent disconnects so that each child opens the database on its own.
    Engine::Disconnect();
    return true;
}

// Runs in a child: prints "open_ms last_ms peak_kib fetched_rows".
int Measure(const QString &kind, const QString &dir)
{
    QString error;
    // The child connects to the filled database in the directory that the parent passed on.
    if (!Engine::Connect(dir, &error))
        return 1;
    QElapsedTimer timer;
    double openMs = 0;
    double lastMs = 0;
    qint64 fetched = 0;
    QString first;
    QString last;
    if (kind == "query") {
        TKXQuery query;
        query.SetSql(kSql);
        // The open time includes OpenQuery itself, reading the first kShown rows, and reading the
        // first row's ARCHIVE_ID.
        timer.start();
        if (!query.OpenQuery())
            return 1;
        QAbstractItemModel *model = query.Model();
        for (int r = 0; r < kShown; ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                model->index(r, c).data();
        first = query.FieldText("ARCHIVE_ID");
        openMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        const int lastRow = model->rowCount() - 1;
        // Asking for row rowCount() - 1 is how the last row is reached through the component's
        // model. The fetched count read next shows how many rows it actually loaded to get there.
        last = model->index(lastRow, query.FieldIndex("ARCHIVE_ID")).data().toString();
        lastMs = timer.nsecsElapsed() / 1e6;
        fetched = query.QueryModel()->FetchedRows();
    } else {
        QSqlQueryModel model;
        timer.start();
        // setQuery executes the statement and loads only the first batch of rows.
        model.setQuery(Engine::TranslateSql(kSql), Engine::Database());
        for (int r = 0; r < kShown; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                model.index(r, c).data();
        first = model.index(0, model.record().indexOf("ARCHIVE_ID")).data().toString();
        openMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        // QSqlQueryModel fetches lazily, so it is fetched to the end here. rowCount then reaches
        // the full 200,000.
        while (model.canFetchMore())
            model.fetchMore();
        last = model.index(model.rowCount() - 1, model.record().indexOf("ARCHIVE_ID")).data().toString();
        lastMs = timer.nsecsElapsed() / 1e6;
        fetched = model.rowCount();
    }
    // The fields are separated by spaces and end in a newline, in Result's order. The archive
    // numbers contain no spaces, so RunChild can split them back apart.
    std::printf("%.1f %.1f %ld %lld %s %s\n", openMs, lastMs, PeakKiB(), qlonglong(fetched), qPrintable(first),
                qPrintable(last));
    return 0;
}

struct Result {
    double openMs = 0, lastMs = 0;
    long peakKiB = 0;
    qint64 fetched = 0;
    QString first, last;
};

bool RunChild(const QString &kind, const QString &dir, Result *result)
{
    QProcess child;
    // The child is this same program given two arguments, which sends it down the Measure branch
    // of main.
    child.start(QCoreApplication::applicationFilePath(), {kind, dir});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QStringList parts = QString::fromUtf8(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    // Fewer than six fields means the child's output is not usable, and the measure counts as
    // failed.
    if (parts.size() < 6)
        return false;
    *result = {parts[0].toDouble(), parts[1].toDouble(), parts[2].toLong(), parts[3].toLongLong(), parts[4],
               parts[5].trimmed()};
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name plus kind and directory make three arguments, the signature of a child run.
    if (args.size() == 3)
        return Measure(args[1], args[2]);

    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    if (!Fill(dir.path()))
        return 1;
    std::printf("filled %d rows of KX_ARCHIVE_MASTER_TABLE in %.1f s\n", kRows, timer.elapsed() / 1000.0);

    Result query, plain;
    if (!RunChild("query", dir.path(), &query) || !RunChild("plain", dir.path(), &plain)) {
        std::fprintf(stderr, "measurement failed\n");
        return 1;
    }
    // Differing first or last rows only print a warning. The figures are still printed.
    if (query.first != plain.first || query.last != plain.last)
        std::printf("WARNING: first/last rows differ: %s..%s vs %s..%s\n", qPrintable(query.first),
                    qPrintable(query.last), qPrintable(plain.first), qPrintable(plain.last));
    std::printf("%-28s %14s %14s %8s\n", "", "TKXQuery", "QSqlQueryModel", "ratio");
    std::printf("%-28s %14.1f %14.1f %8.2f\n", "open + first rows (ms)", query.openMs, plain.openMs,
                query.openMs / plain.openMs);
    std::printf("%-28s %14.1f %14.1f %8.2f\n", "reach last row (ms)", query.lastMs, plain.lastMs,
                query.lastMs / plain.lastMs);
    std::printf("%-28s %14.1f %14.1f %8.2f\n", "peak memory (MiB)", query.peakKiB / 1024.0, plain.peakKiB / 1024.0,
                double(query.peakKiB) / plain.peakKiB);
    // The rows read show how much of the result each model loaded while reaching the last row.
    std::printf("%-28s %14lld %14lld\n", "rows read", qlonglong(query.fetched), qlonglong(plain.fetched));
    return 0;
}
