#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then
#   bash scripts/fuzz.sh [TARGET] [SECONDS]   fuzzes one target, or all one after another
#                                             (default 60 seconds each);
#   bash scripts/fuzz.sh --replay [TARGET]    runs every input of the corpora once and fails on
#                                             any report (what CI does).
# KX_FUZZ_ARGS adds libFuzzer options (e.g. -runs=10000000 to stop after as many runs).
# New inputs found while fuzzing are kept in build-fuzz/corpus/TARGET; an input that crashes,
# leaks, hangs or breaks a checked property is written to fuzz/findings/ and, once fixed, is
# added to fuzz/corpus/TARGET/ so that every replay runs it again.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(backup template xlsx xls csv fulltext condition)
replay=0
if [ "${1:-}" = "--replay" ]; then
  replay=1
  shift
fi
only="${1:-}"
seconds="${2:-60}"
if [ -n "$only" ] && [[ ! " ${targets[*]} " =~ " $only " ]]; then
  echo "unknown target $only; targets: ${targets[*]}" >&2
  exit 2
fi
[ -n "$only" ] && targets=("$only")

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKX_FUZZ=ON -DKX_SANITIZE=address,undefined -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# Reports name files and lines; a leak is a finding like a crash.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LC_ALL=C.UTF-8
# A small input never takes seconds, nor asks for a large part of the memory.
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024)

status=0
for t in "${targets[@]}"; do
  program=build-fuzz/fuzz/fuzz_$t
  corpus=fuzz/corpus/$t
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  if [ $replay = 1 ]; then
    mapfile -t inputs < <(find "$corpus" -type f | sort)
    echo "== $t: ${#inputs[@]} inputs"
    if ! "$program" "${limits[@]}" "${inputs[@]}" >"build-fuzz/replay-$t.log" 2>&1; then
      tail -n 60 "build-fuzz/replay-$t.log"
      echo "== $t: an input of $corpus fails" >&2
      status=1
    fi
  else
    mkdir -p "build-fuzz/corpus/$t" fuzz/findings
    echo "== $t: fuzzing for $seconds seconds"
    read -r -a extra <<<"${KX_FUZZ_ARGS:-}"
    "$program" "${limits[@]}" "${dict[@]}" "${extra[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="fuzz/findings/$t-" "build-fuzz/corpus/$t" "$corpus" || status=1
  fi
done
exit $status
