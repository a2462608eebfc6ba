#!/usr/bin/env bash
# The traffic benchmark, on the 100,000-packet log of bench/lines.sh:
# --topic selecting one topic of many against the unselected text run and
# against `--json | jq`, --stats against the unselected text run, and GNU
# parallel on every core against one process. Wall times are the median of
# RUNS runs; MB/s is of the log's bytes; peak RSS is GNU time's. The
# instructions of the first 10,000 lines come from callgrind, which the
# machine's load does not move.
#
#   bench/traffic.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
tools/install-deps.sh time bc valgrind jq parallel
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
binary=$PWD/build/bench/wirepeek

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/make_workloads "$work"
awk -v packets=100000 '{ for (i = 1; i <= packets; i++) print substr($0, 1, 4 * (2 + (i * 7919) % 499)) }' \
  "$work/W2.b64" >"$work/log"
head -n 10000 "$work/log" >"$work/sample"
bytes=$(stat -c %s "$work/log")
# The topic with the most messages, and how many topics there are.
topics=$("$binary" -l --stats --json -i "$work/log" | jq -s -r '[.[] | select(.kind == "topic")] | length')
topic=$("$binary" -l --stats --json -i "$work/log" |
  jq -s -r '[.[] | select(.kind == "topic")] | max_by(.messages) | .topic')
share=$("$binary" -l --stats --json -i "$work/log" |
  jq -s -r --argjson t "$topic" '(.[] | select(.kind == "topic" and .topic == $t) | .messages) / (.[-1].messages) * 100')

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
seconds() {
  local i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    bash -c "$1" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
  done | median
}
rss() { /usr/bin/time -f %M bash -c "exec $1" 2>&1 >/dev/null | tail -n 1; }
# shellcheck disable=SC2086 # the command's words are its arguments
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null $1 2>&1 >/dev/null | sed -n 's/.*Collected : *//p'
}

text="$binary -l -i $work/log"
declare -A commands=(
  [text]="$text"
  [topic]="$binary -l --topic=$topic -i $work/log"
  [jq]="$binary --json -l -i $work/log | jq -c 'select(.topic == $topic)'"
  [stats]="$binary -l --stats -i $work/log"
  [parallel]="parallel --pipepart -a $work/log --keep-order --block 10M $binary -l"
)
declare -A sample=(
  [text]="$binary -l -i $work/sample"
  [topic]="$binary -l --topic=$topic -i $work/sample"
  [stats]="$binary -l --stats -i $work/sample"
)
base=$(seconds "$text")
printf 'log: %d bytes, 100000 packets, %d topics; topic %s holds %.1f%% of the messages; %d cores\n\n' \
  "$bytes" "$topics" "$topic" "$share" "$(nproc)"
printf '| run | wall | MB/s | x text run | peak RSS | instructions, first 10,000 lines |\n'
printf '|---|---:|---:|---:|---:|---:|\n'
for name in text topic jq stats parallel; do
  wall=$([ "$name" = text ] && echo "$base" || seconds "${commands[$name]}")
  count=""
  [ -n "${sample[$name]:-}" ] && count=$(instructions "${sample[$name]}")
  memory=$([ "$name" = jq ] || [ "$name" = parallel ] && echo "-" || echo "$(rss "${commands[$name]}") KiB")
  shown=${commands[$name]//$work\//}
  printf '| `%s` | %.3f s | %.0f | %.2f | %s | %s |\n' "${shown//$binary/wirepeek}" "$wall" \
    "$(echo "$bytes / 1000000 / $wall" | bc -l)" "$(echo "$base / $wall" | bc -l)" "$memory" "$count"
done
