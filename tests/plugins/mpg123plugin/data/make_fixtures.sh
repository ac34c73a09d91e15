#!/usr/bin/env bash
# Makes the committed MP3 fixture: one second of a tone with an ID3v2 tag.
set -euo pipefail
cd "$(dirname "$0")"
sox -n -r 22050 -c 1 -b 16 tone.wav synth 1 sine 440 gain -6
lame --quiet -b 32 --id3v2-only --tt "Tone" --ta "Velmora" tone.wav tone.mp3
rm -f tone.wav
