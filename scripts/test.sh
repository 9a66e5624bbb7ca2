#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless, on the embedded engine and then on a
# private PostgreSQL server started for the run (scripts/pg-test-server.sh), stopped at the end;
# then replays every fuzz corpus under AddressSanitizer and UndefinedBehaviorSanitizer (a clang
# build of the fuzz targets only).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

echo "== the embedded engine"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure

echo "== the database server"
state=$(mktemp -d)
trap 'bash scripts/pg-test-server.sh stop "$state"' EXIT
bash scripts/pg-test-server.sh start "$state"
set -a
# shellcheck disable=SC1091
. "$state/env"
set +a
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure
bash scripts/fuzz.sh --replay
