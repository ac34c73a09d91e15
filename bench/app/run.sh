#!/usr/bin/env bash
# The player's running cost against mpg123's on one MP3 (a 65 s song made with
# sox and lame), in interleaved runs of each (5 by default), as medians with
# their spread (lowest-highest):
#  - real time: the player with its window under Xvfb and SDL's disk audio
#    paced at about real time, against mpg123 writing into paced_sink, for
#    60 s; CPU per second of audio and peak memory, both from wait4 (measure);
#  - steady play: the player's own CPU from 6 s to 20 s after its start
#    (getrusage inside player_bench) against mpg123 decoding the whole song as
#    fast as it can, 20 times over (measure), per second of audio;
#  - the wakeups alone: two threads that only sleep, one for the main loop's
#    60 ms pass and one for the audio device's 93 ms buffer, over as long as
#    the steady window (wakeup_floor): what steady play costs before any work.
# With BENCH_SUMMARY set, the rows are added to that summary file.
#   bench/app/run.sh <release build dir>
# BENCH_APP_SECONDS and BENCH_APP_RUNS change the length and number of runs.
set -euo pipefail
build="$(cd "${1:?usage: run.sh <release build dir>}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="$build/bench/app/player_bench"
sink="$build/bench/app/paced_sink"
measure="$build/bench/app/measure"
floor="$build/bench/app/wakeup_floor"
for tool in "$bench" "$sink" "$measure" "$floor"; do
    [ -x "$tool" ] || { echo "build $tool first (-DVELMORA_BENCH=ON)"; exit 1; }
done
seconds="${BENCH_APP_SECONDS:-60}"
runs="${BENCH_APP_RUNS:-5}"
steady_from=6
steady_to=20
decodes=20
song_seconds=65

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The player's working directory: the run folder's data with one song in DIR.
cp -r "$build/run/." "$work/run"
rm -rf "$work/run/music" "$work/run/.settings"
mkdir -p "$work/run/music"
song="Walk.mp3"
sox -R -D -n -r 44100 -c 2 -b 16 "$work/walk.wav" synth "$song_seconds" \
    sine 220-880 sine 330 remix 1,2 2,1 vol 0.4
lame --quiet -b 128 "$work/walk.wav" "$work/run/music/$song"
mp3="$work/run/music/$song"
frames=$((seconds * 44100 / 1152))

# SDL's disk audio waits this long after each buffer it takes: the length of
# the player's device buffer on a PC, 4096 frames at 44.1 kHz, so that it
# plays in real time.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=93
declare -a player_cpu player_steady player_kb ref_cpu ref_kb decode_cpu floor_cpu
for ((run = 0; run < runs; ++run)); do
    steady="$(xvfb-run -a -s "-screen 0 640x480x24" \
        "$measure" "$work/player.txt" "$bench" "$work/run" "$song" "$seconds" \
        "$steady_from" "$steady_to" 2> /dev/null)"
    read -r cpu kb < "$work/player.txt"
    player_cpu+=("$cpu") player_kb+=("$kb") player_steady+=("$steady")

    # mpg123 writes raw 16-bit stereo samples into the paced sink; the pipe's
    # buffer lets it run ahead by a fraction of a second at most.
    "$measure" "$work/ref.txt" mpg123 -q -s -r 44100 --stereo -n "$frames" "$mp3" \
        2> /dev/null | "$sink" $((44100 * 4))
    read -r cpu kb < "$work/ref.txt"
    ref_cpu+=("$cpu") ref_kb+=("$kb")

    copies=()
    for ((i = 0; i < decodes; ++i)); do copies+=("$mp3"); done
    "$measure" "$work/decode.txt" mpg123 -q -s "${copies[@]}" > /dev/null 2>&1
    read -r cpu kb < "$work/decode.txt"
    decode_cpu+=("$cpu")

    floor_cpu+=("$("$floor" $((steady_to - steady_from)) 60 93)")
done

# "median low high" of the values, each scaled by factor.
stats() {
    local factor="$1"
    shift
    printf '%s\n' "$@" | sort -g | awk -v f="$factor" '
        { v[NR] = $1 * f }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}
read -r p_rt p_rt_lo p_rt_hi < <(stats "$(awk -v s="$seconds" 'BEGIN { print 1000 / s }')" "${player_cpu[@]}")
read -r r_rt r_rt_lo r_rt_hi < <(stats "$(awk -v s="$seconds" 'BEGIN { print 1000 / s }')" "${ref_cpu[@]}")
read -r p_st p_st_lo p_st_hi < <(stats "$(awk -v s=$((steady_to - steady_from)) 'BEGIN { print 1000 / s }')" "${player_steady[@]}")
read -r d_st d_st_lo d_st_hi < <(stats "$(awk -v s=$((decodes * song_seconds)) 'BEGIN { print 1000 / s }')" "${decode_cpu[@]}")
read -r f_st f_st_lo f_st_hi < <(stats "$(awk -v s=$((steady_to - steady_from)) 'BEGIN { print 1000 / s }')" "${floor_cpu[@]}")
read -r p_mb p_mb_lo p_mb_hi < <(stats "$(awk 'BEGIN { print 1 / 1024 }')" "${player_kb[@]}")
read -r r_mb r_mb_lo r_mb_hi < <(stats "$(awk 'BEGIN { print 1 / 1024 }')" "${ref_kb[@]}")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
echo "$runs interleaved runs each; median (lowest-highest)"
echo "real time, $seconds s: player $p_rt ($p_rt_lo-$p_rt_hi) ms CPU per s of audio," \
     "mpg123 $r_rt ($r_rt_lo-$r_rt_hi); ratio $(ratio "$p_rt" "$r_rt")"
echo "steady play, $steady_from-$steady_to s: player $p_st ($p_st_lo-$p_st_hi) ms per s," \
     "mpg123 decoding alone $d_st ($d_st_lo-$d_st_hi); ratio $(ratio "$p_st" "$d_st")"
echo "wakeups alone (a 60 ms and a 93 ms sleep loop): $f_st ($f_st_lo-$f_st_hi) ms per s;" \
     "ratio to mpg123 decoding alone $(ratio "$f_st" "$d_st")"
echo "peak memory: player $p_mb ($p_mb_lo-$p_mb_hi) MiB, mpg123 $r_mb ($r_mb_lo-$r_mb_hi);" \
     "ratio $(ratio "$p_mb" "$r_mb")"

if [ -n "${BENCH_SUMMARY:-}" ]; then
    how="median of $runs interleaved runs, CPU from getrusage (wait4) of each process"
    {
        printf 'MP3 in real time, ms CPU per s of audio\t%s\t%s\t%s\t%s\n' "$p_rt" "$r_rt" \
            "$(ratio "$p_rt" "$r_rt")" "player window under Xvfb + disk audio vs mpg123 into a paced pipe, $seconds s; $how"
        printf 'MP3 steady play, ms CPU per s of audio\t%s\t%s\t%s\t%s\n' "$p_st" "$d_st" \
            "$(ratio "$p_st" "$d_st")" "player from $steady_from to $steady_to s (getrusage inside) vs mpg123 decoding alone, $decodes times"
        printf 'MP3 steady play, the wakeups alone, ms CPU per s\t%s\t%s\t%s\t%s\n' "$f_st" "$d_st" \
            "$(ratio "$f_st" "$d_st")" "a 60 ms and a 93 ms sleep loop, nothing else, for $((steady_to - steady_from)) s (getrusage inside) vs mpg123 decoding alone"
        printf 'MP3 in real time, peak memory MiB\t%s\t%s\t%s\t%s\n' "$p_mb" "$r_mb" \
            "$(ratio "$p_mb" "$r_mb")" "peak resident set (wait4 ru_maxrss) of the same runs"
    } >> "$BENCH_SUMMARY"
fi
