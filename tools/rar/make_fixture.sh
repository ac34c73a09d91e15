#!/bin/sh
# Writes tests/archive/data/tree.rar: a small stored RAR with the tree
#   a.mod, music/ (directory entry), music/b.mod, music/chip/c.sid, music/d.mod
set -e
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../tests/archive/data/tree.rar"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/music/chip"
printf 'module a\n' >"$work/a.mod"
printf 'module b, a little longer\n' >"$work/music/b.mod"
printf 'PSID c\n' >"$work/music/chip/c.sid"
head -c 3000 /dev/zero | tr '\0' 'd' >"$work/music/d.mod"
mkdir -p "$(dirname "$out")"
python3 "$here/make_rar.py" "$out" "$work" a.mod music/ music/b.mod music/chip/c.sid music/d.mod
