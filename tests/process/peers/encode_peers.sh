#!/usr/bin/env bash
# --encode against two independent MessagePack libraries, through the real
# program: packets that Python's msgpack packs in the shortest forms come
# back byte for byte from their --json; and Python's msgpack and npm's
# @msgpack/msgpack decode every packet the encoder writes, from that JSON
# and from hand-written lines, to the values the JSON gives.
# Usage: encode_peers.sh BINARY
set -euo pipefail
binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
# The Debian interpreter, which python3-msgpack is installed for.
python=/usr/bin/python3
[ -d "$root/tools/node-peers/node_modules/@msgpack/msgpack" ] ||
  { echo "encode_peers: run tools/install-deps.sh for @msgpack/msgpack" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" "$here/msgpack_peer.py" make >"$work/packed"
"$binary" --json -l -i "$work/packed" >"$work/json"
"$binary" --encode -l -i "$work/json" >"$work/encoded"
if ! cmp -s "$work/packed" "$work/encoded"; then
  echo "encode_peers: packets differ from msgpack.packb's:" >&2
  diff "$work/packed" "$work/encoded" >&2 || true
  exit 1
fi

cat "$work/json" "$here/hand_written.jsonl" >"$work/all.json"
"$binary" --encode -l -i "$work/all.json" >"$work/all"
"$python" "$here/msgpack_peer.py" check "$work/all.json" "$work/all" >"$work/expected.json"
node "$here/msgpack_peer.mjs" "$work/expected.json" "$work/all"
