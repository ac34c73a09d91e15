# Sourced by the benchmarks' run.sh scripts.

# Best of five runs of a command, in ms; its output is dropped.
best_ms() {
    local best=""
    for _ in 1 2 3 4 5; do
        local begin end ms
        begin=$(date +%s%N)
        "$@" > /dev/null 2>&1
        end=$(date +%s%N)
        ms=$(( (end - begin) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

# CPU milliseconds (user + system, from getrusage of the finished process, so
# to the microsecond, not in 10 ms ticks) of one run of a command; its output
# is dropped.
cpu_ms() {
    local TIMEFORMAT="%3U %3S" times
    times=$({ time "$@" > /dev/null 2>&1; } 2>&1)
    awk -v t="$times" 'BEGIN { split(t, f, " "); printf "%d", (f[1] + f[2]) * 1000 }'
}

# Adds a row to the summary table of make bench (when BENCH_SUMMARY names
# its file): summary_row <what> <ours> <reference> <how measured>.
summary_row() {
    [ -n "${BENCH_SUMMARY:-}" ] || return 0
    local ratio
    ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
    printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$ratio" "$4" >> "$BENCH_SUMMARY"
}

# Best of five runs of a command in CPU milliseconds.
best_cpu_ms() {
    local best=""
    for _ in 1 2 3 4 5; do
        local ms
        ms=$(cpu_ms "$@")
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
