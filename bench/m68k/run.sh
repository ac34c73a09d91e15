#!/usr/bin/env bash
# 68000 core speed; $1 is the release build folder. "instructions" is emulated instructions per host
# second; "core_at_8MHz" the fraction of one core an 8 MHz 68000 in real time needs, printed as seconds
# of host time per emulated second (20ms = 0.02 = 2 %).
set -euo pipefail
"$1/bench/m68k/m68k_bench" --benchmark_counters_tabular=true
