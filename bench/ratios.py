#!/usr/bin/env python3
"""Reads Google Benchmark JSON on stdin; prints each median's bytes/s and its ratio to the
BM_Memcpy median of the same size from the same run. Runs that stopped with an error (a peer
library refusing an input, or giving a different result) are listed with the reason."""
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

print(f"{'benchmark':<52} {'size':>10} {'GB/s':>8} {'x memcpy':>9}")
# Sorted, since --benchmark_enable_random_interleaving reports in a random order.
for (name, size), rate in sorted(medians.items(), key=lambda item: (item[0][0] != "BM_Memcpy", item[0])):
    base = medians.get(("BM_Memcpy", size))
    ratio = f"{rate / base:9.2f}" if base else ""
    print(f"{name:<52} {size:>10} {rate / 1e9:8.2f} {ratio}")
for (name, size), message in sorted(errors.items()):
    print(f"{name:<52} {size:>10}   skipped: {message}")
