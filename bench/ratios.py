#!/usr/bin/env python3
"""Reads Google Benchmark JSON of bench/codec_bench on stdin; prints each median's bytes/s and
its ratio to the BM_Memcpy median of the same size from the same run. Runs that stopped with an
error (a peer library refusing an input, or giving a different result) are listed with the
reason.

With --side-by-side, prints instead one row per case, size and output, and one column per
kernel or library, each the ratio to memcpy: the codec's kernels beside simdutf and
aklomp/base64 when the benchmark was built with them."""
import json
import sys

runs = json.load(sys.stdin)["benchmarks"]
medians = {}
errors = {}
for run in runs:
    name, _, size = run["run_name"].rpartition("/")
    if run.get("error_occurred"):
        errors[(name, int(size))] = run.get("error_message", "error")
        continue
    if run.get("aggregate_name", "median") != "median":
        continue
    medians[(name, int(size))] = run["bytes_per_second"]


def ratio(name, size):
    base = medians.get(("BM_Memcpy", size))
    rate = medians.get((name, size))
    return rate / base if base and rate else None


if "--side-by-side" in sys.argv[1:]:
    # BM_<case>/<converter>/<output>
    columns = ["avx512vbmi", "simdutf-icelake", "aklomp-avx512", "avx2", "simdutf-haswell", "aklomp-avx2"]
    rows = sorted({(name.split("/")[0], name.split("/")[2], size)
                   for name, size in medians if name.count("/") == 2})
    present = [c for c in columns if any(name.split("/")[1:2] == [c] for name, _ in medians)]
    print(f"{'case':<22} {'output':<5} {'size':>9} " + " ".join(f"{c:>15}" for c in present))
    for case, output, size in rows:
        cells = []
        for c in present:
            r = ratio(f"{case}/{c}/{output}", size)
            cells.append(f"{r:15.2f}" if r is not None else f"{'-':>15}")
        print(f"{case[3:]:<22} {output:<5} {size:>9} " + " ".join(cells))
    sys.exit(0)

print(f"{'benchmark':<52} {'size':>10} {'GB/s':>8} {'x memcpy':>9}")
# Sorted, since --benchmark_enable_random_interleaving reports in a random order.
for (name, size), rate in sorted(medians.items(), key=lambda item: (item[0][0] != "BM_Memcpy", item[0])):
    r = ratio(name, size)
    print(f"{name:<52} {size:>10} {rate / 1e9:8.2f} " + (f"{r:9.2f}" if r is not None else ""))
for (name, size), message in sorted(errors.items()):
    print(f"{name:<52} {size:>10}   skipped: {message}")
