#!/usr/bin/env bash
# YM rendering speed; $1 is the release build folder. "realtime" is the
# fraction of real time that rendering takes (0.002 = 0.2 % of one core).
# Each kind is also set against ST-Sound's library, which cannot be run here:
# its cost is an estimate, this engine's cost per kind before it was made
# faster (the parent of commit d8ec883 running these tunes, on this machine,
# early 2027) divided by 3.35, the ratio to ST-Sound measured on real YM
# files at that time.
set -euo pipefail
source "$(dirname "$0")/../timing.sh"
bench="${1:?usage: run.sh <release build dir>}/bench/ym/ym_bench"
# bench/run asks for a JSON report; without it, keep one of our own.
own_report=""
if [ -z "${BENCHMARK_OUT:-}" ]; then
    own_report="$(mktemp)"
    trap 'rm -f "$own_report"' EXIT
    export BENCHMARK_OUT="$own_report" BENCHMARK_OUT_FORMAT=json
fi
"$bench" --benchmark_counters_tabular=true

# kind, the engine's former cost in ms per 60 s
former="plain 10.1
level_changes 42.6
digidrums 16.9
sid_voice 16.8
busy 55.9"
printf "\n%-14s %8s %22s %6s\n" kind "ours ms" "ST-Sound ms (estimate)" ratio
python3 - "$BENCHMARK_OUT" <<'EOF' | while read -r kind ours; do
import json, sys
for bench in json.load(open(sys.argv[1]))["benchmarks"]:
    if bench.get("run_type") != "aggregate" and bench["time_unit"] == "ms":
        print(bench["name"].split("/")[-1], f"{bench['cpu_time']:.2f}")
EOF
    was=$(awk -v k="$kind" '$1 == k { print $2 }' <<< "$former")
    [ -n "$was" ] || continue
    reference=$(awk -v w="$was" 'BEGIN { printf "%.2f", w / 3.35 }')
    printf "%-14s %8s %22s %6s\n" "$kind" "$ours" "$reference" \
        "$(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", a / b }')"
    summary_row "YM $kind render of 60 s, CPU ms" "$ours" "$reference" \
        "Google Benchmark CPU time; reference is an ESTIMATE, not run: ST-Sound's cost taken as our former $was ms / 3.35 (the ratio measured on real YM files)"
done

# Instructions of one render per kind (callgrind, when valgrind is
# installed): unlike the times, they do not move with code layout, and they
# follow the console's in-order core more closely.
command -v valgrind > /dev/null || exit 0
counts="$(mktemp)"
trap 'rm -f "$own_report" "$counts"' EXIT
printf "\n%-14s %14s\n" kind "M instructions"
for kind in plain level_changes digidrums sid_voice busy; do
    # A minimum time of 0 runs one iteration.
    valgrind -q --tool=callgrind --callgrind-out-file="$counts" --toggle-collect='*render_once*' \
        "$bench" --benchmark_filter="render_60s/$kind\$" --benchmark_min_time=0 > /dev/null 2>&1
    awk -v k="$kind" '$1 == "summary:" { printf "%-14s %14.1f\n", k, $2 / 1e6 }' "$counts"
done
