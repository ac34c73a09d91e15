#!/usr/bin/env bash
# MIDI rendering speed: 60 s of a busy 16-channel song through the plug-in
# (into memory) as a fraction of real time, and against `timidity -Ow` of the
# same file to /dev/null, with the same freepats configuration.
#   bench/midi/run.sh <release build dir>
set -euo pipefail
source "$(dirname "$0")/../timing.sh"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
decode="$build/bench/codecs/codec_decode"
song_tool="$build/bench/midi/midi_busy_song"
for tool in "$decode" "$song_tool"; do
    [ -x "$tool" ] || { echo "build $tool first (-DVELMORA_BENCH=ON)"; exit 1; }
done
[ -f /etc/timidity/freepats.cfg ] || { echo "freepats is not installed"; exit 1; }
work="$build/bench-midi"
mkdir -p "$work"
cp -r "$root/data/." "$work"
cd "$work"  # plug-ins read formats.db and timidity/timidity.cfg from here
"$song_tool" busy.mid 60

# Both sides in CPU time of the whole process, best of five.
ours=$(best_cpu_ms "$decode" busy.mid 1)
printf "plug-in: %s ms CPU for 60 s of music, %s%% of real time\n" "$ours" \
    "$(awk -v a="$ours" 'BEGIN { printf "%.2f", 100 * a / 60000 }')"
if command -v timidity > /dev/null; then
    reference=$(best_cpu_ms timidity -s 44100 -c timidity/timidity.cfg -Ow -o /dev/null busy.mid)
    printf "timidity -Ow: %s ms CPU, ratio %s (plug-in / timidity; below 1: the plug-in is faster)\n" \
        "$reference" "$(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    summary_row "MIDI render of 60 s, CPU ms" "$ours" "$reference" \
        "whole processes, best of 5, getrusage; reference: timidity -Ow, same freepats"
else
    echo "timidity is not installed: no ratio"
fi
