#!/usr/bin/env python3
"""Writes the damaged theme bitmaps the screen tests load, each a few hundred
bytes: tests/ui/fixtures/bad/<name>.bmp (or the folder given)."""
import os
import struct
import sys


def bmp(width, height, bits, pixels, compression=0, colors=0, info_size=40, offset=None,
        palette=b""):
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression,
                       len(pixels), 2835, 2835, colors, 0)
    info = (info + bytes(max(info_size - len(info), 0)))[:max(info_size, len(info))]
    if offset is None:
        offset = 14 + len(info) + len(palette)
    body = info + palette + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


GREY = b"".join(struct.pack("<BBBB", i, i, i, 0) for i in range(256))
CASES = {
    # SDL reads this as 8 bits per pixel with 33 bytes per pixel and pitch 0.
    "bits_264": bmp(16, 4, 264, bytes(64), palette=GREY),
    # SDL returns a surface whose blit crashes.
    "bits_f807": bmp(16, 4, 0xF807, bytes(64)),
    "bits_0": bmp(16, 4, 0, bytes(64)),
    "pixels_past_end": bmp(100, 100, 24, bytes(300)),
    "palette_too_large": bmp(4, 4, 8, bytes(16), colors=5000, palette=GREY),
    "run_length": bmp(4, 4, 8, bytes(16), compression=1, palette=GREY),
    "offset_past_end": bmp(4, 4, 24, bytes(48), offset=100000),
    "huge_width": bmp(0x7FFFFFFF, 1, 32, bytes(64)),
    "no_rows": bmp(4, 0, 24, bytes(48)),
    "unknown_header": bmp(4, 4, 24, bytes(48), info_size=20),
    "cut_header": bmp(4, 4, 24, bytes(48))[:30],
    "not_bmp": b"PK\x03\x04 not a bitmap at all",
}

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "tests", "ui", "fixtures", "bad")
os.makedirs(out, exist_ok=True)
for name, data in CASES.items():
    with open(os.path.join(out, name + ".bmp"), "wb") as f:
        f.write(data)
