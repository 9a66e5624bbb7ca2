#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  cmake g++ make pkg-config
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qt6-image-formats-plugins qt6-translations-l10n
  zlib1g-dev libsodium-dev libxlsxwriter-dev libzip-dev libfreexl-dev
  fonts-arphic-uming poppler-utils xvfb xauth
  postgresql libqt6sql6-psql libpq-dev
  cups printer-driver-cups-pdf
  python3-xlwt # bench/bench_xls writes its .xls workbook with it
  sqlite3 # tst_operationlog edits the log behind the program's back with it
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
