#!/usr/bin/env bash
# Checks that a built tree installs as a well-formed desktop application: installs it into
# a temporary DESTDIR, validates the desktop entry and the AppStream metadata, checks the
# icons, then builds the Debian package and checks what it holds.
# Usage: packaging/check-install.sh [BUILD_DIR]   (default build/release, already built)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
app_id=org.b64ed.B64ed
sizes=(16 24 32 48 256)

[ -f "$build/CPackConfig.cmake" ] || { echo "check-install: $build is not a configured top-level build" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

expected=(
  usr/bin/b64ed
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
)
for size in "${sizes[@]}"; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done

# Headers, static libraries and CMake package files are internal; none may be installed.
internal_files() { grep -E '(^|/)include/|\.(h|hh|hpp|a|cmake)$' || true; }

echo "== install into DESTDIR"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log"
installed=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$installed" && pass "installed $path" || fail "not installed: $path"
done
[ -x "$root/usr/bin/b64ed" ] || fail "usr/bin/b64ed is not executable"
leaked=$(internal_files <<<"$installed")
[ -z "$leaked" ] && pass "no headers or static libraries installed" || fail "internal files installed: $leaked"

# The window names its desktop entry through QGuiApplication::setDesktopFileName; the id
# must be in the program as 8-bit or UTF-16 text, or the window will not match its entry.
if [ -f "$root/usr/bin/b64ed" ]; then
  # Captured first: grep -q leaving early would break the pipe and fail it under pipefail.
  text=$(strings -a "$root/usr/bin/b64ed"; strings -a -e l "$root/usr/bin/b64ed")
  if grep -qF "$app_id" <<<"$text"; then
    pass "b64ed names its desktop entry $app_id"
  else
    fail "b64ed does not contain the application id $app_id"
  fi
fi

# Installed programs find their libraries through the system paths, never the build tree.
for program in "$root"/usr/bin/*; do
  [ -f "$program" ] || continue
  rpath=$(readelf -d "$program" | grep -E '\((RPATH|RUNPATH)\)' || true)
  [ -z "$rpath" ] && pass "$(basename "$program") has no RPATH" || fail "$(basename "$program") keeps $rpath"
done

echo "== desktop entry"
desktop=$root/usr/share/applications/$app_id.desktop
if [ -f "$desktop" ]; then
  # desktop-file-utils before 0.27 (Debian 12 has 0.26) predates desktop entry 1.5 and calls
  # its SingleMainWindow key unknown; exactly those two messages are let through.
  report=$(desktop-file-validate "$desktop" 2>&1 || true)
  other=$(grep -v -e 'value "1.5" for key "Version" .* is not a known version' \
                  -e 'contains key "SingleMainWindow" .* should start with "X-"' <<<"$report" || true)
  [ -z "$other" ] && pass "desktop-file-validate" || fail "desktop-file-validate: $other"
  key() { sed -n "s/^$1=//p" "$desktop"; }
  exec_cmd=$(key Exec)
  [ "$exec_cmd" = b64ed ] && pass "Exec=b64ed, no arguments" || fail "Exec is '$exec_cmd', expected b64ed"
  [ "$(key Icon)" = "$app_id" ] && pass "Icon=$app_id" || fail "Icon is '$(key Icon)', expected $app_id"
  for line in Terminal=false 'Categories=Utility;Qt;' 'Keywords=base64;encode;decode;' SingleMainWindow=true; do
    grep -qxF "$line" "$desktop" && pass "$line" || fail "desktop entry lacks $line"
  done
fi

echo "== AppStream metadata"
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
if appstreamcli validate --no-net "$metainfo"; then pass "appstreamcli validate"; else fail "appstreamcli validate"; fi
# Cross-checks the metainfo against the installed desktop entry and icons.
if appstreamcli validate-tree --no-net "$root/usr"; then pass "appstreamcli validate-tree"; else fail "appstreamcli validate-tree"; fi
license=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$metainfo")
head -n1 LICENSE | grep -qF "$license License" && pass "project_license $license matches LICENSE" ||
  fail "project_license '$license' does not match LICENSE: $(head -n1 LICENSE)"

echo "== icons"
for size in "${sizes[@]}"; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ -f "$icon" ] || continue
  kind=$(file -b "$icon")
  [[ $kind == "PNG image data, $size x $size,"* ]] && pass "${size}x$size: $kind" || fail "${size}x$size icon is: $kind"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg
[ -f "$svg" ] && { [[ $(file -b "$svg") == "SVG "* ]] && pass "scalable: SVG" || fail "scalable icon is: $(file -b "$svg")"; }
# Every size is rendered from the window icon; stale renderings would show another picture.
python3 packaging/make-icons.py --out "$work/icons"
for rendered in "$work"/icons/*; do
  cmp -s "$rendered" "ui/icons/$(basename "$rendered")" && pass "ui/icons/$(basename "$rendered") matches padlock.xpm" ||
    fail "ui/icons/$(basename "$rendered") is out of date: run packaging/make-icons.py"
done

echo "== Debian package"
if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1; then
  deb=$(find "$work/deb" -maxdepth 1 -name '*.deb')
  pass "cpack built $(basename "$deb")"
  listing=$(dpkg-deb -c "$deb")
  echo "$listing"
  packaged=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sed 's|^\./||' | sort)
  for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$packaged" && pass "packaged $path" || fail "not in the package: $path"
  done
  leaked=$(internal_files <<<"$packaged")
  [ -z "$leaked" ] && pass "no headers or static libraries packaged" || fail "internal files packaged: $leaked"
  [ "$packaged" = "$installed" ] && pass "package holds what cmake --install installs" ||
    fail "package and install differ: $(diff <(echo "$installed") <(echo "$packaged") || true)"
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q 'libqt6widgets6' <<<"$depends" && pass "Depends (from shlibdeps): $depends" ||
    fail "Depends lacks the Qt libraries, shlibdeps did not run: $depends"
  version=$(dpkg-deb -f "$deb" Version)
  grep -qF "<release version=\"$version\"" "$metainfo" && pass "metainfo has a release entry for $version" ||
    fail "metainfo has no release entry for the package version $version"
else
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-install: $failures check(s) failed" >&2
  exit 1
fi
echo "check-install: all checks passed"
