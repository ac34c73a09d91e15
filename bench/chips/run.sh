#!/usr/bin/env bash
# Chip-music render speed; $1 is the release build folder.
set -euo pipefail
"$1/bench/chips/chips_bench" --benchmark_counters_tabular=true
