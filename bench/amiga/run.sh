#!/usr/bin/env bash
# Amiga machine speed; $1 is the release build folder. "realtime" is the
# fraction of real time that playing takes (0.03 = 3 % of one core).
set -euo pipefail
"$1/bench/amiga/amiga_bench" --benchmark_counters_tabular=true
