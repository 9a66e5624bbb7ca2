#!/usr/bin/env bash
# A private PostgreSQL server for the tests and for trying the office edition on one machine.
#
#   pg-test-server.sh start STATE   initdb into STATE, start on a free port of 127.0.0.1; writes
#                                   STATE/env with what the tests read (KX_TEST_ENGINE=postgresql …)
#   pg-test-server.sh stop STATE    stops the server and removes STATE
#   pg-test-server.sh pause STATE   stops the server, keeping its data (a server that goes away)
#   pg-test-server.sh resume STATE  starts it again on the same port
#
# The server never runs as root: when started by root it runs as the system user kxpgtest, made
# here when missing. Authentication: trust on 127.0.0.1, except the role kx_pw, which logs on with
# the password in STATE/env (the tests of a wrong password need one).
set -euo pipefail

command=${1:-}
state=${2:-}
if [ -z "$command" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop|pause|resume STATE_DIR" >&2
  exit 2
fi

bin=""
for dir in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
  if [ -x "$dir/pg_ctl" ]; then bin=$dir; break; fi
done
if [ -z "$bin" ]; then
  echo "PostgreSQL server programs not found (install the package postgresql)" >&2
  exit 1
fi

server_user=""
as_server() {
  if [ -n "$server_user" ]; then
    runuser -u "$server_user" -- "$@"
  else
    "$@"
  fi
}
if [ "$(id -u)" = 0 ]; then
  server_user=kxpgtest
  if ! id "$server_user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$server_user"
  fi
fi

data="$state/data"
log="$state/server.log"

start_on() {
  as_server "$bin/pg_ctl" -D "$data" -l "$log" -w -t 30 \
    -o "-p $1 -k $state -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off \
        -c full_page_writes=off -c max_connections=200 -c lc_messages=C" start >/dev/null
}

case "$command" in
start)
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  if [ -n "$server_user" ]; then chown "$server_user" "$state"; fi
  chmod 755 "$state"
  as_server "$bin/initdb" -D "$data" -U kxadmin --auth=trust --encoding=UTF8 --locale=C.UTF-8 >/dev/null
  cat > "$data/pg_hba.conf" <<'EOF'
local all all trust
host all kx_pw 127.0.0.1/32 scram-sha-256
host all all 127.0.0.1/32 trust
EOF
  port=""
  for attempt in $(seq 1 20); do
    candidate=$((20000 + (RANDOM * 7 + attempt) % 30000))
    if start_on "$candidate" 2>/dev/null; then port=$candidate; break; fi
  done
  if [ -z "$port" ]; then
    echo "the test server did not start; its log:" >&2
    cat "$log" >&2 || true
    exit 1
  fi
  password="kx-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
  as_server "$bin/psql" -h "$state" -p "$port" -U kxadmin -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE kx_pw LOGIN CREATEDB PASSWORD '$password'" >/dev/null
  cat > "$state/env" <<EOF
KX_TEST_ENGINE=postgresql
KX_TEST_PG_HOST=127.0.0.1
KX_TEST_PG_PORT=$port
KX_TEST_PG_USER=kxadmin
KX_TEST_PG_PASSWORD_USER=kx_pw
KX_TEST_PG_PASSWORD=$password
KX_TEST_PG_STATE=$state
KX_TEST_PG_SCRIPT=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
EOF
  echo "$port" > "$state/port"
  ;;
pause)
  as_server "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null
  ;;
resume)
  start_on "$(cat "$state/port")"
  ;;
stop)
  if [ -f "$data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null || true
  fi
  rm -rf "$state"
  ;;
*)
  echo "usage: $0 start|stop|pause|resume STATE_DIR" >&2
  exit 2
  ;;
esac
