#!/usr/bin/env python3
"""Writes small BMP files of every bit count SDL reads (1, 4, 8, 16, 24, 32;
bottom-up and top-down) into tests/ui/fixtures: the seeds of the
bitmap fuzz target."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "ui", "fixtures")
WIDTH, HEIGHT = 7, 3


def bmp(bits, rows, compression=0, colors=0, top_down=False, masks=b""):
    palette = b"".join(struct.pack("<BBBB", (i * 37) & 255, (i * 91) & 255, (i * 13) & 255, 0)
                       for i in range(colors))
    pixels = b"".join(rows)
    header_size = 40
    offset = 14 + header_size + len(masks) + len(palette)
    height = -HEIGHT if top_down else HEIGHT
    info = struct.pack("<IiiHHIIiiII", header_size, WIDTH, height, 1, bits, compression,
                       len(pixels), 2835, 2835, colors, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + masks + palette + pixels


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def packed_row(bits):
    values = [(x * 5 + 1) % (1 << bits) for x in range(WIDTH)]
    out, acc, used = bytearray(), 0, 0
    for v in values:
        acc, used = acc << bits | v, used + bits
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return padded(bytes(out))


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "mono.bmp": bmp(1, [packed_row(1)] * HEIGHT, colors=2),
        "four.bmp": bmp(4, [packed_row(4)] * HEIGHT, colors=16),
        "eight.bmp": bmp(8, [packed_row(8)] * HEIGHT, colors=256),
        "eight_top_down.bmp": bmp(8, [packed_row(8)] * HEIGHT, colors=64, top_down=True),
        "rgb555.bmp": bmp(16, [padded(struct.pack("<H", 0x7C1F) * WIDTH)] * HEIGHT),
        "rgb565.bmp": bmp(16, [padded(struct.pack("<H", 0xF81F) * WIDTH)] * HEIGHT, compression=3,
                          masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
        "rgb24.bmp": bmp(24, [padded(b"\xff\x00\xff" * WIDTH)] * HEIGHT),
        "rgb32.bmp": bmp(32, [b"\x10\x20\x30\x00" * WIDTH] * HEIGHT),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
