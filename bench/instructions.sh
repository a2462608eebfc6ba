#!/usr/bin/env bash
# Instructions that callgrind counts for one whole run of wirepeek on each
# workload W1..W7, text and --json: the number to compare before and after
# a change to the walk, the renderers or the sinks. Deterministic, unlike
# wall time, so that a difference of 1 % is real.
#
#   bench/instructions.sh [BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh valgrind libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
binary=${1:-build/bench/wirepeek}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/make_workloads "$work"

count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

echo "| workload | text | --json |"
echo "|---|---:|---:|"
for workload in W1 W2 W3 W4 W5 W6 W7; do
  argument=$(<"$work/$workload.b64")
  echo "| $workload | $(count "$binary" "$argument") | $(count "$binary" --json "$argument") |"
done
