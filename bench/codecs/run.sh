#!/usr/bin/env bash
# Decode cost of the Vorbis, FLAC and WavPack plug-ins (into memory) against
# the reference decoders (to /dev/null) on 30-second files made here, in CPU
# time (user + system), best of five runs taken in turn: plug-in, reference,
# plug-in, ... so a change in the machine's load hits both alike.
#   bench/codecs/run.sh <release build dir>
# Like for like: the FLAC file carries no MD5 signature, so neither flac -d
# nor the plug-in (which never checks it) verifies one; wvunpack checks no
# MD5 without -m. oggdec is libvorbis (floating point), the plug-in Tremor.
# Both sides are whole processes measured alike (cpu_ms): codec_decode's
# includes the registration of every plug-in, a millisecond or two.
set -euo pipefail
source "$(dirname "$0")/../timing.sh"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
decode="$build/bench/codecs/codec_decode"
[ -x "$decode" ] || { echo "build $decode first (-DVELMORA_BENCH=ON)"; exit 1; }
work="$build/bench-codecs"
mkdir -p "$work"
cd "$work"  # plug-ins may read data files at registration
cp "$root/data/formats.db" .  # the stream plug-in's list

if [ ! -e song.wv ] || [ ! -e song-nomd5.flac ]; then
    sox -R -D -n -r 44100 -c 2 -b 16 song.wav synth 30 sine 100-8000 pinknoise vol 0.7
    oggenc -Q -q 5 -o song.ogg song.wav
    flac -s -f --no-md5-sum -o song-nomd5.flac song.wav 2>/dev/null
    wavpack -q -y song.wav -o song.wv
fi

lower() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

printf "%-8s %14s %16s %8s\n" format "plug-in CPU ms" "reference CPU ms" ratio
run() {  # <format> <file> <reference command...>
    local format=$1 file=$2
    shift 2
    local ours="" reference=""
    for _ in 1 2 3 4 5; do
        ours=$(lower "$ours" "$(cpu_ms "$decode" "$file" 1)")
        reference=$(lower "$reference" "$(cpu_ms "$@")")
    done
    printf "%-8s %14s %16s %8s\n" "$format" "$ours" "$reference" \
        "$(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    summary_row "$format decode of 30 s, CPU ms" "$ours" "$reference" \
        "whole processes, best of 5 interleaved, getrusage; reference: $1"
}
run vorbis song.ogg oggdec -Q -o /dev/null song.ogg
run flac song-nomd5.flac flac -s -d -f -o /dev/null song-nomd5.flac
run wavpack song.wv wvunpack -q -y song.wv -o /dev/null
echo "ratio = plug-in CPU time / reference CPU time (below 1: the plug-in costs less)"
