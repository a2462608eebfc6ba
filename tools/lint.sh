#!/usr/bin/env bash
# Fails when a C++ file of the project does not follow .clang-format, or when
# clang-tidy warns about one under .clang-tidy. Files outside the default
# build (fuzz/, bench/) borrow the compile flags of their nearest neighbour
# in its compilation database; headers are checked through their includers.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh clang-format clang-tidy libbenchmark-dev
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cc' '*.h')
mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep '\.cc$')

status=0
clang-format --dry-run -Werror "${sources[@]}" || status=1

# Includes point only down the layers, as HACKING.md draws them: a folder
# may include its own files and those of lower ranks, never a peer's or a
# higher one's. Tests, fuzz targets and benchmarks may include anything.
declare -A rank=([base]=0 [text]=1 [msgpack]=1 [sink]=2 [os]=3 [input]=4 [walk]=4 [render]=5 [encode]=6
  [cli]=7 [testing]=8)
for file in "${sources[@]}"; do
  folder=${file%%/*}
  [ -n "${rank[$folder]+set}" ] || continue
  while IFS= read -r included; do
    target=${included%%/*}
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]+set}" ] || [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "$file: includes \"$included\", which is not below $folder/" >&2
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done

cmake --preset default >/dev/null
printf '%s\n' "${units[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet 2> >(grep -v 'warnings generated\.$' >&2) ||
  status=1
[ "$status" -eq 0 ] && echo "lint: ${#sources[@]} files formatted, ${#units[@]} translation units clean"
exit "$status"
