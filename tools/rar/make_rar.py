#!/usr/bin/env python3
"""Writes a stored (uncompressed) RAR 4.x archive.

usage: make_rar.py OUT.rar ROOT PATH...

Each PATH is relative to ROOT and is stored under that name, in the order
given; a PATH ending in '/' is stored as a directory entry. Debian has no RAR
writer, so the archive tests use fixtures made by this script.
"""
import struct
import sys
import zlib

MARKER = b"Rar!\x1a\x07\x00"
HOST_UNIX = 3
METHOD_STORE = 0x30
FLAG_LONG_BLOCK = 0x8000
FLAG_DIRECTORY = 0x00E0
# 2024-01-01 00:00:00 as an MS-DOS date and time.
DOS_TIME = ((2024 - 1980) << 25) | (1 << 21) | (1 << 16)


def block(head_type, flags, body):
    """A block header: CRC16 (low half of CRC32), type, flags, size, body."""
    rest = struct.pack("<BHH", head_type, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest


def file_block(name, data, is_directory):
    encoded = name.encode("utf-8")
    mode = 0o040755 if is_directory else 0o100644
    fields = struct.pack("<IIBIIBBHI", len(data), len(data), HOST_UNIX,
                         zlib.crc32(data), DOS_TIME, 20, METHOD_STORE,
                         len(encoded), mode)
    flags = FLAG_LONG_BLOCK | (FLAG_DIRECTORY if is_directory else 0)
    return block(0x74, flags, fields + encoded) + data


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out, root, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    parts = [MARKER, block(0x73, 0, b"\0" * 6)]
    for path in paths:
        if path.endswith("/"):
            parts.append(file_block(path.rstrip("/"), b"", True))
        else:
            with open(f"{root}/{path}", "rb") as f:
                parts.append(file_block(path, f.read(), False))
    parts.append(block(0x7B, 0x4000, b""))
    with open(out, "wb") as f:
        f.write(b"".join(parts))


if __name__ == "__main__":
    main()
