#!/usr/bin/env bash
# Checks a built package: unpacked into a temporary root (dpkg -x) it holds every file it should,
# its programs run from there, its desktop entry, AppStream metainfo and manual page pass their
# validators, the manual page names every command the program has, and lintian finds no error.
#
#   check-package.sh PACKAGE.deb         checks a built package
#   check-package.sh --build BUILD_DIR   packs the build folder's programs first (CTest's way)
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "${1:-}" = --build ]; then
  build=${2:?usage: $0 --build BUILD_DIR}
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
  deb=$(ls "$work"/out/kxarchive_*_amd64.deb)
else
  deb=${1:?usage: $0 PACKAGE.deb | --build BUILD_DIR}
fi
root=$work/tree
dpkg-deb -x "$deb" "$root"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

id=cn.kxzuze.KXArchive
expected=(
  usr/bin/kxarchive
  usr/libexec/kxarchive/kxarchive-xls
  usr/share/applications/$id.desktop
  usr/share/metainfo/$id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/kxarchive.svg
  usr/share/man/man1/kxarchive.1.gz
  usr/share/doc/kxarchive/README.md
  usr/share/doc/kxarchive/KXzuze管理系统单机版帮助.html
  usr/share/doc/kxarchive/copyright
  usr/share/doc/kxarchive/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/kxarchive.png")
done
for f in "${expected[@]}"; do
  [ -s "$root/$f" ] || fail "missing $f"
done
for size in 16 48 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/kxarchive.png"
  [ -f "$png" ] && ! file "$png" | grep -q "$size x $size" && fail "$png is not $size x $size"
done

# What the package needs at run time besides what its programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6sql6-sqlite fonts-arphic-uming libqt6widgets6 libqt6printsupport6 libzint libfreexl libsodium; do
  grep -q "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
done

# The programs run from the unpacked root: version, usage, and the manual names every command.
program="$root/usr/bin/kxarchive"
version=$("$program" --version) || fail "kxarchive --version failed"
[ "$version" = "kxarchive $(dpkg-deb -f "$deb" Version)" ] || fail "--version says '$version'"
commands=$("$program" --help | sed -n '/^命令:/,/^$/p' | awk 'NF && !/^命令:/ {print $1}')
[ -n "$commands" ] || fail "kxarchive --help lists no command"
manual=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/kxarchive.1.gz" 2>/dev/null)
for c in $commands; do
  grep -q "kxarchive $c" <<<"$manual" || fail "the manual page lacks the command $c"
done
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/man1/kxarchive.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
if command -v lintian >/dev/null; then
  lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" || fail "lintian reports errors"
fi

[ $failed = 0 ] && echo "package checked: $deb"
exit $failed
