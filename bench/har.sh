#!/usr/bin/env bash
# The HAR benchmark: an export of about 100 MB with 100,000 WebSocket
# messages (bench/make_har.py: 10 connections, one message in ten text),
# decoded by `wirepeek --har` against the route the README's recipe took
# before it, `jq -r` extracting the binary messages' data into `wirepeek -l`;
# wall time (best of ROUNDS), MB of HAR per second and peak RSS (GNU time;
# for the jq route, jq's and wirepeek's). Both routes must print the same
# packets. Then the HAR reader alone on the same file, and the two
# header-only JSON SAX readers (bench/har_parsers.cc): rapidjson, which the
# HAR reader uses, and nlohmann/json.
#
#   bench/har.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-3}
tools/install-deps.sh time bc jq python3-msgpack nlohmann-json3-dev
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
binary=$PWD/build/bench/wirepeek

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
har=$work/session.har
/usr/bin/python3 bench/make_har.py "$har"
bytes=$(stat -c %s "$har")
binaries=$(grep -c '"opcode": 2' "$har")
messages=$(grep -c '"opcode": ' "$har")
filter='.log.entries[]._webSocketMessages[]? | select(.opcode == 2) | .data'

# The same packets, separators aside.
cmp <("$binary" --har "$har" | grep -av '^==> ') <(jq -r "$filter" "$har" | "$binary" -l | grep -av '^==> line ') ||
  { echo "har.sh: --har and the jq route print different packets" >&2; exit 1; }

best() {
  local best="" start end took
  for _ in $(seq "$rounds"); do
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  echo "$best"
}
har_run() { "$binary" --har "$har" >/dev/null; }
json_run() { "$binary" --json --har "$har" >/dev/null; }
jq_run() { jq -r "$filter" "$har" | "$binary" -l >/dev/null; }
har_time=$(best har_run)
json_time=$(best json_run)
jq_time=$(best jq_run)
har_rss=$(/usr/bin/time -f %M "$binary" --har "$har" 2>&1 >/dev/null)
jq_rss=$(/usr/bin/time -f %M jq -r "$filter" "$har" 2>&1 >/dev/null)
lines_rss=$(jq -r "$filter" "$har" | /usr/bin/time -f %M "$binary" -l 2>&1 >/dev/null)

mbps() { echo "$bytes / 1000000 / $1" | bc -l; }
printf '| HAR | messages (binary) | route | wall (best of %d) | MB/s | peak RSS |\n' "$rounds"
printf '|---|---:|---|---:|---:|---:|\n'
printf '| %d bytes | %d (%d) | wirepeek --har | %.2f s | %.0f | %d KiB |\n' "$bytes" "$messages" "$binaries" \
  "$har_time" "$(mbps "$har_time")" "$har_rss"
printf '| | | wirepeek --json --har | %.2f s | %.0f | |\n' "$json_time" "$(mbps "$json_time")"
printf '| | | jq -r \\| wirepeek -l | %.2f s | %.0f | %d KiB + %d KiB |\n' "$jq_time" "$(mbps "$jq_time")" \
  "$jq_rss" "$lines_rss"
printf '\n--har against the jq route: %.1f times as fast\n\n' "$(echo "$jq_time / $har_time" | bc -l)"

if [ -x build/bench/bench/har_parsers ]; then
  # The fastest of ROUNDS runs each; its time is in the fourth field.
  for parser in reader rapidjson nlohmann; do
    for _ in $(seq "$rounds"); do
      line=$(/usr/bin/time -f %M -o "$work/rss" build/bench/bench/har_parsers "$parser" "$har")
      echo "$line, peak RSS $(cat "$work/rss") KiB"
    done | sort -t, -k4 -g | head -n 1
  done
fi
