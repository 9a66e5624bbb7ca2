// Opening the category tree: a database with 2,000 categories over four levels, the category
// window created and its tree's root opened; every branch of that tree opened one after another;
// then a root with 999 first-level categories, the widest a parent can hold.
#include "catalogue/ArchiveTypeFormUnit.h"
#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "data/EngineUnit.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <memory>

namespace {
void insertCategories(const QList<std::pair<QString, QString>> &rows)
{
    QSqlDatabase db = Engine::Database();
    // One transaction, so the thousands of inserts are committed together rather than one by one.
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES(?,?,?,?)");
    for (const auto &[code, prior] : rows) {
        q.addBindValue(code);
        q.addBindValue(prior);
        q.addBindValue(QStringLiteral("类别") + code);
        // The order is the code's last three digits, e.g. "001002" gets 2.
        q.addBindValue(code.right(3).toInt());
        q.exec();
    }
    db.commit();
}

// 10 + 90 + 900 + 1,000 = 2,000 categories.
QList<std::pair<QString, QString>> fourLevels()
{
    QList<std::pair<QString, QString>> rows;
    auto code = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    // Caps the fourth level: each of the 900 third-level codes asks for two children, and the cap
    // stops at 1,000, so the first 500 get two and the rest none.
    int level4 = 0;
    for (int a = 1; a <= 10; ++a) {
        const QString c1 = code(a);
        rows.append({c1, ArchiveTypeLogic::kRootCode});
        for (int b = 1; b <= 9; ++b) {
            // Each level adds three digits, so a child's code is its parent's code plus its own.
            const QString c2 = c1 + code(b);
            rows.append({c2, c1});
            for (int c = 1; c <= 10; ++c) {
                const QString c3 = c2 + code(c);
                rows.append({c3, c2});
                for (int d = 1; d <= 2 && level4 < 1000; ++d, ++level4)
                    rows.append({c3 + code(d), c3});
            }
        }
    }
    return rows;
}

// Creating and showing the category window builds its tree; opening the root reads the first level.
double openRootMs(std::unique_ptr<TArchiveTypeForm> &form)
{
    QElapsedTimer timer;
    timer.start();
    // Timed from construction, so the figure includes building the window's tree.
    form = std::make_unique<TArchiveTypeForm>();
    // Keeps closing from deleting the window, so the unique_ptr alone owns it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    form->KXTreeView->topLevelItem(0)->setExpanded(true);
    return timer.nsecsElapsed() / 1e6;
}

bool freshDatabase(const QTemporaryDir &dir)
{
    // The engine is let go before its folder is removed, then connected to the empty folder and
    // given a fresh schema.
    Engine::Disconnect();
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    DataPath = dir.path();
    return Engine::Connect(dir.path()) && Schema::Create(Engine::Database());
}
} // namespace

int main(int argc, char **argv)
{
    // Lets the windows be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    // Settings go to a temporary folder that QTemporaryDir removes when main returns.
    qputenv("KX_SETTINGS_DIR", settings.path().toUtf8());
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!freshDatabase(dir))
        return 1;

    const auto rows = fourLevels();
    insertCategories(rows);
    std::unique_ptr<TArchiveTypeForm> form;
    const double root = openRootMs(form);
    TKXTreeView &tree = *form->KXTreeView;
    std::printf("4 levels, %lld categories: window shown and root opened in %.2f ms (%d first-level nodes)\n",
                static_cast<long long>(rows.size()), root, tree.topLevelItem(0)->childCount());

    QElapsedTimer timer;
    timer.start();
    int opened = 0;
    // Depth-first walk with an explicit stack: a node holding a placeholder is expanded, which
    // reads its children, and the loop then pushes them, so every level is reached.
    QList<QTreeWidgetItem *> pending{tree.topLevelItem(0)};
    while (!pending.isEmpty()) {
        QTreeWidgetItem *node = pending.takeLast();
        if (TKXTreeView::HoldsPlaceholder(node)) {
            node->setExpanded(true);
            ++opened;
        }
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    // Counts every item now in the tree, all levels included.
    int nodes = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        ++nodes;
    std::printf("every branch opened: %d branches, %d nodes in %.2f ms\n", opened, nodes, timer.nsecsElapsed() / 1e6);

    // The window is destroyed before the database under it is replaced.
    form.reset();
    if (!freshDatabase(dir))
        return 1;
    QList<std::pair<QString, QString>> wide;
    // 999 first-level codes; each odd one gets a single child, adding 500 rows for 1,499 in all.
    for (int n = 1; n <= 999; ++n) {
        const QString code = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        wide.append({code, ArchiveTypeLogic::kRootCode});
        if (n % 2)
            wide.append({code + QStringLiteral("001"), code});
    }
    insertCategories(wide);
    const double wideMs = openRootMs(form);
    std::printf("999 first-level categories (%lld rows): window shown and root opened in %.2f ms\n",
                static_cast<long long>(wide.size()), wideMs);
    // A fixed figure printed for comparison; nothing here checks the times against it.
    std::printf("reference: well under 1000 ms\n");
    return 0;
}
