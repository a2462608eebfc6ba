#!/usr/bin/env bash
# The capture route against the tshark route on WebSocket traffic made at
# bench time (bench/make-capture.py, into a temporary directory): MB of
# capture per second, the ratio, and peak RSS, for a 3 MB and a SIZE MB
# capture (100 by default), so that RSS can be seen not to grow with size.
# Usage: bench/capture.sh [BINARY [SIZE_MB]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/default/wirepeek}")
size=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds and peak RSS (KiB) of a shell command, its output to /dev/null.
measure() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/time" bash -c "$1" >/dev/null
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf("%.3f", b - a) }') $(cat "$work/time")"
}

printf '%-10s %-9s %10s %10s %12s\n' capture route seconds "MB/s" "peak RSS KiB"
for mb in 3 "$size"; do
  capture="$work/traffic-$mb.pcap"
  /usr/bin/python3 "$root/bench/make-capture.py" "$mb" "$capture"
  bytes=$(stat -c %s "$capture")
  read -r ours ours_rss < <(measure "'$binary' --pcap '$capture'")
  # tshark's pipeline: its peak is tshark's, the larger of the two.
  read -r theirs theirs_rss < <(measure "tshark -n -r '$capture' -Y websocket -T fields -e data.data 2>/dev/null |
    tr ',' '\n' | '$binary' -l -x")
  for route in wirepeek tshark; do
    if [ $route = wirepeek ]; then s=$ours; rss=$ours_rss; else s=$theirs; rss=$theirs_rss; fi
    printf '%-10s %-9s %10s %10s %12s\n' "${mb} MB" "$route" "$s" \
      "$(awk -v b="$bytes" -v s="$s" 'BEGIN { printf("%.1f", (s > 0 ? b / 1e6 / s : 0)) }')" "$rss"
  done
  echo "ratio (${mb} MB): $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf("%.1fx", (a > 0 ? b / a : 0)) }')"
done
