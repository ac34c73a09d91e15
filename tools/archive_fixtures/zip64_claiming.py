#!/usr/bin/env python3
"""Writes a zip whose one stored member claims a size (zip64) while the file
holds only 16 bytes of it: enough to list, not to read.
    zip64_claiming.py <zip path> <member name> <claimed size>"""
import struct
import sys

path, name, size = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])
extra = struct.pack("<HHQQ", 1, 16, size, size)
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 0, 0, 0, 0x5821, 0, 0xFFFFFFFF,
                    0xFFFFFFFF, len(name), len(extra)) + name + extra
data = bytes(16)
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 45 | (3 << 8), 45, 0, 0, 0, 0x5821, 0,
                      0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0o100644 << 16,
                      0) + name + extra
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(data), 0)
with open(path, "wb") as f:
    f.write(local + data + central + end)
