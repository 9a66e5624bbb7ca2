#include "support/BenchSupport.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

bool OpenBenchWorld(const QTemporaryDir &dir)
{
    qputenv("KX_SETTINGS_DIR", QDir(dir.path()).filePath("settings").toUtf8());
    DataPath = dir.path();
    AppPath = dir.path();
    TempPath = dir.path();
    RefreshWorkDate();
    UserName = QStringLiteral("管理员");
    QString error;
    if (!Engine::Connect(dir.path(), &error) || !Schema::Create(Engine::Database(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

double BestOf(int runs, const std::function<void()> &work) { return BestTimed(runs, work).wall; }

TTiming BestTimed(int runs, const std::function<void()> &work)
{
    TTiming best{1e18, 0};
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        const std::clock_t cpu = std::clock();
        timer.start();
        work();
        const double wall = timer.nsecsElapsed() / 1e6;
        if (wall < best.wall)
            best = {wall, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC};
    }
    return best;
}
