#!/usr/bin/env bash
# YM rendering speed; $1 is the release build folder. "realtime" is the
# fraction of real time that rendering takes (0.002 = 0.2 % of one core).
set -euo pipefail
"$1/bench/ym/ym_bench" --benchmark_counters_tabular=true
