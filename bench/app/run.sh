#!/usr/bin/env bash
# The player's CPU time and peak memory while it plays the demo MP3 for 30 s
# with the screen drawn (SDL dummy video, disk audio at about real time),
# against mpg123 decoding the same 30 s to /dev/null.
#   bench/app/run.sh <release build dir>
set -euo pipefail
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="$build/bench/app/player_bench"
[ -x "$bench" ] || { echo "build $bench first (-DVELMORA_BENCH=ON)"; exit 1; }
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
# mpg123 is quick: time ten runs and take the mean.
read -r ten_cpu ref_kb < <(measure sh -c \
    'for i in 1 2 3 4 5 6 7 8 9 10; do mpg123 -q -s -n "$0" "$1" > /dev/null; done' \
    "$frames" "$run/music/$song")
ref_cpu=$(awk -v t="$ten_cpu" 'BEGIN { printf "%.4f", t / 10 }')
echo "player  $seconds s played:  CPU $player_cpu s, peak RSS $player_kb KiB"
echo "mpg123  $seconds s decoded: CPU $ref_cpu s, peak RSS $ref_kb KiB"
awk -v a="$player_cpu" -v b="$ref_cpu" 'BEGIN { printf "CPU ratio (player / mpg123):    %.2f\n", a / b }'
awk -v a="$player_kb" -v b="$ref_kb" 'BEGIN { printf "memory ratio (player / mpg123): %.2f\n", a / b }'
