#!/usr/bin/env bash
# Builds the Debian package build/package/kxarchive_<version>_amd64.deb (CPack's DEB generator) and
# prints its path. Builds only what the package holds, in the build folder the tests use.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target kxarchive kxarchive-xls manpage package_files
rm -f build/package/kxarchive_*.deb
(cd build && cpack -G DEB >/dev/null)
ls build/package/kxarchive_*_amd64.deb
