#!/usr/bin/env bash
# Size of the stripped console player and each part's share of it.
#   tools/cross/size_report.sh [cross build dir, default build/cross]
# A part's share is the code and data its static library adds (text + data
# of the members the link pulls in may be less); shared libraries from Debian
# are not in the binary and are listed by name only.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/cross}
player=$build/run/velmora
[ -x "$player" ] || { echo "size_report: no $player (make cross)" >&2; exit 1; }

stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
mipsel-linux-gnu-strip -o "$stripped" "$player"
total=$(stat -c %s "$stripped")
printf "stripped player: %d bytes (%d KiB)\n\n" "$total" $((total / 1024))

# text + data + bss of a static library, summed over its members.
lib_size() {
    mipsel-linux-gnu-size -t "$1" | awk 'END { print $1 + $2, $3 }'
}
printf "%-24s %10s %8s %8s\n" part "text+data" bss share
for lib in $(find "$build" -name 'lib*.a' -path '*/plugins/*' | sort) \
           $(find "$build" -name 'lib*.a' -path '*/emu/*' | sort) \
           $(find "$build" -maxdepth 2 -name 'libvelmora_*.a' | sort); do
    read -r bytes bss < <(lib_size "$lib")
    printf "%-24s %10d %8d %7.1f%%\n" "$(basename "$lib" .a | sed 's/^lib//')" "$bytes" "$bss" \
        "$(awk -v a="$bytes" -v t="$total" 'BEGIN { print 100 * a / t }')"
done
echo
echo "shared libraries it loads:"
mipsel-linux-gnu-readelf -d "$player" | awk -F'[][]' '/NEEDED/ { printf "  %s\n", $2 }'
