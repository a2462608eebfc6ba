#!/usr/bin/env bash
# Builds wirepeek and runs the whole test suite: the release build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --workflow --preset default
# Formatting and clang-tidy, on the compilation database of the build above.
tools/lint.sh
cmake --workflow --preset sanitize
# About a minute of fuzzing per target, the targets side by side; any finding fails.
fuzz/run-all.sh 60
tools/check-package.sh
