#!/usr/bin/env bash
# The window's start-up beside a minimal one-QPlainTextEdit window, alternating, and the
# click-to-painted time with 1, 10 and 100 MB in each box. Offscreen; medians of the runs.
# Usage: bench/window_bench.sh [BUILD_DIR] [RUNS]   (default build/release, 11)
set -euo pipefail
bin=${1:-build/release}/bench/window_bench
runs=${2:-11}
export QT_QPA_PLATFORM=offscreen

now_ms() { python3 -c 'import time; print(time.monotonic() * 1000)'; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

declare -A startup rss
for _ in $(seq "$runs"); do
  for which in plain frmMain; do
    # The child reads the same monotonic clock, so the figure includes exec and library loading.
    line=$("$bin" startup "$which" "$(now_ms)")
    startup[$which]+="$(awk '{print $4}' <<<"$line") "
    rss[$which]+="$(awk '{print $6}' <<<"$line") "
  done
done
for which in plain frmMain; do
  printf 'startup %-8s median %7.1f ms   idle RSS %6.1f MiB\n' "$which" \
    "$(tr ' ' '\n' <<<"${startup[$which]}" | grep . | median)" "$(tr ' ' '\n' <<<"${rss[$which]}" | grep . | median)"
done
ratio=$(awk -v a="$(tr ' ' '\n' <<<"${startup[frmMain]}" | grep . | median)" \
            -v b="$(tr ' ' '\n' <<<"${startup[plain]}" | grep . | median)" 'BEGIN {printf "%.2f", a / b}')
echo "startup ratio frmMain / plain: $ratio"

# Each size's two clicks taken in turn: settled (as a user clicks) and right after the filling.
for mb in 1 10 100; do
  out=$(for _ in $(seq "$runs"); do for mode in click click-at-once; do "$bin" "$mode" "$mb"; done; done)
  for mode in click click-at-once; do
    grep "^$mode " <<<"$out" | sort -k5 -n | awk '{v[NR]=$0} END {print v[int((NR+1)/2)]}'
  done
done
