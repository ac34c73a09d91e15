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

python3 - "$out/claims_2gb.zip" <<'PY'
import struct, sys
name, size = b"big.mod", 2 << 30
extra = struct.pack("<HHQQ", 1, 16, size, size)
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 0, 0, 0, 0x5821, 0, 0xFFFFFFFF,
                    0xFFFFFFFF, len(name), len(extra)) + name + extra
data = bytes(16)
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 45 | (3 << 8), 45, 0, 0, 0, 0x5821, 0,
                      0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0o100644 << 16,
                      0) + name + extra
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(data), 0)
open(sys.argv[1], "wb").write(local + data + central + end)
PY

head -c $((65 << 20)) /dev/zero > "$work/big.mod"
rm -f "$out/over_cap.7z"
(cd "$work" && 7zz a -bd -t7z -mx=9 "$out/over_cap.7z" big.mod >/dev/null)

printf 'KSCCsong' > "$work/song.kss"
mv "$work/big.mod" "$work/song.m3u"
rm -f "$out/companion_over_cap.7z"
(cd "$work" && 7zz a -bd -t7z -mx=9 "$out/companion_over_cap.7z" song.kss song.m3u >/dev/null)
