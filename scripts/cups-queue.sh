#!/usr/bin/env bash
# A CUPS server of the tests' own with two cups-pdf queues, so that printing is tested on real
# queues whatever printers the machine has: "PDF" (the default, A4) and "Labels" (A5 paper).
# Clients reach it with CUPS_SERVER=DIR/cups.sock. cups-pdf writes the jobs' PDF files into the
# home folder of the user who printed (~/PDF).
#
#   cups-queue.sh start DIR   starts the server in DIR (made anew) and adds the queue
#   cups-queue.sh stop DIR    stops the server started in DIR and removes DIR
set -euo pipefail
action=${1:-}
dir=${2:-}
if [ -z "$dir" ] || { [ "$action" != start ] && [ "$action" != stop ]; }; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
export PATH="$PATH:/usr/sbin:/sbin"

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -rf "$dir"
}

if [ "$action" = stop ]; then
  stop
  exit 0
fi

stop
mkdir -p "$dir"/{spool,cache,state,log,tmp}
chmod 755 "$dir"
# The filters write their temporary files here as the user they run as (lp under root).
chmod 1777 "$dir/tmp"
{
  echo "ServerRoot $dir"
  echo "RequestRoot $dir/spool"
  echo "CacheDir $dir/cache"
  echo "StateDir $dir/state"
  echo "TempDir $dir/tmp"
  echo "AccessLog $dir/log/access_log"
  echo "ErrorLog $dir/log/error_log"
  echo "PageLog $dir/log/page_log"
  # As root the server runs its filters as lp; as anyone else it runs them as that user.
  if [ "$(id -u)" = 0 ]; then
    echo "User lp"
    echo "Group lp"
  fi
} >"$dir/cups-files.conf"
cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel warn
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

# In the foreground of a process of its own, its output in a file: the caller (CTest) does not
# wait for it.
setsid cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
for _ in $(seq 100); do
  [ -S "$dir/cups.sock" ] && break
  sleep 0.1
done
if [ ! -S "$dir/cups.sock" ]; then
  echo "the CUPS server did not start:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
  stop
  exit 1
fi

export CUPS_SERVER="$dir/cups.sock"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
# lpadmin warns that printer drivers are deprecated; the queue works all the same.
# The jobs reach cups-pdf as PostScript; made by pdftocairo, their text can still be read from
# the PDF files written (the default renderer leaves glyphs without their characters).
lpadmin -p PDF -v cups-pdf:/ -P "$ppd" -o pdftops-renderer-default=pdftocairo -E 2>/dev/null
lpadmin -p Labels -v cups-pdf:/ -P "$ppd" -o pdftops-renderer-default=pdftocairo -o PageSize=A5 -E 2>/dev/null
lpadmin -d PDF
lpstat -p PDF -p Labels
