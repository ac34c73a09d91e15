#!/usr/bin/env bash
# The player's CPU time and peak memory while it plays the demo MP3 for 30 s
# with the screen drawn (SDL dummy video, disk audio at about real time),
# against mpg123 playing the same 30 s in real time into a null output (its
# samples go into paced_sink, which takes them at 44100 Hz stereo). Only the
# decoders' own processes are measured.
#   bench/app/run.sh <release build dir>
set -euo pipefail
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="$build/bench/app/player_bench"
sink="$build/bench/app/paced_sink"
[ -x "$bench" ] && [ -x "$sink" ] || { echo "build $bench and $sink first (-DVELMORA_BENCH=ON)"; exit 1; }
run="$build/run"
bash "$root/tools/demo/make_demo.sh" "$run/music"
song="Long Walk.mp3"
seconds=30
frames=$((seconds * 44100 / 1152))

# CPU seconds (user + system) and peak RSS in KiB of one command.
measure() {
    /usr/bin/time -f "%U %S %M" -o "$work/time.txt" "$@" > /dev/null 2>&1
    awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$work/time.txt"
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

read -r player_cpu player_kb < <(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=46 measure "$bench" "$run" "$song" "$seconds")
# mpg123 writes raw 16-bit stereo samples into the paced sink; the pipe's
# buffer lets it run ahead by a fraction of a second at most.
/usr/bin/time -f "%U %S %M" -o "$work/time.txt" mpg123 -q -s -r 44100 --stereo -n "$frames" \
    "$run/music/$song" 2>/dev/null | "$sink" $((44100 * 4))
read -r ref_cpu ref_kb < <(awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$work/time.txt")
per_second() { awk -v t="$1" -v s="$seconds" 'BEGIN { printf "%.2f ms", 1000 * t / s }'; }
echo "player  $seconds s played in real time: CPU $player_cpu s ($(per_second "$player_cpu") per second of audio), peak RSS $player_kb KiB"
echo "mpg123  $seconds s played in real time: CPU $ref_cpu s ($(per_second "$ref_cpu") per second of audio), peak RSS $ref_kb KiB"
awk -v a="$player_cpu" -v b="$ref_cpu" 'BEGIN { printf "CPU ratio (player / mpg123):    %.2f\n", a / b }'
awk -v a="$player_kb" -v b="$ref_kb" 'BEGIN { printf "memory ratio (player / mpg123): %.2f\n", a / b }'
