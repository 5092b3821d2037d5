#!/usr/bin/env bash
# Takes docs/screenshot.png: b64ed in a real X server (Xvfb) with a window manager, after a
# user has typed into both boxes and pressed Encrypt/Decrypt.
#
# Usage: scripts/screenshot.sh [--font "FAMILY,POINTS"] [--scheme NAME] [--scale N] [-o OUT] [BUILD_DIR]
#   BUILD_DIR     default build/release
#   -o OUT        where to write the picture (default docs/screenshot.png)
#   --font F      the desktop's general font, e.g. "Cantarell,11" (as GNOME) or "Noto Sans,10"
#   --scheme S    a colour scheme shipped with qt6ct, e.g. darker
#   --scale N     QT_SCALE_FACTOR, e.g. 2 for a high-density screen
# --font and --scheme go through the qt6ct platform theme (package qt6ct), configured in a
# temporary folder; without them the window has the toolkit's default font and colours
# (Sans Serif 9 pt, which fontconfig gives as DejaVu Sans where fonts-dejavu-core is the
# only sans-serif font installed, as on the machines that took docs/screenshot.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshot.png font= scheme= scale=
while [ $# -gt 0 ]; do
  case $1 in
    -o) out=$2; shift 2 ;;
    --font) font=$2; shift 2 ;;
    --scheme) scheme=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 1 ;;
    *) break ;;
  esac
done
build=${1:-build/release}
[ -x "$build/ui/b64ed" ] || { echo "build $build/ui/b64ed first (scripts/run.sh or cmake --build --preset release)" >&2; exit 1; }

work=$(mktemp -d)
display=:97
Xvfb "$display" -screen 0 2000x1600x24 -nolisten tcp &

trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
sleep 1

if [ -n "$font$scheme" ]; then
  [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqt6ct.so ] || [ -n "$(find /usr/lib -name libqt6ct.so 2>/dev/null)" ] ||
    { echo "--font and --scheme need qt6ct (apt-get install qt6ct)" >&2; exit 1; }
  mkdir -p "$work/qt6ct"
  {
    echo "[Appearance]"
    echo "style=Fusion"
    if [ -n "$scheme" ]; then
      echo "custom_palette=true"
      echo "color_scheme_path=/usr/share/qt6ct/colors/$scheme.conf"
    else
      echo "custom_palette=false"
    fi
    echo "[Fonts]"
    [ -n "$font" ] && echo "general=\"$font,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\""
  } >"$work/qt6ct/qt6ct.conf"
  export XDG_CONFIG_HOME=$work QT_QPA_PLATFORMTHEME=qt6ct
fi
[ -n "$scale" ] && export QT_SCALE_FACTOR=$scale

"$build/ui/b64ed" &
app=$!
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Base 64 Encrypt/Decrypt$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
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
# The window with its frame and a margin of 10 pixels around it.
info=$(xwininfo -id "$window")
X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info") HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
crop="$((WIDTH + left + right + 20))x$((HEIGHT + top + bottom + 20))+$((X - left - 10))+$((Y - top - 10))"
mkdir -p "$(dirname "$out")"
import -window root -crop "$crop" +repage "$out"
echo "wrote $out"
kill "$app"; wait "$app" 2>/dev/null || true
