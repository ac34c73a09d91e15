#!/usr/bin/env bash
# Makes the codec test fixtures from sox signals with Debian's encoders.
#   tests/plugins/fixtures/      raw PCM sources (little-endian, signed)
#   tests/plugins/vorbisplugin/fixtures/ oggenc results
#   tests/plugins/flacplugin/fixtures/   flac results
#   tests/plugins/wavpackplugin/fixtures/ wavpack results
# Run from anywhere; needs sox, oggenc, flac, wavpack. The results are committed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
pcm="$root/tests/plugins/fixtures"
ogg="$root/tests/plugins/vorbisplugin/fixtures"
fla="$root/tests/plugins/flacplugin/fixtures"
wv="$root/tests/plugins/wavpackplugin/fixtures"
mkdir -p "$pcm" "$ogg" "$fla" "$wv"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Sources: a sweep and pink noise, a square wave, a full-scale 8-bit wave and
# a 24-bit mix; -R and -D keep them repeatable and undithered.
sox -R -D -n -r 44100 -c 2 -b 16 -e signed "$pcm/stereo16_44k.s16" \
    synth 0.5 sine 200-4000 pinknoise vol 0.8
sox -R -D -n -r 22050 -c 1 -b 16 -e signed "$pcm/mono16_22k.s16" \
    synth 0.5 square 330 vol 0.6
sox -R -D -n -r 22050 -c 1 -b 8 -e signed "$pcm/mono8_22k.s8" \
    synth 0.5 sine 500 vol 1.0
sox -R -D -n -r 44100 -c 2 -b 24 -e signed "$pcm/stereo24_44k.s24" \
    synth 0.25 sine 1000 brownnoise vol 0.9
sox -R -D -n -r 44100 -c 6 -b 16 -e signed "$pcm/surround16_44k.s16" \
    synth 0.1 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300 vol 0.5

as_wav() {  # <raw> <rate> <channels> <bits> <wav> [sox output options...]
    local raw=$1 rate=$2 channels=$3 bits=$4 out=$5
    shift 5
    sox -D -t raw -r "$rate" -c "$channels" -b "$bits" -e signed "$raw" "$@" "$out"
}
as_wav "$pcm/stereo16_44k.s16" 44100 2 16 "$work/stereo16.wav"
as_wav "$pcm/mono16_22k.s16" 22050 1 16 "$work/mono16.wav"
as_wav "$pcm/mono8_22k.s8" 22050 1 8 "$work/mono8.wav" -e unsigned
as_wav "$pcm/stereo24_44k.s24" 44100 2 24 "$work/stereo24.wav"
as_wav "$pcm/surround16_44k.s16" 44100 6 16 "$work/surround16.wav"
as_wav "$pcm/stereo16_44k.s16" 44100 2 16 "$work/stereo32.wav" -b 32
as_wav "$pcm/stereo16_44k.s16" 44100 2 16 "$work/stereofloat.wav" -e floating-point -b 32
# One 4096-sample mono block of the stereo source's left channel.
sox -D -t raw -r 44100 -c 2 -b 16 -e signed "$pcm/stereo16_44k.s16" "$work/monoblock.wav" \
    remix 1 trim 0 4096s

tags=(TITLE=Song VERSION=Live ALBUM=Disc ARTIST=Band PERFORMER=Solo GENRE=Rock TRACKNUMBER=3)

# Ogg Vorbis (fixed serial numbers keep the files the same on every run)
oggenc -Q -s 101 -q 4 "${tags[@]/#/-c}" -o "$ogg/stereo_tags.ogg" "$work/stereo16.wav"
oggenc -Q -s 102 -q 2 -c TITLE=Song -c TRACK=3 -o "$ogg/mono.ogg" "$work/mono16.wav"
oggenc -Q -s 103 -q 2 -c DESCRIPTION=Text -c DATE=2001 -o "$ogg/mono8.ogg" "$work/mono8.wav"
oggenc -Q -s 104 -q 2 -o "$ogg/surround.ogg" "$work/surround16.wav"
# Chained streams whose links differ in channel count (same rate).
sox -D "$work/stereo16.wav" "$work/mono44.wav" remix 1 trim 0 0.2
oggenc -Q -s 105 -q 2 -o "$work/mono44.ogg" "$work/mono44.wav"
cat "$ogg/stereo_tags.ogg" "$work/mono44.ogg" > "$ogg/chained_stereo_mono.ogg"
cat "$work/mono44.ogg" "$ogg/stereo_tags.ogg" > "$ogg/chained_mono_stereo.ogg"

# FLAC
flac_tags=()
for tag in "${tags[@]}"; do flac_tags+=(-T "$tag"); done
flac -s -f "${flac_tags[@]}" -o "$fla/stereo16.flac" "$work/stereo16.wav"
flac -s -f -T TITLE=Song -T TRACK=3 -o "$fla/mono16.flac" "$work/mono16.wav"
flac -s -f -o "$fla/mono8.flac" "$work/mono8.wav"
flac -s -f -o "$fla/stereo24.flac" "$work/stereo24.wav"
flac -s -f -o "$fla/stereo32.flac" "$work/stereo32.wav"
flac -s -f --channel-map=none -o "$fla/surround16.flac" "$work/surround16.wav"
flac -s -f -b 4096 -o "$fla/monoblock.flac" "$work/monoblock.wav"

# WavPack (lossless)
wv_tags=()
for tag in "${tags[@]}"; do wv_tags+=(-w "$tag"); done
wavpack -q -y "${wv_tags[@]}" "$work/stereo16.wav" -o "$wv/stereo16.wv"
wavpack -q -y "$work/mono16.wav" -o "$wv/mono16.wv"
wavpack -q -y "$work/mono8.wav" -o "$wv/mono8.wv"
wavpack -q -y "$work/stereo24.wav" -o "$wv/stereo24.wv"
wavpack -q -y "$work/stereo32.wav" -o "$wv/stereo32.wv"
wavpack -q -y "$work/stereofloat.wav" -o "$wv/stereofloat.wv"
wavpack -q -y "$work/surround16.wav" -o "$wv/surround16.wv"
