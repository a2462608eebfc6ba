#!/usr/bin/env bash
# Runs every example of the README and the manual page, a line
# "$ COMMAND" whose command runs wirepeek and the lines it prints, through
# the given binary and fails when the output differs from what the document
# shows. Commands run in bash in an empty directory, with the binary first on
# the PATH; only their standard output is compared.
# Usage: tools/check-examples.sh BINARY
set -euo pipefail
binary=$(realpath "$1")
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/scratch"
ln -s "$binary" "$work/bin/wirepeek"
status=0

for document in README.md doc/wirepeek.1.in; do
  runs="$work/$(basename "$document")"
  mkdir -p "$runs"
  # A run ends at the end of its code block or at the next prompt.
  sed 's/\\(aq/'\''/g; s/\\-/-/g; s/\\e/\\/g' "$document" | awk -v runs="$runs" '
    /^\$ / && /(^\$ |[|&;] *)wirepeek( |$)/ { n++; run = runs "/" n; print substr($0, 3) > (run ".command"); printf "" > (run ".expected"); next }
    /^```/ || /^\.EE/ || /^\$ / { run = ""; next }
    run != "" { print > (run ".expected") }'
  count=0
  for command in "$runs"/*.command; do
    [ -e "$command" ] || break
    count=$((count + 1))
    (cd "$work/scratch" && PATH="$work/bin:$PATH" bash -c "$(cat "$command")" || true) |
      tr -d '\r' >"${command%.command}.actual"
    if ! cmp -s "${command%.command}.expected" "${command%.command}.actual"; then
      echo "check-examples: $document: $(cat "$command") prints otherwise:" >&2
      diff "${command%.command}.expected" "${command%.command}.actual" >&2 || true
      status=1
    fi
  done
  [ "$count" -gt 0 ] || { echo "check-examples: no examples found in $document" >&2; status=1; }
  echo "check-examples: $document: $count runs"
done
exit "$status"
