#!/usr/bin/env bash
# Installs everything b64ed needs to build, run, test and package on Debian/Ubuntu.
# This is the one list of packages; run.sh, test.sh and CI all call it.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config file
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core   # the window; Qt needs a font to draw
  qt6-base-private-dev                                       # tests switch accessibility on
  libgtest-dev libgmock-dev libbenchmark-dev time            # tests and benchmarks
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14    # fuzz targets, CI checks
  xvfb xauth x11-utils openbox xdotool imagemagick           # scripts/screenshot.sh
  desktop-file-utils appstream dpkg-dev python3              # checks of the installed package
)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
