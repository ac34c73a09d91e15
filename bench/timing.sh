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
