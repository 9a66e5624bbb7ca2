#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  cmake g++ make pkg-config
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qt6-image-formats-plugins qt6-translations-l10n
  zlib1g-dev libsodium-dev libxlsxwriter-dev libzip-dev libfreexl-dev
  fonts-arphic-uming poppler-utils xvfb xauth
  postgresql-15 libqt6sql6-psql libpq-dev # the server edition: its test server and the driver
  cups printer-driver-cups-pdf
  python3-xlwt # bench/bench_xls writes its .xls workbook with it
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
