#!/usr/bin/env bash
# Makes the demo music folder that `make run` browses: short songs made with
# sox and Debian's encoders (MP3, FLAC, Ogg Vorbis, WavPack; TTA, AAC and ADX
# by ffmpeg), a folder, zip, RAR and 7z archives, an M3U playlist, chip,
# tracker, AdLib and Amiga music from our own generators and a MIDI song from
# our SMF writer.
#   usage: make_demo.sh <music-folder>
# Does nothing when the folder was already made by this version of the script.
set -euo pipefail
out="${1:?usage: make_demo.sh <music-folder>}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
stamp="$out/.demo-version"
version="8"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    exit 0
fi
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A few seconds of a signal as 44.1 kHz stereo WAV: make_wav <file> <seconds> <synth...>
make_wav() {
    local file="$1" seconds="$2"
    shift 2
    sox -R -D -n -r 44100 -c 2 -b 16 "$file" synth "$seconds" "$@" fade q 0.05 "$seconds" 0.3
}

make_wav "$work/a440.wav" 4 sine 440 vol 0.5
make_wav "$work/chord.wav" 5 sine 262 sine 330 remix 1,2 2,1 vol 0.5
make_wav "$work/sweep.wav" 5 sine 200-2000 vol 0.5
make_wav "$work/pluck.wav" 4 pluck 220 vol 0.7
make_wav "$work/square.wav" 3 square 330 vol 0.3
make_wav "$work/walk.wav" 35 sine 220-880 sine 330-660 remix 1,2 2,1 vol 0.4

mkdir -p "$out/Tones" "$out/Chip"
lame --quiet --preset standard --tt "Sine A440" --ta "Velmora Demo" --tl "Tones" --tn 1 \
    "$work/a440.wav" "$out/Tones/01 Sine A440.mp3"
flac --silent --force -T "TITLE=Chord" -T "ARTIST=Velmora Demo" -T "ALBUM=Tones" \
    -T "TRACKNUMBER=2" -o "$out/Tones/02 Chord.flac" "$work/chord.wav"
oggenc --quiet -t "Sweep" -a "Velmora Demo" -l "Tones" -N 3 \
    -o "$out/Tones/03 Sweep.ogg" "$work/sweep.wav"
wavpack -q -y "$work/pluck.wav" -o "$out/Tones/04 Pluck.wv"
ffmpeg -v error -y -i "$work/chord.wav" -c:a tta "$out/Tones/05 Chord.tta"
ffmpeg -v error -y -i "$work/sweep.wav" -c:a aac -b:a 96k -metadata title=Sweep \
    -metadata artist="Velmora Demo" -metadata album=Tones "$out/Tones/06 Sweep.m4a"
ffmpeg -v error -y -i "$work/a440.wav" -f adx "$out/Tones/07 Sine A440.adx"
lame --quiet -b 128 --tt "Long Walk" --ta "Velmora Demo" --tl "Walks" \
    "$work/walk.wav" "$out/Long Walk.mp3"

lame --quiet -b 96 --tt "Square" --ta "Velmora Demo" "$work/square.wav" "$work/Square.mp3"
oggenc --quiet -t "Pluck" -a "Velmora Demo" -o "$work/Pluck.ogg" "$work/pluck.wav"
rm -f "$out/Zipped Songs.zip"
(cd "$work" && zip -q -X "$out/Zipped Songs.zip" Square.mp3 Pluck.ogg)

# The same songs in a RAR archive (our own writer: Debian has none) and a 7z one.
rar="$root/tools/rar/make_rar.py"
if [ -f "$rar" ]; then
    python3 "$rar" "$out/Stored Songs.rar" "$work" Square.mp3 Pluck.ogg
fi
if command -v 7zz > /dev/null; then
    rm -f "$out/Packed Songs.7z"
    (cd "$work" && 7zz a -bso0 -bsp0 "$out/Packed Songs.7z" Square.mp3 Pluck.ogg)
fi

# Chip music from our generator, when it is there.
chip="$root/tools/chip_fixtures/make_chip_fixtures.py"
if [ -f "$chip" ]; then
    python3 "$chip" "$work/chip" >/dev/null
    for f in gmeplugin/fixtures/tone.vgm gmeplugin/fixtures/tones.nsf \
             sidplugin/fixtures/tones_v1.sid; do
        [ -f "$work/chip/$f" ] && cp "$work/chip/$f" "$out/Chip/"
    done
fi

# AHX and HivelyTracker tunes made by the replayer tests' own writer.
for f in busy.ahx busy.hvl; do
    cp "$root/tests/plugins/hvlplugin/$f" "$out/Chip/"
done

# A tracker module and an AdLib capture from our own generators.
cp "$root/tests/plugins/modplugin/fixtures/tune.xm" "$out/Chip/Velmora.xm"
cp "$root/tests/plugins/aplugin/fixtures/tune.imf" "$out/Chip/Velmora.imf"

# A YM tune made by the YM tests' own writer, LH5-packed like most YM files.
cp "$root/tests/plugins/stsoundplugin/fixtures/melody_lh5.ym" "$out/Chip/Arpeggios.ym"
# An sc68 disk whose replay runs on an MFP timer interrupt.
cp "$root/tests/plugins/sc68plugin/fixtures/timer.sc68" "$out/Chip/Timer Beat.sc68"

# A MIDI song made by our SMF writer (tools/smf), with a title and a copyright.
cp "$root/tools/smf/demo.mid" "$out/Chip/Demo Tune.mid"

# An Amiga custom module of ours (it carries its own player): three subsongs.
cp "$root/tests/plugins/uadeplugin/fixtures/CUST.tones" "$out/Chip/cust.Tones"

cat > "$out/Demo.m3u" <<'M3U'
#EXTM3U
#EXTINF:4,Velmora Demo - Sine A440
Tones/01 Sine A440.mp3
#EXTINF:5,Velmora Demo - Sweep
Tones/03 Sweep.ogg
#EXTINF:5,Velmora Demo - Chord
Tones/02 Chord.flac
M3U

echo "$version" > "$stamp"
