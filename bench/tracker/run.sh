#!/usr/bin/env bash
# Render cost of the module and AdLib plug-ins: 60 s of output into memory
# in CPU time as a share of real time, and for modules against openmpt123
# --render of the same 60 s at the plug-in's settings (44100 Hz stereo,
# linear interpolation), both whole processes in CPU time, as a ratio.
#   bench/tracker/run.sh <release build dir>
set -euo pipefail
source "$(dirname "$0")/../timing.sh"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
decode="$build/bench/codecs/codec_decode"
[ -x "$decode" ] || { echo "build $decode first (-DVELMORA_BENCH=ON)"; exit 1; }
work="$build/bench-tracker"
mkdir -p "$work"
cp -r "$root/data/." "$work"
cd "$work"  # plug-ins may read data files at registration

# About a minute of each module; the AdLib songs loop inside their players.
python3 "$root/tools/module_fixtures/make_modules.py" . 8 > /dev/null
python3 "$root/tools/adlib_fixtures/make_adlib_fixtures.py" . > /dev/null

printf "%-10s %10s %10s %14s %8s\n" file "60 s CPU ms" "% real time" "openmpt123 ms" ratio
for file in tune.mod tune.s3m tune.xm tune.it adlib.s3m tune.imf tune.raw tune.dro; do
    ours=$(best_cpu_ms "$decode" "$file" 1 60)
    fraction=$(awk -v a="$ours" 'BEGIN { printf "%.2f%%", 100 * a / 60000 }')
    reference="-" ratio="-"
    case "$file" in
        *.mod|*.xm|*.it|tune.s3m)
            if command -v openmpt123 > /dev/null; then
                reference=$(best_cpu_ms openmpt123 --quiet --render --force --samplerate 44100 \
                    --channels 2 --filter 2 --end-time 60 "$file")
                ratio=$(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
                summary_row "$file render of 60 s, CPU ms" "$ours" "$reference" \
                    "whole processes, best of 5, getrusage; openmpt123 at 44100 Hz, 2 taps"
            fi ;;
    esac
    printf "%-10s %10s %10s %14s %8s\n" "$file" "$ours" "$fraction" "$reference" "$ratio"
done
echo "% real time = CPU time / 60 s; ratio = plug-in CPU / openmpt123 CPU (below 1: the plug-in is faster)"
