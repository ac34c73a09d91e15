#!/bin/bash
# Writes the damaged and oversized archives the archive and player tests read:
#   claims_2gb.zip       one stored member whose zip64 sizes claim 2 GiB; 16 bytes are there
#   over_cap.7z          one member of 65 MiB of zeros (more than a member may hold in memory)
#   companion_over_cap.7z  song.kss (8 bytes) and its track list song.m3u of 65 MiB of zeros
set -euo pipefail
out="${1:-$(dirname "$0")/../../tests/archive/fixtures/bad}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$(dirname "$0")/zip64_claiming.py" "$out/claims_2gb.zip" big.mod $((2 << 30))

head -c $((65 << 20)) /dev/zero > "$work/big.mod"
rm -f "$out/over_cap.7z"
(cd "$work" && 7zz a -bd -t7z -mx=9 "$out/over_cap.7z" big.mod >/dev/null)

printf 'KSCCsong' > "$work/song.kss"
mv "$work/big.mod" "$work/song.m3u"
rm -f "$out/companion_over_cap.7z"
(cd "$work" && 7zz a -bd -t7z -mx=9 "$out/companion_over_cap.7z" song.kss song.m3u >/dev/null)
