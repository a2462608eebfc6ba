#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Extra packages may be named as arguments (a benchmark or picture tool).
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=false
update_lists() {
  $updated || $sudo apt-get update -qq
  updated=true
}

# The major version that the unversioned clang package stands for, from the
# installed package or else from the package lists: the sanitizer and
# libFuzzer runtimes come in a package of that version.
clang_version() {
  local depends
  if dpkg-query -W -f='${Status}' clang 2>/dev/null | grep -q 'install ok installed'; then
    depends=$(dpkg-query -W -f='${Depends}' clang)
  else
    depends=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: //p')
  fi
  grep -o '^clang-[0-9]\+' <<<"$depends" | head -n 1 | cut -d- -f2 || true
}

version=$(clang_version)
if [ -z "$version" ]; then
  update_lists
  version=$(clang_version)
fi
[ -n "$version" ] || { echo "install-deps: no clang package in the package lists" >&2; exit 1; }

packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libdragonbox-dev libsimdjson-dev clang "libclang-rt-$version-dev" "$@")
# Peers of the traffic tests: selection against jq, statistics and CSV
# against Python, the README's recipes with GNU parallel.
packages+=(jq parallel python3 python3-msgpack)
# --encode: its JSON parser, and the MessagePack peers its tests compare with.
packages+=(rapidjson-dev python3-msgpack nodejs)
# Debian's nodejs comes without npm; some other builds of it bring their own.
command -v npm >/dev/null || packages+=(npm)
# --pcap: zlib for permessage-deflate, libpcap to check the capture reader against, tshark as
# the peer of its tests, and what tools/make-capture-fixtures.py makes the captures with.
packages+=(zlib1g-dev libpcap-dev tshark tcpdump python3-websockets python3-scapy)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  update_lists
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The npm peer of the encoder's tests.
"$(dirname "$0")/install-node-peers.sh"
