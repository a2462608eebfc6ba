#!/usr/bin/env bash
# Runs every example of the README and the manual page, a line
# "$ wirepeek PACKET" and the lines it prints, through the given binary and
# fails when the output differs from what the document shows.
# Usage: tools/check-examples.sh BINARY
set -euo pipefail
binary=$(realpath "$1")
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

for document in README.md doc/wirepeek.1.in; do
  runs="$work/$(basename "$document")"
  mkdir -p "$runs"
  # A run ends at the end of its code block or at the next prompt.
  sed 's/\\(aq/'\''/g; s/\\-/-/g' "$document" | awk -v runs="$runs" '
    /^\$ wirepeek / { n++; run = runs "/" n; print substr($0, 12) > (run ".packet"); printf "" > (run ".expected"); next }
    /^```/ || /^\.EE/ || /^\$ / { run = ""; next }
    run != "" { print > (run ".expected") }'
  count=0
  for packet in "$runs"/*.packet; do
    [ -e "$packet" ] || break
    count=$((count + 1))
    "$binary" "$(cat "$packet")" | tr -d '\r' >"${packet%.packet}.actual"
    if ! cmp -s "${packet%.packet}.expected" "${packet%.packet}.actual"; then
      echo "check-examples: $document: wirepeek $(cat "$packet") prints otherwise:" >&2
      diff "${packet%.packet}.expected" "${packet%.packet}.actual" >&2 || true
      status=1
    fi
  done
  [ "$count" -gt 0 ] || { echo "check-examples: no examples found in $document" >&2; status=1; }
  echo "check-examples: $document: $count runs"
done
exit "$status"
