#!/usr/bin/env bash
# The whole-process benchmark: builds the release program, generates the
# workloads W1..W7 and prints one Markdown table row per workload.
#
#   bench/run.sh [ROUNDS [RUNS]]
#
# Wall times come from hyperfine, which runs wirepeek, the process floor
# (/bin/true with the same argument), the floor of a static tool (a
# statically linked no-op with the same argument) and `base64 -d` of the same
# text side by side, RUNS times each, in each of ROUNDS rounds; the ratios are
# the medians over the rounds of each round's ratio of medians. Many short
# rounds keep the commands of a round close in time on a busy machine. Write
# calls come from strace, peak RSS from GNU time and instructions from
# callgrind, into a pipe and, through `script`, on a pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-15}
runs=${2:-40}

tools/install-deps.sh hyperfine strace valgrind time jq libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

binary=build/bench/wirepeek
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/make_workloads "$work"
# hyperfine takes each command as one argument, which cannot be longer than
# the workload itself: one-letter names on PATH leave room for the packet.
mkdir "$work/bin"
ln -s "$PWD/$binary" "$work/bin/w"
ln -s /bin/true "$work/bin/t"
ln -s "$PWD/build/bench/bench/static_noop" "$work/bin/s"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Instructions that callgrind counts for one whole process.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

# The same for wirepeek with the text of file $1 as its argument and its
# standard output on a pseudo-terminal; the shell inside `script` reads the
# file, since no command line holds the packet and a command around it.
terminal_instructions() {
  local command
  command=$(printf '%q ' valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    --log-file="$work/callgrind.log" "$PWD/$binary")
  SHELL=/bin/bash script -qec "$command \"\$(<$(printf '%q' "$1"))\"" /dev/null </dev/null >/dev/null
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

millions() { awk -v n="$1" 'BEGIN { printf "%.3fM", n / 1e6 }'; }

echo "| workload | input bytes | output bytes | median wall | x floor | x static no-op | x base64 -d | write calls (limit) | peak RSS | instructions (floor) | on a terminal (x pipe) | instructions per output byte |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for workload in W1 W2 W3 W4 W5 W6 W7; do
  file="$work/$workload.b64"
  argument=$(<"$file")
  input=${#argument}
  output=$("$binary" "$argument" | wc -c)

  : >"$work/walls" && : >"$work/floor_ratios" && : >"$work/static_ratios" && : >"$work/base64_ratios"
  for ((round = 0; round < rounds; ++round)); do
    PATH="$work/bin:$PATH" hyperfine -N --style none --warmup 5 --runs "$runs" --export-json "$work/round.json" \
      -n wirepeek "w $argument" -n floor "t $argument" -n static "s $argument" -n base64 "base64 -d $file" \
      >/dev/null 2>&1
    jq -r '.results[0].median' "$work/round.json" >>"$work/walls"
    jq -r '.results[0].median / .results[1].median' "$work/round.json" >>"$work/floor_ratios"
    jq -r '.results[0].median / .results[2].median' "$work/round.json" >>"$work/static_ratios"
    jq -r '.results[0].median / .results[3].median' "$work/round.json" >>"$work/base64_ratios"
  done
  wall_ms=$(median <"$work/walls" | awk '{ printf "%.3f", $1 * 1000 }')
  floor_ratio=$(median <"$work/floor_ratios" | awk '{ printf "%.2f", $1 }')
  static_ratio=$(median <"$work/static_ratios" | awk '{ printf "%.2f", $1 }')
  base64_ratio=$(median <"$work/base64_ratios" | awk '{ printf "%.2f", $1 }')

  strace -f -qq -e trace=write,writev,pwrite64,pwritev -o "$work/strace.log" "$binary" "$argument" >/dev/null
  writes=$(wc -l <"$work/strace.log")
  write_limit=$(((output + 65535) / 65536 + 1))

  /usr/bin/time -f '%M' -o "$work/rss" "$binary" "$argument" >/dev/null
  rss_kib=$(tail -n 1 "$work/rss")

  program_instructions=$(instructions "$binary" "$argument")
  floor_instructions=$(instructions /bin/true "$argument")
  terminal=$(terminal_instructions "$file")
  terminal_ratio=$(awk -v t="$terminal" -v p="$program_instructions" 'BEGIN { printf "%.2f", t / p }')
  per_byte=$(awk -v i="$program_instructions" -v o="$output" 'BEGIN { printf "%.1f", i / o }')

  printf '| %s | %d | %d | %s ms | %s | %s | %s | %d (%d) | %d KiB | %s (%s) | %s (%s) | %s |\n' "$workload" \
    "$input" "$output" "$wall_ms" "$floor_ratio" "$static_ratio" "$base64_ratio" "$writes" "$write_limit" \
    "$rss_kib" "$(millions "$program_instructions")" "$(millions "$floor_instructions")" \
    "$(millions "$terminal")" "$terminal_ratio" "$per_byte"
done
