#!/usr/bin/env bash
# Makes the game-audio stream fixtures in tests/plugins/vgmstreamplugin/fixtures:
# two ADX files by ffmpeg, and from the first and the raw PCM sources the
# looped ADX, the BRSTM and the GENH files of make_streams.py. Needs ffmpeg
# and python3; the results are committed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
pcm="$root/tests/plugins/fixtures"
out="$root/tests/plugins/vgmstreamplugin/fixtures"
mkdir -p "$out"
ffmpeg -v error -y -f s16le -ar 44100 -ac 2 -i "$pcm/stereo16_44k.s16" -fflags +bitexact \
    -f adx "$out/plain.adx"
# 0.1 s: shorter than the player's first request.
ffmpeg -v error -y -f s16le -ar 44100 -ac 2 -i "$pcm/stereo16_44k.s16" -t 0.1 -fflags +bitexact \
    -f adx "$out/short.adx"
python3 "$here/make_streams.py" "$out/plain.adx" "$pcm/stereo16_44k.s16" \
    "$pcm/surround16_44k.s16" "$out"
