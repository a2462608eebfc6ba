#!/usr/bin/env bash
# The log benchmark: a log of 100,000 packets of mixed sizes (about 100 MB of
# Base64, prefixes of the scalar workload W2 from 8 to 2,000 characters, so
# that some end inside a message) decoded by one `wirepeek -l -i log`,
# against one process per packet: a shell loop of single runs and
# `xargs -n1`, both timed on the first SAMPLE lines and scaled to the log.
# Peak RSS is also taken with one 10 MB packet among the lines, against the
# bound of a few MiB plus two bytes per byte of the longest line.
#
#   bench/lines.sh [SAMPLE]
set -euo pipefail
cd "$(dirname "$0")/.."

sample=${1:-1000}
tools/install-deps.sh time bc
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
binary=$PWD/build/bench/wirepeek

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/make_workloads "$work"
awk -v packets=100000 '{ for (i = 1; i <= packets; i++) print substr($0, 1, 4 * (2 + (i * 7919) % 499)) }' \
  "$work/W2.b64" >"$work/log"
head -n "$sample" "$work/log" >"$work/sample"

seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
one_run() { "$binary" -l -i "$work/log" >/dev/null; }
loop_run() { while read -r packet; do "$binary" "$packet"; done <"$work/sample" >/dev/null; }
xargs_run() { xargs -n1 "$binary" <"$work/sample" >/dev/null; }

bytes=$(stat -c %s "$work/log")
lines=$(wc -l <"$work/log")
longest=$(awk '{ if (length($0) > n) n = length($0) } END { print n }' "$work/log")
whole=$(seconds one_run)
loop=$(echo "$(seconds loop_run) * $lines / $sample" | bc -l)
xargs=$(echo "$(seconds xargs_run) * $lines / $sample" | bc -l)
rss=$(/usr/bin/time -f %M "$binary" -l -i "$work/log" 2>&1 >/dev/null)
# 1,250,000 updates of 6 bytes each, 8 characters of Base64 apiece.
{
  head -n 1000 "$work/log"
  awk 'BEGIN { for (i = 0; i < 1250000; i++) printf "lAUAAswH"; print "" }'
  head -n 1000 "$work/log"
} >"$work/long.log"
long_rss=$(/usr/bin/time -f %M "$binary" -l -i "$work/long.log" 2>&1 >/dev/null)

printf '| log | packets | longest line | wirepeek -l | MB/s | peak RSS | shell loop (scaled) | x | xargs -n1 (scaled) | x |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
printf '| %d bytes | %d | %d | %.2f s | %.0f | %d KiB | %.1f s | %.0f | %.1f s | %.0f |\n' \
  "$bytes" "$lines" "$longest" "$whole" "$(echo "$bytes / 1000000 / $whole" | bc -l)" "$rss" \
  "$loop" "$(echo "$loop / $whole" | bc -l)" "$xargs" "$(echo "$xargs / $whole" | bc -l)"
printf '\nWith one 10,000,000-byte line among 2,000 others: peak RSS %d KiB (bound: 4 MiB + 2 x 10,000,000 bytes = %d KiB)\n' \
  "$long_rss" $((4096 + 2 * 10000000 / 1024))
