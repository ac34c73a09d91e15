#!/usr/bin/env bash
# Amiga machine speed; $1 is the release build folder. "realtime" is the
# fraction of real time that playing takes (0.03 = 3 % of one core).
# VELMORA_AMIGA_TUNES may name a folder of real tunes to play instead of
# our fixtures.
set -euo pipefail
"$1/bench/amiga/amiga_bench" --benchmark_counters_tabular=true
