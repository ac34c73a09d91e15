#!/usr/bin/env bash
# Replayer speed; $1 is the release build folder. "realtime" is the fraction
# of real time that rendering takes (0.01 = 1 % of one core).
set -euo pipefail
"$1/bench/hvl/hvl_bench" --benchmark_counters_tabular=true
