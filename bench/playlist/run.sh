#!/usr/bin/env bash
# A ".vpl" of 5,000 members of one zip (500 members, each named ten times)
# loaded into the play list; the load reads the archive's member table once.
#   bench/playlist/run.sh <release build dir>
set -euo pipefail
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
bench="$build/bench/playlist/playlist_bench"
[ -x "$bench" ] || { echo "build $bench first (-DVELMORA_BENCH=ON)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/songs"
for i in $(seq 0 499); do printf 'song %d\n' "$i" > "$work/songs/song$i.mp3"; done
(cd "$work/songs" && zip -q -X ../songs.zip ./*.mp3)
awk -v zip="$work/songs.zip" 'BEGIN {
    for (i = 0; i < 5000; i++)
        printf "Title  =Song %d\nFile   =%s\nIndex  =%d\nLength =0\nSubtune=-1\n", i, zip, i % 500
}' > "$work/members.vpl"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
    "$bench" "$build/run" "$work/members.vpl" 3 2>/dev/null
