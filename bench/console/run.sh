#!/usr/bin/env bash
# Each plug-in's render (up to 60 s) on the emulated console: the time
# velmora-render of the mipsel build takes under qemu-mipsel, as a fraction
# of the audio it wrote. An emulated figure: compare plug-ins with each other.
#   bench/console/run.sh [any build dir]   (uses build/cross; make cross first)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/cross"
render="$build/tools/render/velmora-render"
if [ ! -x "$render" ]; then
    echo "bench/console: skipped, no mipsel build (make cross)"
    exit 0
fi
sysroot="${VELMORA_MIPSEL_SYSROOT:-$root/build/mipsel-sysroot}"
work="$build/bench-console"
mkdir -p "$work"
bash "$root/tools/demo/make_demo.sh" "$work/music" > /dev/null
cd "$build/run"  # plug-ins read their data files from here

# plug-in and a file it plays; the first file found for each is used.
samples=(
  "mpg123   $work/music/Long Walk.mp3"
  "vorbis   $work/music/Tones/03 Sweep.ogg"
  "flac     $work/music/Tones/02 Chord.flac"
  "wavpack  $work/music/Tones/04 Pluck.wv"
  "gme      $work/music/Chip/tone.vgm"
  "sid      $work/music/Chip/tones_v1.sid"
  "hvl      $work/music/Chip/busy.hvl"
  "modplug  $work/music/Chip/Velmora.xm"
  "adplug   $work/music/Chip/Velmora.imf"
  "stsound  $work/music/Chip/Arpeggios.ym"
)
printf "%-10s %10s %10s %10s\n" plug-in "audio s" "render s" fraction
died=0
for entry in "${samples[@]}"; do
    name=${entry%% *}
    file=$(echo "${entry#* }" | sed 's/^ *//')
    if [ ! -f "$file" ]; then
        printf "%-10s %s\n" "$name" "no sample file"
        continue
    fi
    begin=$(date +%s%N)
    status=0
    (qemu-mipsel -L "$sysroot" "$render" "$file" "$work/out.wav" --seconds 60 > /dev/null 2>&1) 2> /dev/null || status=$?
    end=$(date +%s%N)
    if [ "$status" -gt 128 ]; then
        printf "%-10s %s\n" "$name" "stopped by signal $((status - 128))"
        rm -f "$work/out.wav"
        died=1
        continue
    fi
    bytes=$(( $(stat -c %s "$work/out.wav" 2>/dev/null || echo 44) - 44 ))
    awk -v n="$name" -v b="$bytes" -v ns=$((end - begin)) 'BEGIN {
        audio = b / 176400; took = ns / 1e9
        printf "%-10s %10.1f %10.2f %10.3f\n", n, audio, took, (audio > 0 ? took / audio : 0) }'
    rm -f "$work/out.wav"
done
# A plug-in that died by a signal is a failure of the run, not a figure.
exit "$died"
