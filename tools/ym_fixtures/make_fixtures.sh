#!/usr/bin/env bash
# Rewrites the YM fixtures of the YM plug-in tests and their LH5-packed copies.
# Usage: tools/ym_fixtures/make_fixtures.sh <build folder>   (needs jlha-utils)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/tests/plugins/stsoundplugin/fixtures
cmake --build "$1" --target make_ym_fixtures
mkdir -p "$out"
"$1/tools/ym_fixtures/make_ym_fixtures" "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in tone drums loop melody; do
  cp "$out/$name.ym" "$work/$name.ym"
  touch -d '2000-01-01 00:00:00 UTC' "$work/$name.ym"  # the member's time stamp: same bytes on every run
  (cd "$work" && jlha ao5 "$name.lzh" "$name.ym" >/dev/null)
  cp "$work/$name.lzh" "$out/${name}_lh5.ym"
done
