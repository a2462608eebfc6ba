#!/usr/bin/env bash
# The encoder's benchmark: messages per second of `wirepeek --encode -l` on
# the JSON of the 100,000-packet log of bench/lines.sh, next to a Python
# script that packs the same messages with msgpack (bench/encode_msgpack.py),
# timed on the first SAMPLE lines of the JSON. Messages that end in an error
# (the log's packets are cut anywhere, also inside a message) hold no value
# and are left out of the JSON first. Each is timed ROUNDS times, the best
# run counting. Target: 20 times Python's rate.
#
#   bench/encode.sh [SAMPLE [ROUNDS]]
set -euo pipefail
cd "$(dirname "$0")/.."

sample=${1:-200000}
rounds=${2:-3}
tools/install-deps.sh bc libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 >/dev/null
binary=$PWD/build/bench/wirepeek
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/make_workloads "$work"
awk -v packets=100000 '{ for (i = 1; i <= packets; i++) print substr($0, 1, 4 * (2 + (i * 7919) % 499)) }' \
  "$work/W2.b64" >"$work/log"
"$binary" --json -l -i "$work/log" | grep -v ',"errors":\[' >"$work/json"
head -n "$sample" "$work/json" >"$work/sample"

seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
# The best of ROUNDS runs, as a shared machine's load only ever slows a run.
best() {
  local best="" time
  for _ in $(seq "$rounds"); do
    time=$(seconds "$@")
    if [ -z "$best" ] || [ "$(echo "$time < $best" | bc -l)" -eq 1 ]; then best=$time; fi
  done
  echo "$best"
}
messages() { grep -c '"kind":"\(update\|rtt re\)' "$1"; }
encode_run() { "$binary" --encode -l -i "$work/json" >/dev/null; }
python_run() { "$python" bench/encode_msgpack.py <"$work/sample" >/dev/null; }

# Both write the same packets.
"$binary" --encode -l -i "$work/sample" >"$work/ours"
"$python" bench/encode_msgpack.py <"$work/sample" >"$work/theirs"
cmp -s "$work/ours" "$work/theirs" || echo "warning: the packets of the two differ" >&2

all=$(messages "$work/json")
some=$(messages "$work/sample")
ours=$(best encode_run)
theirs=$(best python_run)
rate=$(echo "$all / $ours" | bc -l)
python_rate=$(echo "$some / $theirs" | bc -l)
printf '| JSON | messages | wirepeek --encode -l | messages/s | Python msgpack (first %d lines) | messages/s | x |\n' "$sample"
printf '|---|---:|---:|---:|---:|---:|---:|\n'
printf '| %d bytes | %d | %.2f s | %.0f | %.2f s | %.0f | %.1f |\n' "$(stat -c %s "$work/json")" "$all" "$ours" "$rate" \
  "$theirs" "$python_rate" "$(echo "$rate / $python_rate" | bc -l)"
