#!/usr/bin/env bash
# Sets up the machine, builds b64ed and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target b64ed
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "b64ed is built (build/release/ui/b64ed) but there is no display to show its window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  exit 1
fi
exec build/release/ui/b64ed
