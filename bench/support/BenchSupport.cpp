#include "support/BenchSupport.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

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

double BestOf(int runs, const std::function<void()> &work)
{
    double best = 1e18;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}
