#!/usr/bin/env bash
# Instructions per message of the JSON renderer beside the text renderer, on
# each workload: callgrind counts the rendering of the decoded frame alone
# (the walk, the renderer and the sink, into a discarding device). A last
# row counts whole runs of `wirepeek -l` and `wirepeek --json -l` on the
# 100,000-packet log of bench/lines.sh, per message printed.
#
#   bench/json-vs-text.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh valgrind libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

binary=build/bench/bench/render_instructions
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions inside RenderFrame, and the run's own line.
count() {
  valgrind --tool=callgrind --toggle-collect='*RenderFrame*' --callgrind-out-file="$work/out" \
    "$binary" "$1" "$2" >"$work/stdout" 2>"$work/log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

echo "| workload | messages | text output bytes | JSON output bytes | text instructions per message | JSON instructions per message | JSON / text |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for workload in W1 W2 W3 W4 W5 W6 W7; do
  text=$(count "$workload" text)
  text_line=$(<"$work/stdout")
  json=$(count "$workload" json)
  json_line=$(<"$work/stdout")
  messages=${text_line%% messages*}
  text_bytes=$(sed 's/.*, \([0-9]*\) output.*/\1/' <<<"$text_line")
  json_bytes=$(sed 's/.*, \([0-9]*\) output.*/\1/' <<<"$json_line")
  awk -v w="$workload" -v m="$messages" -v tb="$text_bytes" -v jb="$json_bytes" -v t="$text" -v j="$json" \
    'BEGIN { printf "| %s | %d | %d | %d | %.0f | %.0f | %.2f |\n", w, m, tb, jb, t / m, j / m, j / t }'
done

# The log of bench/lines.sh; its messages are the update and RTT objects of
# the JSON run.
build/bench/bench/make_workloads "$work" >/dev/null
awk -v packets=100000 '{ for (i = 1; i <= packets; i++) print substr($0, 1, 4 * (2 + (i * 7919) % 499)) }' \
  "$work/W2.b64" >"$work/log"
whole() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" build/bench/wirepeek "$@" -l -i "$work/log" \
    >"$work/stdout" 2>"$work/log.callgrind"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log.callgrind"
}
text=$(whole)
text_bytes=$(stat -c %s "$work/stdout")
json=$(whole --json)
json_bytes=$(stat -c %s "$work/stdout")
messages=$(grep -c '"kind":"\(update\|rtt request\|rtt response\)"' "$work/stdout")
awk -v m="$messages" -v tb="$text_bytes" -v jb="$json_bytes" -v t="$text" -v j="$json" \
  'BEGIN { printf "| log | %d | %d | %d | %.0f | %.0f | %.2f |\n", m, tb, jb, t / m, j / m, j / t }'
