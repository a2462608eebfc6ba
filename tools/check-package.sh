#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it: the files
# it holds, its name and version, that dpkg installs it (into a private root,
# against this machine's installed packages), that the installed program
# prints what the README and the manual page show, and that the page renders
# without warnings.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh dpkg-dev groff-base man-db
cmake --workflow --preset package

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
arch=$(dpkg --print-architecture)
deb="build/default/wirepeek_${version}_${arch}.deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

expected_files='./usr/
./usr/bin/
./usr/bin/wirepeek
./usr/share/
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/wirepeek.1'
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sort)
[ "$files" = "$expected_files" ] || fail "unexpected file list in $deb:"$'\n'"$files"

[ "$(dpkg-deb -f "$deb" Package)" = wirepeek ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"

# A dpkg database that knows this machine's packages, so that Depends is
# checked for real (whatever the binary links against), and whose file lists
# are empty.
admin="$work/root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates"
cp /var/lib/dpkg/status "$admin/status"
(cd "$admin/info" && dpkg-query -W -f='${binary:Package}.list\n' | xargs touch)
force=()
[ "$(id -u)" -eq 0 ] || force=(--force-not-root)
dpkg --root="$work/root" "${force[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$work/dpkg.log")"

printf 'Packet update '\''5'\'' at 00:00:00:\r\nTopic set to: True\r\n' >"$work/expected"
"$work/root/usr/bin/wirepeek" lAUAAMM= >"$work/actual"
cmp -s "$work/expected" "$work/actual" || fail "the installed wirepeek printed: $(od -c "$work/actual")"
tools/check-examples.sh "$work/root/usr/bin/wirepeek"

page="$work/root/usr/share/man/man1/wirepeek.1"
grep -q "\"wirepeek $version\"" "$page" || fail "the manual page does not carry version $version"
groff -man -ww -z "$page" 2>"$work/groff.log"
[ ! -s "$work/groff.log" ] || fail "groff warns: $(cat "$work/groff.log")"
man --warnings -l "$page" >/dev/null 2>"$work/man.log"
[ ! -s "$work/man.log" ] || fail "man warns: $(cat "$work/man.log")"

echo "check-package: $deb is good"
