#!/usr/bin/env bash
# Usage: fuzz/coverage.sh [CORPUS_ROOT]
# Replays corpora through the fuzz targets built for line coverage (outside
# the repo, in $FUZZ_COVERAGE_DIR or /tmp/wirepeek-fuzz-coverage) and reports
# the line coverage of the library folders. CORPUS_ROOT holds one
# directory of inputs per target; the default is the seeds in fuzz/corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpora=$(cd "${1:-$root/fuzz/corpus}" && pwd)
build=${FUZZ_COVERAGE_DIR:-/tmp/wirepeek-fuzz-coverage}

"$root/tools/install-deps.sh" llvm-14
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DWIREPEEK_FUZZ=ON -DWIREPEEK_FUZZ_COVERAGE=ON -DWIREPEEK_BUILD_TESTS=OFF -DWIREPEEK_STATIC=OFF >/dev/null
cmake --build "$build" >"$build/build.log" || { cat "$build/build.log" >&2; exit 1; }

rm -rf "$build/profiles"
mkdir -p "$build/profiles"
objects=()
for target in command_line decoder front_end text_forms json capture explain; do
  binary=$build/fuzz/${target}_fuzzer
  objects+=(-object "$binary")
  # Inputs named one by one are only run, never added to a corpus.
  find "$corpora/$target/" -type f -print0 |
    LLVM_PROFILE_FILE="$build/profiles/$target-%p.profraw" xargs -0 -r -n 500 "$binary" >/dev/null 2>&1
done
llvm-profdata-14 merge -sparse "$build"/profiles/*.profraw -o "$build/merged.profdata"
llvm-cov-14 report "${objects[@]:1}" -instr-profile="$build/merged.profdata" \
  "$root"/{base,text,msgpack,sink,os,input,walk,render,cli}
