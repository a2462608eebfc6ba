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

cmake --preset default >/dev/null
printf '%s\n' "${units[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet 2> >(grep -v 'warnings generated\.$' >&2) ||
  status=1
[ "$status" -eq 0 ] && echo "lint: ${#sources[@]} files formatted, ${#units[@]} translation units clean"
exit "$status"
