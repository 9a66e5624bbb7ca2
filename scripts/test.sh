#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless, then replays every fuzz corpus
# under AddressSanitizer and UndefinedBehaviorSanitizer (a clang build of the fuzz targets only).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure
bash scripts/fuzz.sh --replay
