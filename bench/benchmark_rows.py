#!/usr/bin/env python3
"""Summary rows (what, ours, reference, ratio, how measured; tab-separated)
from a Google Benchmark JSON report: each benchmark's CPU time, and any of its
counters that is a share of real time ("realtime", "fraction_of_real_time")
as a percentage, which the console table prints as a duration.

    benchmark_rows.py <benchmark label> <report.json>
"""
import json
import sys

SHARE_COUNTERS = ("realtime", "fraction_of_real_time")


def rows(label, report):
    for bench in report.get("benchmarks", []):
        if bench.get("run_type") == "aggregate":
            continue
        name = f"{label} {bench['name']}"
        how = f"Google Benchmark, CPU time per iteration ({bench['iterations']} iterations)"
        shares = {k: bench[k] for k in SHARE_COUNTERS if k in bench}
        if shares:
            for counter, value in shares.items():
                yield (f"{name}, share of real time", f"{100 * value:.3f}%", "", "",
                       f"Google Benchmark counter {counter}: rendering time / audio time")
        else:
            yield (f"{name}, CPU {bench['time_unit']}", f"{bench['cpu_time']:.3f}", "", "", how)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: benchmark_rows.py <benchmark label> <report.json>")
    with open(sys.argv[2]) as file:
        report = json.load(file)
    for row in rows(sys.argv[1], report):
        print("\t".join(row))


if __name__ == "__main__":
    main()
