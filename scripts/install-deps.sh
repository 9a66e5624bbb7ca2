#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  cmake g++ make pkg-config
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qt6-image-formats-plugins qt6-translations-l10n
  zlib1g-dev libsodium-dev libxlsxwriter-dev libzip-dev libfreexl-dev
  libpoppler-qt6-dev libtesseract-dev tesseract-ocr-chi-sim tesseract-ocr-eng # text of attached files
  tesseract-ocr # bench/bench_ocr measures beside its command
  fonts-arphic-uming poppler-utils xvfb xauth xdg-utils
  postgresql-15 libqt6sql6-psql libpq-dev # the server edition: its test server and the driver
  cups printer-driver-cups-pdf
  libzint-dev                  # barcodes and QR codes of template cells
  zbar-tools dmtx-utils        # the tests read the printed barcodes back
  python3-xlwt # bench/bench_xls writes its .xls workbook with it
  sqlite3 # tst_operationlog edits the log behind the program's back with it
  clang libclang-rt-dev llvm # fuzz targets and sanitized builds; llvm-symbolizer names lines in reports
  # The Debian package: its PNG icons, its dependencies, and the checks of scripts/check-package.sh.
  librsvg2-bin dpkg-dev lintian desktop-file-utils appstream man-db file
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
