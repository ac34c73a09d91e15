#!/usr/bin/env python3
"""Draws the LED status panel, data/theme/leds.bmp: a 104 x 56 8-bit BMP
whose pixel values are LED cell numbers (0 is background).

REP and SHUF are labels that light up. Top row: play mark, the time as 000:00 in large segment digits, subtune and
subtune count (01/01) in small ones. Then the volume wedge, REP and SHUF
labels, the two level meters, the battery, the CPU clock bar, the hold
padlock and the busy hourglass. Cells 1, 14 and 15 are lit for good: the
fixed labels and outlines, the time colon and the subtune slash.
"""
import os
import struct

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
WIDTH, HEIGHT = 104, 56

STATIC, COLON, SLASH = 1, 14, 15
VOLUME, HOLD, PLAYING, REPEAT, SHUFFLE = 2, 12, 13, 16, 17
MINUTES, SECONDS, SUBTUNE, SUBTUNES = 18, 63, 93, 123
LEFT, RIGHT, CLOCK, BUSY, BATTERY = 153, 165, 177, 197, 203

# 3 x 5 capitals for the labels.
LETTERS = {
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "C": ["###", "#..", "#..", "#..", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "E": ["###", "#..", "##.", "#..", "###"],
    "S": ["###", "#..", "###", "..#", "###"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "F": ["###", "#..", "##.", "#..", "#.."],
}

ICONS = {
    "play": ["#....", "##...", "###..", "####.", "###..", "##...", "#...."],
    "padlock": ["..###..", ".#...#.", ".#...#.", "#######", "###.###", "###.###", "#######"],
    "hourglass": ["#######", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#.#.#.", "#######"],
}

pixels = [[0] * WIDTH for _ in range(HEIGHT)]


def rect(x, y, w, h, cell):
    for j in range(y, y + h):
        for i in range(x, x + w):
            pixels[j][i] = cell


def art(x, y, rows, cell):
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch == "#":
                pixels[y + j][x + i] = cell


def label(x, y, text, cell=STATIC):
    for ch in text:
        art(x, y, LETTERS[ch], cell)
        x += 4


def digit(x, y, first, thick, seg):
    """A 3 x 5 dot-matrix digit drawn as a segment display: corners of
    thick x thick pixels, segments seg long. The two centre cells, which no
    digit lights, are left out."""
    cols = [(0, thick), (thick, seg), (thick + seg, thick)]
    rows = [(0, thick), (thick, seg), (thick + seg, thick), (2 * thick + seg, seg), (2 * thick + 2 * seg, thick)]
    for r, (ry, rh) in enumerate(rows):
        for c, (cx, cw) in enumerate(cols):
            if c == 1 and r in (1, 3):
                continue
            rect(x + cx, y + ry, cw, rh, first + 3 * r + c)


def main():
    # Time: three minute digits, the colon, two second digits.
    art(1, 4, ICONS["play"], PLAYING)
    for k in range(3):
        digit(9 + 10 * k, 1, MINUTES + 15 * k, 2, 4)
    rect(39, 4, 2, 2, COLON)
    rect(39, 10, 2, 2, COLON)
    for k in range(2):
        digit(43 + 10 * k, 1, SECONDS + 15 * k, 2, 4)
    # Subtune and count: 01/01 in small digits, bottom-aligned with the time.
    for k in range(2):
        digit(68 + 6 * k, 6, SUBTUNE + 15 * k, 1, 3)
        digit(87 + 6 * k, 6, SUBTUNES + 15 * k, 1, 3)
    for j in range(9):
        pixels[6 + j][84 - j // 3] = SLASH

    # Volume wedge: ten bars rising to the right.
    label(1, 22, "VOL")
    for k in range(10):
        rect(14 + 4 * k, 27 - k, 3, k + 1, VOLUME + k)
    # Repeat and shuffle light their labels.
    label(62, 22, "REP", REPEAT)
    label(80, 22, "SHUF", SHUFFLE)

    # Level meters, left and right.
    label(1, 31, "L")
    label(1, 38, "R")
    for k in range(12):
        rect(6 + 4 * k, 31, 3, 5, LEFT + k)
        rect(6 + 4 * k, 38, 3, 5, RIGHT + k)

    # Battery: outline and terminal, twelve cells inside.
    rect(60, 31, 40, 1, STATIC)
    rect(60, 42, 40, 1, STATIC)
    rect(60, 31, 1, 12, STATIC)
    rect(99, 31, 1, 12, STATIC)
    rect(100, 34, 2, 6, STATIC)
    for k in range(12):
        rect(62 + 3 * k, 33, 2, 8, BATTERY + k)

    # CPU clock: twenty steps.
    label(1, 48, "CPU")
    for k in range(20):
        rect(14 + 3 * k, 47, 2, 7, CLOCK + k)
    art(80, 47, ICONS["padlock"], HOLD)
    art(93, 47, ICONS["hourglass"], BUSY)

    write_bmp(os.path.join(ROOT, "data", "theme", "leds.bmp"))


def write_bmp(path):
    palette = b"".join(struct.pack("<BBBB", 168, 200, 200, 0) if i == 0 else struct.pack("<BBBB", 32, 32, 32, 0)
                       for i in range(256))
    rows = b"".join(bytes(pixels[y]) for y in range(HEIGHT - 1, -1, -1))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    with open(path, "wb") as out:
        out.write(header + info + palette + rows)


if __name__ == "__main__":
    main()
