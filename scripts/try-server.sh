#!/usr/bin/env bash
# Tries the office edition on one machine: a private PostgreSQL server of this user (kept in
# ~/.local/share/KXArchive/server, for root in /var/lib/kxarchive-server, and started again by the
# next run of this script), the database
# "kxarchive" on it, and this user's archive moved there with "kxarchive migrate --to … --switch".
# The program then opens the server database; the embedded file stays in the data folder under
# another name. The server answers on 127.0.0.1 only and trusts that address: for trying, not for
# an office network.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)" --target kxarchive

# The server runs as an unprivileged user: root's home is closed to it, so root keeps it in /var/lib.
if [ "$(id -u)" = 0 ]; then
  state=/var/lib/kxarchive-server
else
  state="${XDG_DATA_HOME:-$HOME/.local/share}/KXArchive/server"
fi
if [ -f "$state/env" ]; then
  bash scripts/pg-test-server.sh resume "$state" 2>/dev/null || true
else
  bash scripts/pg-test-server.sh start "$state"
fi
port=$(cat "$state/port")
url="postgresql://kxadmin@127.0.0.1:$port/kxarchive"
bin=""
for dir in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
  if [ -x "$dir/psql" ]; then bin=$dir; break; fi
done
if ! "$bin/psql" -h 127.0.0.1 -p "$port" -U kxadmin -d postgres -tAc \
     "SELECT 1 FROM pg_database WHERE datname = 'kxarchive'" | grep -q 1; then
  "$bin/psql" -h 127.0.0.1 -p "$port" -U kxadmin -d postgres -qc "CREATE DATABASE kxarchive"
  build/kxarchive migrate --to "$url" --switch
else
  echo "The server database $url is there already; the program uses it."
fi
echo "Start the program with: bash scripts/run.sh"
