// The archive register's list on 200,000 archives in two shapes: five first-level categories of
// 40,000, and one of 200,000. Each has a sub-category of 4,000 archives and an empty one. Measured:
// opening a large category, the sub-category and the empty one, reaching the last row, a search
// for numbers starting with and equal to a value, "相似" on the name, and the sort by name. Each
// beside a plain QSqlQueryModel in a QTableView over the same statement, on the same database with
// the same indexes. Times are the best of a few runs; the processor time of that run is printed
// too, since the machine is shared.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kArchives = 200000;
constexpr int kSubCategory = 4000; // archives in the sub-category "…001"
constexpr int kChildren = 8;       // sub-categories sharing the rest of a first-level category
constexpr int kRuns = 5;

QString Code(int n) { return QStringLiteral("%1").arg(n, 3, 10, QChar('0')); }

// Categories and archives for tops first-level categories; the sub-category "…010" stays empty.
bool Fill(int tops)
{
    QSqlDatabase db = Engine::Database();
    db.transaction();
    QSqlQuery q(db);
    q.exec("DELETE FROM KX_ARCHIVE_MASTER_TABLE");
    q.exec("DELETE FROM KX_ARCHIVE_TYPE_TABLE");
    q.prepare("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES(?,?,?,?)");
    for (int t = 1; t <= tops; ++t) {
        q.addBindValue(Code(t));
        q.addBindValue("G001");
        q.addBindValue("类别" + QString::number(t));
        q.addBindValue(t);
        q.exec();
        for (int c = 1; c <= kChildren + 2; ++c) {
            q.addBindValue(Code(t) + Code(c));
            q.addBindValue(Code(t));
            q.addBindValue("子类" + QString::number(c));
            q.addBindValue(c);
            q.exec();
        }
    }
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
              "TEXT_FIELD1, TEXT_FIELD2, TEXT_NOTE, NUMBER_FIELD1, DATE_FIELD1, CREATE_NAME, CREATE_DATE) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < kArchives; ++i) {
        const int within = i / tops; // place inside its first-level category
        const int child = within < kSubCategory ? 1 : 2 + within % kChildren;
        // Numbers in an order unrelated to insertion, so that ORDER BY has to sort.
        const int number = int((qint64(i) * 7919) % kArchives);
        q.addBindValue(QStringLiteral("A%1").arg(i, 12, 10, QChar('0')));
        q.addBindValue(Code(i % tops + 1) + Code(child));
        q.addBindValue(QStringLiteral("WS-%1").arg(number, 8, 10, QChar('0')));
        q.addBindValue((i % 10 == 0 ? QStringLiteral("合同第") : QStringLiteral("档案第")) + QString::number(i)
                       + QStringLiteral("号关于某项工作的文件材料"));
        q.addBindValue("秘密");
        q.addBindValue("库房" + QString::number(i % 50) + "柜");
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

// A grid as the user sees it, drawn once.
void Show(QTableView &view, QAbstractItemModel *model)
{
    view.setModel(model);
    view.show();
    QApplication::processEvents();
}

struct Pair {
    TTiming ours;
    TTiming plain;
    int rows = 0;
};

// Opening the register's query (or the plain model) over sql in a grid; with toEnd, the grid
// then goes to the last row (the plain model has to fetch every row first).
Pair Measure(TKXQuery &query, const QString &sql, bool toEnd = false)
{
    Pair p;
    p.ours = BestTimed(kRuns, [&] {
        QTableView view;
        query.CloseQuery();
        query.SetSql(sql);
        if (!query.OpenQuery())
            std::fprintf(stderr, "open failed\n");
        Show(view, query.Model());
        if (toEnd) {
            query.Last();
            view.scrollToBottom();
            QApplication::processEvents();
        }
        p.rows = query.RecordCount();
    });
    const QString translated = Engine::TranslateSql(sql);
    p.plain = BestTimed(kRuns, [&] {
        QTableView view;
        QSqlQueryModel model;
        model.setQuery(translated, Engine::Database());
        Show(view, &model);
        if (toEnd) {
            while (model.canFetchMore())
                model.fetchMore();
            view.scrollToBottom();
            QApplication::processEvents();
        }
    });
    return p;
}

void Line(const char *what, const Pair &p)
{
    std::printf("%-36s %7d rows  ours %7.1f ms (cpu %6.1f)  plain %7.1f ms (cpu %6.1f)  x%.2f (cpu x%.2f)\n", what,
                p.rows, p.ours.wall, p.ours.cpu, p.plain.wall, p.plain.cpu, p.ours.wall / p.plain.wall,
                p.plain.cpu > 0 ? p.ours.cpu / p.plain.cpu : 0.0);
}

void MeasureShape(int tops)
{
    QElapsedTimer fill;
    fill.start();
    if (!Fill(tops))
        return;
    std::printf("\n%d first-level categories of %d archives (filled in %.1f s)\n", tops, kArchives / tops,
                fill.elapsed() / 1000.0);
    const QString top = Code(1);
    FieldDefinitions::EnsureStored(top, false);
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions(top, false), false);
    auto list = [](const QString &category, const QString &search = {},
                   const QString &sort = ArchiveRegister::kDefaultSort) {
        return ArchiveRegister::ListSql(
                   ArchiveRegister::WhereCondition(search, ArchiveRegister::CategoryCondition(category)))
               + sort;
    };
    Line("open the first-level category", Measure(query, list(top)));
    Line("open the sub-category", Measure(query, list(top + Code(1))));
    Line("open the empty sub-category", Measure(query, list(top + Code(kChildren + 2))));
    Line("open, then the last row", Measure(query, list(top), true));
    Line("number starts with WS-00012", Measure(query, list(top, Engine::PrefixRange("ARCHIVE_ID", "WS-00012"))));
    Line("number equals WS-00012345", Measure(query, list(top, "ARCHIVE_ID =  'WS-00012345'")));
    Line("相似 on the name", Measure(query, list(top, "(ARCHIVE_NAME Like  '%合同%')")));
    Line("sorted by name", Measure(query, list(top, {}, " ORDER BY ARCHIVE_NAME")));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir))
        return 1;
    std::printf("%d archives; best of %d runs; targets: opens and the last row within x1.2 of plain and under "
                "30 ms, starts-with under 5 ms\n",
                kArchives, kRuns);
    MeasureShape(5);
    MeasureShape(1);
    return 0;
}
