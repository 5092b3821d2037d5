#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole test suite.
# Usage: scripts/test.sh [PRESET...]   (default: release; e.g. "release asan")
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
[ $# -gt 0 ] || set -- release
for preset in "$@"; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
