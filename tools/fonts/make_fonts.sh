#!/bin/sh
# Regenerates the theme fonts under data/theme/ and the built-in font table
# in ui/: the 5x8 "fixed" font from fixed_glyphs.txt, and "dejavu8.font",
# DejaVu Sans (fonts-dejavu-core) rendered by FreeType 8 pixels high.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
python3 "$here/make_fixed_font.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++17 "$here/make_prop_font.cpp" $(pkg-config --cflags --libs freetype2) -o "$work/make_prop_font"
"$work/make_prop_font" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 8 8 6 "$root/data/theme/dejavu8.font"
