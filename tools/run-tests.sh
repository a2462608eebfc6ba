#!/usr/bin/env bash
# Builds wirepeek and runs the whole test suite: the release build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --workflow --preset default
cmake --workflow --preset sanitize
tools/check-package.sh
