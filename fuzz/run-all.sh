#!/usr/bin/env bash
# Usage: fuzz/run-all.sh SECONDS
# Fuzzes every target for SECONDS, all at once, and fails if any finds anything.
set -euo pipefail
cd "$(dirname "$0")"
[ $# -eq 1 ] || { echo "usage: $0 SECONDS" >&2; exit 2; }
start=$SECONDS
targets=(command_line decoder front_end text_forms json har encode capture)
pids=()
for target in "${targets[@]}"; do
  ./run.sh "$target" "$1" &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || { echo "fuzz target ${targets[$i]} failed" >&2; failed=1; }
done
echo "fuzzing took $((SECONDS - start)) s"
exit "$failed"
