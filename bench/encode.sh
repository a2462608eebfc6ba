#!/usr/bin/env bash
# The encoder's benchmark: messages per second of `wirepeek --encode -l` on
# the JSON of the 100,000-packet log of bench/lines.sh, next to a Python
# script that packs the same messages with msgpack (bench/encode_msgpack.py),
# timed on the first SAMPLE lines of the JSON. Messages that end in an error
# (the log's packets are cut anywhere, also inside a message) hold no value
# and are left out of the JSON first. Each is timed ROUNDS times, the best
# run counting, by the wall clock and by processor time (user and system);
# the two sides take turns. Target: 20 times Python's rate.
# With INSTRUCTIONS=1, also callgrind's instructions a line for each side,
# which the machine's load does not move: the difference between runs on
# the first 50,000 and the first 100,000 lines, so that starting costs
# drop out.
#
#   [INSTRUCTIONS=1] bench/encode.sh [SAMPLE [ROUNDS]]
set -euo pipefail
cd "$(dirname "$0")/.."

sample=${1:-200000}
rounds=${2:-3}
tools/install-deps.sh bc libbenchmark-dev ${INSTRUCTIONS:+valgrind}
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
# The processor time of a run, user and system, which a busy machine moves
# less than the wall time, as waiting for a core does not count.
cpu_seconds() { local TIMEFORMAT='%3U + %3S'; { time "$@"; } 2>&1 | bc -l; }
# The best of ROUNDS runs, as a shared machine's load only ever slows a run.
# The two sides take turns, so that both meet the same spells of load.
best_pair() {
  local best_ours="" best_theirs="" time
  for _ in $(seq "$rounds"); do
    time=$("$1" encode_run)
    if [ -z "$best_ours" ] || [ "$(echo "$time < $best_ours" | bc -l)" -eq 1 ]; then best_ours=$time; fi
    time=$("$1" python_run)
    if [ -z "$best_theirs" ] || [ "$(echo "$time < $best_theirs" | bc -l)" -eq 1 ]; then best_theirs=$time; fi
  done
  echo "$best_ours $best_theirs"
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
read -r ours theirs < <(best_pair seconds)
read -r ours_cpu theirs_cpu < <(best_pair cpu_seconds)
rate=$(echo "$all / $ours" | bc -l)
python_rate=$(echo "$some / $theirs" | bc -l)
cpu_rate=$(echo "$all / $ours_cpu" | bc -l)
python_cpu_rate=$(echo "$some / $theirs_cpu" | bc -l)
printf '| time | JSON | messages | wirepeek --encode -l | messages/s | Python msgpack (first %d lines) | messages/s | x |\n' "$sample"
printf '|---|---|---:|---:|---:|---:|---:|---:|\n'
for row in "wall $ours $theirs $rate $python_rate" "processor $ours_cpu $theirs_cpu $cpu_rate $python_cpu_rate"; do
  read -r name a b r p <<<"$row"
  printf '| %s | %d bytes | %d | %.2f s | %.0f | %.2f s | %.0f | %.1f |\n' "$name" "$(stat -c %s "$work/json")" "$all" \
    "$a" "$r" "$b" "$p" "$(echo "$r / $p" | bc -l)"
done

if [ -n "${INSTRUCTIONS:-}" ]; then
  head -n 50000 "$work/json" >"$work/half"
  head -n 100000 "$work/json" >"$work/whole"
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ { print $4 }'
  }
  per_line() {
    local half whole
    half=$(instructions "$@" <"$work/half")
    whole=$(instructions "$@" <"$work/whole")
    echo $(((whole - half) / 50000))
  }
  ours=$(per_line "$binary" --encode -l)
  theirs=$(per_line "$python" bench/encode_msgpack.py)
  printf '\n| instructions a line | wirepeek --encode -l | Python msgpack | x |\n|---|---:|---:|---:|\n'
  printf '| lines 50,001 to 100,000 | %d | %d | %.1f |\n' "$ours" "$theirs" "$(echo "$theirs / $ours" | bc -l)"
fi
