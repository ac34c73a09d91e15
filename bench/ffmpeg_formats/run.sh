#!/usr/bin/env bash
# CPU time of the TTA, AAC/MP4 and game-audio stream plug-ins decoding a
# 30-second file into memory (codec_decode, one run per process) against
# `ffmpeg -f s16le` decoding the same file to /dev/null. The two run in turn,
# ROUNDS times; the figures are the medians of user + system time.
#   bench/ffmpeg_formats/run.sh <release build dir>
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
decode="$build/bench/codecs/codec_decode"
[ -x "$decode" ] || { echo "build $decode first (-DVELMORA_BENCH=ON)"; exit 1; }
rounds=${ROUNDS:-7}
work="$build/bench-ffmpeg-formats"
mkdir -p "$work"
cd "$work"
cp "$root/data/formats.db" .  # read by the stream plug-in at registration

if [ ! -e song.adx ]; then
    ffmpeg -v error -y -f lavfi -i "sine=f=220:d=30,aeval=val(0)*0.6|val(0)*0.4:c=stereo" \
        -ar 44100 -c:a pcm_s16le song.wav
    ffmpeg -v error -y -i song.wav -c:a tta song.tta
    ffmpeg -v error -y -i song.wav -c:a aac -b:a 128k -f adts song.aac
    ffmpeg -v error -y -i song.wav -c:a aac -b:a 128k song.m4a
    ffmpeg -v error -y -i song.wav -f adx song.adx
fi

cpu_ms() {  # CPU time (user + system) of one run of a command, in ms
    local TIMEFORMAT='%3U %3S' times
    times=$({ time "$@" > /dev/null 2>&1; } 2>&1)
    awk -v t="$times" 'BEGIN { split(t, p, " "); printf "%d", (p[1] + p[2]) * 1000 }'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf "%-6s %12s %12s %8s\n" file "plug-in ms" "ffmpeg ms" ratio
for file in song.tta song.aac song.m4a song.adx; do
    ours=()
    theirs=()
    for _ in $(seq "$rounds"); do
        ours+=("$(cpu_ms "$decode" "$file" 1)")
        theirs+=("$(cpu_ms ffmpeg -v error -nostdin -i "$file" -f s16le -y /dev/null)")
    done
    a=$(printf "%s\n" "${ours[@]}" | median)
    b=$(printf "%s\n" "${theirs[@]}" | median)
    printf "%-6s %12s %12s %8s\n" "${file#song.}" "$a" "$b" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
done
echo "ratio = plug-in CPU time / ffmpeg CPU time (below 1: the plug-in is cheaper)"
