#!/bin/sh
# Writes tests/archive/data/tree.rar (RAR 4.x) and tree5.rar (RAR 5.0): small
# stored archives with the tree
#   a.mod, music/ (directory entry), music/b.mod, music/chip/c.sid, music/d.mod
set -e
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/archive/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/music/chip" "$data"
printf 'module a\n' >"$work/a.mod"
printf 'module b, a little longer\n' >"$work/music/b.mod"
printf 'PSID c\n' >"$work/music/chip/c.sid"
head -c 3000 /dev/zero | tr '\0' 'd' >"$work/music/d.mod"
set -- a.mod music/ music/b.mod music/chip/c.sid music/d.mod
python3 "$here/make_rar.py" "$data/tree.rar" "$work" "$@"
python3 "$here/make_rar.py" --rar5 "$data/tree5.rar" "$work" "$@"
