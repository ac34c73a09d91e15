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

python3 - "$bench" "$run" "$song" "$seconds" "$frames" <<'PY'
import os, subprocess, sys
bench, run, song, seconds, frames = sys.argv[1:]

def measure(argv, env=None, cwd=None):
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(argv, stdout=null, stderr=null, env=env, cwd=cwd)
        _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(argv))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss

env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="disk",
           SDL_DISKAUDIOFILE=os.devnull, SDL_DISKAUDIODELAY="46")
player_cpu, player_kb = measure([bench, run, song, seconds], env=env)
ref_cpu, ref_kb = measure(["mpg123", "-q", "-s", "-n", frames, os.path.join(run, "music", song)])
print(f"player  {seconds} s played: CPU {player_cpu:.3f} s, peak RSS {player_kb} KiB")
print(f"mpg123  {seconds} s decoded: CPU {ref_cpu:.3f} s, peak RSS {ref_kb} KiB")
print(f"CPU ratio (player / mpg123):    {player_cpu / ref_cpu:.2f}")
print(f"memory ratio (player / mpg123): {player_kb / ref_kb:.2f}")
PY
