#!/usr/bin/env bash
# Decoding cost of the engine path against mpg123 on a two-minute MP3.
# $1: the release build folder.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$build/bench/engine/work"
mkdir -p "$work"
cd "$work"
if [ ! -e bench.mp3 ]; then
  sox -n -r 44100 -c 2 -b 16 bench.wav synth 120 pinknoise gain -12 synth 120 sine amod 3 0.5
  lame --quiet -b 192 bench.wav bench.mp3
  rm -f bench.wav
fi
"$build/bench/engine/engine_bench" bench.mp3 15 2>/dev/null | grep -v "^MusicPlayer::SetVolume"
