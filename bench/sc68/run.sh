#!/usr/bin/env bash
# sc68 rendering speed; $1 is the release build folder. "realtime" is the
# fraction of real time that rendering takes.
set -euo pipefail
"$1/bench/sc68/sc68_bench" --benchmark_counters_tabular=true
