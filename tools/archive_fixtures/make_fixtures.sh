#!/bin/sh
# Writes the small archives that seed the archive fuzz target into
# tests/archive/fixtures: a zip made by plain "zip -r" (directory entries
# present), a solid 7z and a gzip file, all of one little tree. And the bad
# archives of the list tests: tests/lists/fixtures/bad/deep_folders.zip holds
# one member 4000 folders deep.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../tests/archive/fixtures"
bad="$here/../../tests/lists/fixtures/bad"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/music/chip" "$out" "$bad"
printf 'module a\n' >"$work/a.mod"
printf 'module b, a little longer\n' >"$work/music/b.mod"
printf 'PSID c\n' >"$work/music/chip/c.sid"
head -c 600 /dev/zero | tr '\0' 'd' >"$work/music/d.mod"
rm -f "$out/tree.zip" "$out/tree.7z" "$out/tune.mod.gz"
(cd "$work" && TZ=UTC touch -t 202001010000 a.mod music music/* music/chip music/chip/* &&
    zip -qrX "$out/tree.zip" a.mod music &&
    7zz a -bd -t7z -ms=on "$out/tree.7z" a.mod music >/dev/null &&
    gzip -9n <music/b.mod >"$out/tune.mod.gz")
python3 - "$bad/deep_folders.zip" <<'PY'
import sys, zipfile
member = zipfile.ZipInfo("a/" * 4000 + "x.mod", date_time=(2020, 1, 1, 0, 0, 0))
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr(member, "x")
PY
