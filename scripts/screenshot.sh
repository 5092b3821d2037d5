#!/usr/bin/env bash
# Takes docs/screenshot.png: b64ed in a real X server (Xvfb) with a window manager, after a
# user has typed into both boxes and pressed Encrypt/Decrypt.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
[ -x "$build/ui/b64ed" ] || { echo "build $build/ui/b64ed first (scripts/run.sh or cmake --build --preset release)" >&2; exit 1; }

display=:97
Xvfb "$display" -screen 0 640x520x24 -nolisten tcp &

trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
sleep 1

"$build/ui/b64ed" &
app=$!
for _ in $(seq 100); do
  window=$(xdotool search --name '^Base 64 Encrypt/Decrypt$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "${window:-}" ] || { echo "the window did not appear" >&2; exit 1; }
xdotool windowmove --sync "$window" 60 40
sleep 0.5
# Focus starts in the upper box: type a text there and a Base64 text below, then press
# Encrypt/Decrypt, which exchanges the two, converted.
xdotool type --delay 5 "The quick brown fox jumps over the lazy dog."
xdotool key Tab
xdotool type --delay 5 "SGVsbG8sIHdvcmxkIQ"
xdotool key Tab space
sleep 0.5
mkdir -p docs
import -window root -crop 560x470+50+10 docs/screenshot.png
echo "wrote docs/screenshot.png"
kill "$app"; wait "$app" 2>/dev/null || true
