#!/usr/bin/env bash
# Decode speed of the Vorbis, FLAC and WavPack plug-ins (into memory) against
# the reference decoders (to /dev/null) on 30-second files made here.
#   bench/codecs/run.sh <release build dir>
set -euo pipefail
source "$(dirname "$0")/../timing.sh"
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
decode="$build/bench/codecs/codec_decode"
[ -x "$decode" ] || { echo "build $decode first (-DVELMORA_BENCH=ON)"; exit 1; }
work="$build/bench-codecs"
mkdir -p "$work"
cd "$work"  # plug-ins may read data files at registration

if [ ! -e song.wv ]; then
    sox -R -D -n -r 44100 -c 2 -b 16 song.wav synth 30 sine 100-8000 pinknoise vol 0.7
    oggenc -Q -q 5 -o song.ogg song.wav
    flac -s -f -o song.flac song.wav
    wavpack -q -y song.wav -o song.wv
fi

printf "%-8s %12s %14s %8s\n" format "plug-in ms" "reference ms" ratio
run() {  # <format> <file> <reference command...>
    local format=$1 file=$2
    shift 2
    local ours reference
    ours=$("$decode" "$file" 5 2>/dev/null | tail -n 1 | cut -d" " -f1)
    reference=$(best_ms "$@")
    printf "%-8s %12s %14s %8s\n" "$format" "$ours" "$reference" \
        "$(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
}
run vorbis song.ogg oggdec -Q -o /dev/null song.ogg
run flac song.flac flac -s -d -f -o /dev/null song.flac
run wavpack song.wv wvunpack -q -y song.wv -o /dev/null
echo "ratio = plug-in time / reference time (below 1: the plug-in is faster)"
