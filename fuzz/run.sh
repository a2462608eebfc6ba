#!/usr/bin/env bash
# Usage: fuzz/run.sh TARGET SECONDS [libFuzzer flag...]
# Builds the fuzz targets if needed, then fuzzes TARGET (command_line,
# decoder, front_end, text_forms, json, har, encode or capture) for SECONDS on a copy of its seed
# corpus outside the repo, in $FUZZ_WORK_DIR or a new directory under /tmp.
# Fails on any finding (crash, sanitizer report, leak, timeout or
# out-of-memory); the input is kept there.
# $FUZZ_BUILD_DIR, if set, builds there instead of build/fuzz, so that a long
# run's binaries stay as they are while others rebuild the shared tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 TARGET SECONDS [libFuzzer flag...]" >&2; exit 2; }
target=$1
seconds=$2
shift 2
[ -d "$root/fuzz/corpus/$target" ] || { echo "no such fuzz target: $target" >&2; exit 2; }

build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
# Runs of several targets at once share one build.
mkdir -p "$build"
build_log=$(mktemp)
if ! flock "$build/.build-lock" \
  sh -c "cd '$root' && cmake --preset fuzz -B '$build' && cmake --build '$build'" >"$build_log" 2>&1; then
  cat "$build_log" >&2
  exit 1
fi
rm -f "$build_log"

work=${FUZZ_WORK_DIR:-}
keep_work=${work:+yes}
[ -n "$work" ] || work=$(mktemp -d "/tmp/wirepeek-fuzz-$target.XXXXXX")
mkdir -p "$work/corpus"
cp -n "$root/fuzz/corpus/$target"/* "$work/corpus/"
options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/")
[ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")

echo "fuzzing $target for $seconds s in $work"
status=0
"$build/fuzz/${target}_fuzzer" "${options[@]}" "$@" "$work/corpus" >"$work/log" 2>&1 || status=$?
# The last progress line holds the executions so far, also with -fork.
grep -aE '^#[0-9]+' "$work/log" | tail -n 1 | sed "s/^/$target: /" || true
if [ "$status" -ne 0 ]; then
  tail -n 40 "$work/log" >&2
  ls "$work" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' >&2 || true
  echo "$target: finding (exit $status), log in $work/log" >&2
elif [ -z "$keep_work" ]; then
  rm -rf "$work"
fi
exit "$status"
