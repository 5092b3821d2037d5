#!/bin/sh
# Builds the two SIMD Base64 libraries the codec benchmark can time beside the codec, from
# checkouts you provide, in place: DIR/simdutf (github.com/simdutf/simdutf) and DIR/base64
# (github.com/aklomp/base64). Nothing is downloaded. Then configure the benchmark with them:
#   bench/build_peers.sh /work/peers
#   cmake --preset release -DB64ED_BENCH_PEERS_DIR=/work/peers
#   cmake --build build/release --target codec_bench
set -eu
dir=${1:?usage: bench/build_peers.sh DIR   (DIR holds the checkouts simdutf/ and base64/)}
for name in simdutf base64; do
  [ -f "$dir/$name/CMakeLists.txt" ] || { echo "no checkout at $dir/$name" >&2; exit 1; }
done
jobs=${JOBS:-2}

cmake -S "$dir/simdutf" -B "$dir/simdutf/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSIMDUTF_TESTS=OFF -DSIMDUTF_TOOLS=OFF -DSIMDUTF_ICONV=OFF -DSIMDUTF_BENCHMARKS=OFF
cmake --build "$dir/simdutf/build" -j "$jobs"

cmake -S "$dir/base64" -B "$dir/base64/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBASE64_BUILD_CLI=OFF -DBASE64_BUILD_TESTS=OFF -DBASE64_WERROR=OFF
cmake --build "$dir/base64/build" -j "$jobs"
