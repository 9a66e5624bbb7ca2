#pragma once
// What the benchmarks share: a throw-away world (settings store, session, database with every
// table) in a temporary folder, and the best time of a few runs.
#include <QTemporaryDir>
#include <functional>

// True when the benchmarks are asked to run on the test server (KX_TEST_ENGINE=postgresql with
// the variables scripts/pg-test-server.sh writes), as the tests are.
bool BenchOnServer();
// False (after printing why) when the database cannot be made: in dir, or a new database on the
// test server.
bool OpenBenchWorld(const QTemporaryDir &dir, bool onServer = BenchOnServer());
// The shortest of runs runs of work, in milliseconds.
double BestOf(int runs, const std::function<void()> &work);
// The same with the processor time of that run (every thread of the process), which tells on a
// busy machine what the work itself costs.
struct TTiming {
    double wall = 0;
    double cpu = 0;
};
TTiming BestTimed(int runs, const std::function<void()> &work);
