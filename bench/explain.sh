#!/usr/bin/env bash
# The annotated dump's benchmark on W2, W4 and W6, as text and as --json:
# MB of packet per second in process (Google Benchmark, best and median of
# ROUNDS runs; target 100), and what the machine's load does not move:
# instructions of one whole `wirepeek --explain` run (callgrind) and its
# branch misses in cachegrind's model of a predictor, which stand for most
# of what the dump's time does not owe to instructions (the model is a
# simple one: where code only moves, its count moves by up to a fifth, so
# only a change of a branch itself shows in it). With a second
# binary, both go through the same rounds in turns, the binary last built
# second.
#
#   bench/explain.sh [ROUNDS [OLD_BINARY OLD_BENCHMARK]]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
tools/install-deps.sh valgrind libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
binaries=(${2:+"$2"} build/bench/wirepeek)
benchmarks=(${3:+"$3"} build/bench/bench/wirepeek_bench)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/make_workloads "$work"

# The best and the median of each benchmark's rates over the rounds.
for _ in $(seq "$rounds"); do
  for benchmark in "${benchmarks[@]}"; do
    "$benchmark" --benchmark_filter=Explain --benchmark_min_time=0.2 --benchmark_format=csv 2>/dev/null |
      awk -F, -v who="$benchmark" '/^"Explain/ { gsub(/"/, "", $1); print who, $1, $6 / 1e6 }' >>"$work/rates"
  done
done
echo "| binary | run | MB/s best | MB/s median | instructions | branch misses |"
echo "|---|---|---:|---:|---:|---:|"
for index in "${!binaries[@]}"; do
  binary=${binaries[$index]}
  for workload in W2 W4 W6; do
    for mode in Text Json; do
      rates=$(awk -v who="${benchmarks[$index]}" -v name="Explain/$mode/$workload" '$1 == who && $2 == name { print $3 }' \
        "$work/rates" | sort -n)
      best=$(tail -n 1 <<<"$rates")
      median=$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' <<<"$rates")
      flags=()
      if [ "$mode" = Json ]; then flags=(--json); fi
      valgrind --tool=cachegrind --cache-sim=no --branch-sim=yes --cachegrind-out-file=/dev/null \
        "$binary" --explain "${flags[@]}" "$(<"$work/$workload.b64")" >/dev/null 2>"$work/log"
      instructions=$(sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' "$work/log")
      misses=$(sed -n 's/.*Mispredicts: *\([0-9,]*\).*/\1/p' "$work/log")
      printf '| %s | %s %s | %.1f | %.1f | %s | %s |\n' "$binary" "$workload" "${flags[0]:-text}" "$best" "$median" \
        "$instructions" "$misses"
    done
  done
done
