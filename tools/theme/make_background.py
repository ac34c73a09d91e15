#!/usr/bin/env python3
"""Writes data/theme/background.bmp: the "Velmora" name in the top row.

The screen blits the background at (0, 0) with magenta as the transparent
colour, so the image only needs to cover the top-left corner; the name ends
just before the "for Linux" line the layout draws at x = 74. Letters come from
the built-in 5x8 font's designs, drawn bold in amber with a black shadow.
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parents[2]
GLYPHS = ROOT / "tools/fonts/fixed_glyphs.txt"
OUT = ROOT / "data/theme/background.bmp"

WIDTH, HEIGHT = 72, 14
TEXT, TOP = "Velmora", 4            # capitals on rows 0-6 share the baseline of "for Linux"
ADVANCE = 6                         # 4 drawn columns, the bold column and a gap
MAGENTA, AMBER, SHADOW = (255, 0, 255), (248, 184, 48), (0, 0, 0)


def read_glyphs():
    glyphs, name, rows = {}, None, []
    for line in GLYPHS.read_text().splitlines():
        if line.startswith("char "):
            name, rows = line[5:], []
            glyphs[chr(int(name)) if name.isdigit() and len(name) > 1 else name] = rows
        elif line and set(line) <= {".", "#"}:
            rows.append(line)
    return glyphs


def render():
    glyphs = read_glyphs()
    pixels = [[MAGENTA] * WIDTH for _ in range(HEIGHT)]
    left = 74 - 4 - len(TEXT) * ADVANCE
    lit = set()
    for i, ch in enumerate(TEXT):
        for y, row in enumerate(glyphs[ch]):
            for x, cell in enumerate(row):
                if cell == "#":
                    gx = left + i * ADVANCE + x
                    lit.update({(gx, TOP + y), (gx + 1, TOP + y)})
    for x, y in lit:
        pixels[y + 1][x + 1] = SHADOW
    for x, y in lit:
        pixels[y][x] = AMBER
    return pixels


def write_bmp(pixels):
    row_bytes = (WIDTH * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(row_bytes - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    OUT.write_bytes(header + info + data)


if __name__ == "__main__":
    write_bmp(render())
