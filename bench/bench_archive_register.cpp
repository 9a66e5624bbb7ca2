// The archive register's list on 200,000 archives filed under 50 categories (5 first-level
// categories with 9 sub-categories each): opening on a first-level category, a "相似" search on
// the name, and the record count the grid's footer shows, each beside the same SQL run directly
// through QSqlQuery.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kArchives = 200000;
constexpr int kTops = 5;
constexpr int kChildren = 9;
constexpr int kShown = 40; // rows the grid shows at once
constexpr int kRuns = 5;

bool Fill()
{
    QSqlDatabase db = Engine::Database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES(?,?,?,?)");
    QStringList leaves;
    for (int t = 1; t <= kTops; ++t) {
        const QString top = QString("%1").arg(t, 3, 10, QChar('0'));
        q.addBindValue(top);
        q.addBindValue("G001");
        q.addBindValue(QString("类别%1").arg(t));
        q.addBindValue(t);
        q.exec();
        leaves << top;
        for (int c = 1; c <= kChildren; ++c) {
            const QString child = top + QString("%1").arg(c, 3, 10, QChar('0'));
            q.addBindValue(child);
            q.addBindValue(top);
            q.addBindValue(QString("子类%1-%2").arg(QString::number(t), QString::number(c)));
            q.addBindValue(c);
            q.exec();
            leaves << child;
        }
    }
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
              "TEXT_FIELD1, TEXT_FIELD2, TEXT_NOTE, NUMBER_FIELD1, DATE_FIELD1, CREATE_NAME, CREATE_DATE) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < kArchives; ++i) {
        // Numbers in an order unrelated to insertion, so that ORDER BY has to sort.
        const int number = int((qint64(i) * 7919) % kArchives);
        q.addBindValue(QString("A%1").arg(i, 12, 10, QChar('0')));
        q.addBindValue(leaves[i % leaves.size()]);
        q.addBindValue(QString("WS-%1").arg(number, 8, 10, QChar('0')));
        q.addBindValue(QString("%1第%2号关于某项工作的文件材料").arg(QString(i % 10 == 0 ? "合同" : "档案"), QString::number(i)));
        q.addBindValue("秘密");
        q.addBindValue(QString("库房%1柜").arg(i % 50));
        q.addBindValue("备注内容");
        q.addBindValue(i % 300);
        q.addBindValue("2023-" + ZeroPad(QString::number(i % 12 + 1), 2) + "-" + ZeroPad(QString::number(i % 28 + 1), 2));
        q.addBindValue("管理员");
        q.addBindValue("2024-01-01");
        if (!q.exec()) {
            std::fprintf(stderr, "insert failed\n");
            return false;
        }
    }
    return db.commit();
}

// Best of kRuns, in milliseconds.
double Best(const std::function<void()> &work) { return BestOf(kRuns, work); }

// The register's path: its query set up for the category, opened, the first screen read.
double OpenRegister(TKXQuery &query, const QString &sql, int *count)
{
    return Best([&] {
        query.CloseQuery();
        query.SetSql(sql);
        if (!query.OpenQuery())
            std::fprintf(stderr, "open failed\n");
        for (int row = 0; row < std::min(kShown, query.RecordCount()); ++row)
            query.ValueAt(row, "ARCHIVE_NAME");
        *count = query.RecordCount();
    });
}

// The same statement straight through QSqlQuery: the first screen, and every row.
double Direct(const QString &sql, int rows)
{
    return Best([&] {
        QSqlQuery q(Engine::Database());
        q.setForwardOnly(true);
        q.exec(Engine::TranslateSql(sql));
        for (int row = 0; (rows < 0 || row < rows) && q.next(); ++row)
            q.value(3);
    });
}

void Line(const char *what, double ours, double screen, double all)
{
    std::printf("%-34s %9.1f ms   direct first %d rows %8.1f ms (x%.2f)   direct all rows %8.1f ms (x%.2f)\n",
                what, ours, kShown, screen, ours / screen, all, ours / all);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir))
        return 1;
    QElapsedTimer fill;
    fill.start();
    if (!Fill())
        return 1;
    std::printf("%d archives in %d categories, filled in %.1f s; best of %d runs\n\n", kArchives,
                kTops * (kChildren + 1), fill.elapsed() / 1000.0, kRuns);

    const QString top = QStringLiteral("001");
    FieldDefinitions::EnsureStored(top, false);
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions(top, false), false);
    const QString category = ArchiveRegister::CategoryCondition(top);
    const QString sort = ArchiveRegister::kDefaultSort;

    const QString all = ArchiveRegister::ListSql(ArchiveRegister::WhereCondition({}, category)) + sort;
    int count = 0;
    const double open = OpenRegister(query, all, &count);
    Line(qPrintable(QString("open on a category (%1 rows)").arg(count)), open, Direct(all, kShown), Direct(all, -1));

    const QString like = ArchiveRegister::ListSql(
                             ArchiveRegister::WhereCondition("(ARCHIVE_NAME Like  '%合同%')", category))
                         + sort;
    const double search = OpenRegister(query, like, &count);
    Line(qPrintable(QString("相似 search on the name (%1 rows)").arg(count)), search, Direct(like, kShown),
         Direct(like, -1));

    // The footer's count is the open list's length; beside it, COUNT(*) of the same condition.
    query.CloseQuery();
    query.SetSql(all);
    query.OpenQuery();
    int counted = 0;
    const double ours = Best([&] { counted = query.RecordCount(); });
    const QString countSql = "SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE WHERE " + category;
    const double direct = Best([&] { GetSQLNumber(kDatabaseName, countSql); });
    std::printf("%-34s %9.4f ms   direct COUNT(*) %8.1f ms (%d rows; the list already knows its length)\n",
                "record count of the open list", ours, direct, counted);
    return 0;
}
