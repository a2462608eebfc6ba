#!/usr/bin/env bash
# Installs the npm packages that the tests use as peers (tools/node-peers,
# locked by its package-lock.json) into tools/node-peers/node_modules, which
# git ignores, when they are missing.
set -euo pipefail
cd "$(dirname "$0")/node-peers"
[ -d node_modules/@msgpack/msgpack ] && exit 0
npm ci --no-audit --no-fund --loglevel=error
