#!/usr/bin/env bash
# Builds the program and starts it on its default database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)" --target kxarchive
exec build/kxarchive "$@"
