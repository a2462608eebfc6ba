#!/usr/bin/env bash
# Makes doc/screenshot.png, a picture of what a person sees: the release
# binary run in a terminal (tmux) on a few packets, the pane captured with
# its colours, turned into HTML by aha and shot by headless Chromium.
# Not part of the test run, since it needs a browser.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh tmux aha chromium fonts-dejavu-core
cmake --preset default >/dev/null
cmake --build --preset default --target wirepeek >/dev/null

# Two updates, an RTT response, a raw payload that holds a map, and an
# invalid data type code; the README shows the same runs as text.
packets=(
  lAUAAMOUBs4AmJaABKVoZWxsbw==
  lP8qAs8ABgokGCAiQA==
  lAfOATEtAAXEGoOlc3BlZWTKP8AAAKR0YWdzkqFhoWKib2vA
  lAUABsM=
)
columns=100
rows=40

work=$(mktemp -d)
server="wirepeek-screenshot-$$"
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

{
  for packet in "${packets[@]}"; do
    # The prompt in the terminal's own colour: wirepeek leaves white set.
    printf 'printf '\''\\033[0m$ wirepeek %s\\n'\''\n' "$packet"
    printf '%q %q\n' "$PWD/build/default/wirepeek" "$packet"
  done
  printf 'printf '\''\\033[0m'\''\ntouch %q\n' "$work/done"
} >"$work/session.sh"

tmux -L "$server" -f /dev/null new-session -d -x "$columns" -y "$rows" "bash $work/session.sh; exec sleep 600"
for _ in $(seq 100); do
  [ -e "$work/done" ] && break
  sleep 0.1
done
[ -e "$work/done" ] || { echo "make-screenshot: the session did not finish" >&2; exit 1; }
tmux -L "$server" capture-pane -p -e -t 0 >"$work/pane.ansi"

# Drop the pane's empty rows below the last run.
lines=$(awk 'NF { last = NR } END { print last }' "$work/pane.ansi")
head -n "$lines" "$work/pane.ansi" >"$work/runs.ansi"

line_height=20
padding=16
# The sixteen console colours as a terminal shows them, on a dark background.
{
  cat <<EOF
<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
body { margin: 0; padding: ${padding}px; background: #0c0c0c; color: #cccccc; }
pre { margin: 0; font: 15px/${line_height}px "DejaVu Sans Mono", monospace; }
.red { color: #c50f1f; } .green { color: #13a10e; } .yellow { color: #c19c00; }
.blue { color: #0037da; } .purple { color: #881798; } .cyan { color: #3a96dd; }
.white { color: #cccccc; } .highlighted.dimgray { color: #767676; }
.highlighted.red { color: #e74856; } .highlighted.green { color: #16c60c; }
.highlighted.yellow { color: #f9f1a5; } .highlighted.blue { color: #3b78ff; }
.highlighted.purple { color: #b4009e; } .highlighted.cyan { color: #61d6d6; }
.highlighted.white { color: #f2f2f2; }
</style></head><body><pre>
EOF
  # Classes rather than inline styles, so that the palette above applies.
  aha --stylesheet --no-header <"$work/runs.ansi"
  echo '</pre></body></html>'
} >"$work/page.html"

sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
# DejaVu Sans Mono at 15px is 9px wide; two spare columns.
longest=$(sed 's/\x1b\[[0-9;]*m//g' "$work/runs.ansi" | awk '{ if (length > m) m = length } END { print m }')
width=$(((longest + 2) * 9 + 2 * padding))
height=$((lines * line_height + 2 * padding))
chromium --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
  --disable-sync --user-data-dir="$work/profile" "${sandbox[@]}" --hide-scrollbars \
  --window-size="$width,$height" --screenshot="$work/screenshot.png" "file://$work/page.html" \
  >"$work/chromium.log" 2>&1 || { cat "$work/chromium.log" >&2; exit 1; }
mkdir -p doc
cp "$work/screenshot.png" doc/screenshot.png
echo "make-screenshot: wrote doc/screenshot.png (${width}x${height})"
