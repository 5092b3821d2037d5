#!/usr/bin/env bash
# Whole-process throughput and peak memory of b64ed-cli beside coreutils base64, on the same
# input in the same run, alternating the programs so that both see the same machine load.
#
# Usage: bench/cli_bench.sh [BINARY] [MIB] [RUNS]
#   BINARY  b64ed-cli to measure (default: build/release/cli/b64ed-cli)
#   MIB     size of the random input in MiB (default: 1024)
#   RUNS    runs of each program and direction; medians are reported (default: 5)
# Files live in $BENCH_DIR (default /dev/shm). Each output goes once to a new file there and
# once to /dev/null: writing a new file in tmpfs costs the kernel about as much as the
# conversion itself, and both programs pay it alike.
set -euo pipefail
cd "$(dirname "$0")/.."

cli=${1:-build/release/cli/b64ed-cli}
mib=${2:-1024}
runs=${3:-5}
dir=${BENCH_DIR:-/dev/shm}/b64ed-cli-bench.$$
[ -x "$cli" ] || { echo "no program at $cli (build it: cmake --build --preset release --target b64ed-cli)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 1; }

mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
plain=$dir/plain.bin
encoded=$dir/encoded.txt
head -c "$((mib << 20))" /dev/urandom > "$plain"
base64 -w0 "$plain" > "$encoded"  # valid, padded Base64 that both decoders accept

# Runs one command with stdout to $2 (a new file, or /dev/null); appends "seconds KiB user sys"
# to $1.
measure() {
  local record=$1 sink=$2
  shift 2
  [ "$sink" = /dev/null ] || rm -f "$sink"
  /usr/bin/time -f '%e %M %U %S' -o "$record.last" "$@" > "$sink"
  cat "$record.last" >> "$record"
}

sinks=("$dir/out" /dev/null)
for ((run = 1; run <= runs; run++)); do
  for sink in "${sinks[@]}"; do
    tag=$([ "$sink" = /dev/null ] && echo null || echo file)
    measure "$dir/cli-encode-$tag" "$sink" "$cli" encode "$plain"
    measure "$dir/coreutils-encode-$tag" "$sink" base64 -w0 "$plain"
    measure "$dir/cli-decode-$tag" "$sink" "$cli" decode "$encoded"
    measure "$dir/coreutils-decode-$tag" "$sink" base64 -d "$encoded"
  done
done

# The results agree: decoding gives the input back, and encoding gives coreutils' text
# without its "=" padding.
"$cli" decode "$encoded" | cmp -s - "$plain" || { echo "b64ed-cli decode gave wrong bytes" >&2; exit 1; }
"$cli" encode "$plain" > "$dir/out"
cmp -s "$dir/out" <(tr -d = < "$encoded") || { echo "b64ed-cli encode gave wrong text" >&2; exit 1; }

median() { cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

size_of() { stat -c %s "$1"; }
echo "input: $mib MiB of random bytes in $(dirname "$plain"), $runs runs each, medians;"
echo "GB/s = input bytes (10^9) per second of the whole process; user, sys: CPU seconds in the"
echo "program and in the kernel (reading, and for 'file' allocating the new file's pages)"
printf '%-9s %-6s %-10s %7s %6s %6s %6s %11s %12s\n' direction output program seconds user sys GB/s "x coreutils" "peak RSS KiB"
for direction in encode decode; do
  input=$([ $direction = encode ] && echo "$plain" || echo "$encoded")
  for tag in file null; do
    base=$(median "$dir/coreutils-$direction-$tag" 1)
    for program in cli coreutils; do
      seconds=$(median "$dir/$program-$direction-$tag" 1)
      rss=$(median "$dir/$program-$direction-$tag" 2)
      user=$(median "$dir/$program-$direction-$tag" 3)
      sys=$(median "$dir/$program-$direction-$tag" 4)
      name=$([ $program = cli ] && echo b64ed-cli || echo coreutils)
      awk -v d=$direction -v t=$tag -v n=$name -v s="$seconds" -v b="$base" -v bytes="$(size_of "$input")" -v r="$rss" -v u="$user" -v k="$sys" \
        'BEGIN { printf "%-9s %-6s %-10s %7.2f %6.2f %6.2f %6.2f %10.2fx %12d\n", d, t, n, s, u, k, bytes / s / 1e9, b / s, r }'
    done
  done
done
