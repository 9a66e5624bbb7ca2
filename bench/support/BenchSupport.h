#pragma once
// What the benchmarks share: a throw-away world (settings store, session, database with every
// table) in a temporary folder, and the best time of a few runs.
#include "search/FullTextSearchLogic.h"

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

// The size argument number index of a benchmark (so that a busy machine can run it smaller), or
// fallback when there is none.
int SizeArgument(int argc, char **argv, int index, int fallback);
// The text of attached files is read by the reader program of the benchmark's build.
void UseTextReader(const QString &program);
// A search the full-text benchmarks time.
struct TSearchCase {
    const char *what;
    QString words;
    QString root; // the first-level category; empty: every category
};
// The full-text scope of the categories under root: every category when it is empty.
FullTextSearch::TScope RootScope(const QString &root);
// A reference search: the count countSql gives, after reading the rows of pageSql.
qint64 CountAndPage(const QString &countSql, const QString &pageSql);
// The first page of 20 hits of a case in the full-text window (with or without the attached
// files' text), best of runs; page receives it.
TTiming TimeFirstPage(const TSearchCase &c, int runs, FullTextSearch::TPage *page, bool documents = true);
