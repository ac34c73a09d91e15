#!/usr/bin/env python3
"""Writes a stored (uncompressed) RAR archive, in the 4.x or the 5.0 format.

usage: make_rar.py [--rar5] OUT.rar ROOT PATH...

Each PATH is relative to ROOT and is stored under that name, in the order
given; a PATH ending in '/' is stored as a directory entry. Debian has no RAR
writer, so the archive tests use fixtures made by this script.
"""
import struct
import sys
import zlib

# 2024-01-01 00:00:00 as an MS-DOS date and time.
DOS_TIME = ((2024 - 1980) << 25) | (1 << 21) | (1 << 16)


def rar4_block(head_type, flags, body):
    """Header: CRC16 (low half of CRC32), type, flags, size, then the body."""
    rest = struct.pack("<BHH", head_type, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest


def rar4_file(name, data, is_directory):
    encoded = name.encode("utf-8")
    mode = 0o040755 if is_directory else 0o100644
    host_unix, method_store, version = 3, 0x30, 20
    fields = struct.pack("<IIBIIBBHI", len(data), len(data), host_unix,
                         zlib.crc32(data), DOS_TIME, version, method_store,
                         len(encoded), mode)
    long_block, directory = 0x8000, 0x00E0
    flags = long_block | (directory if is_directory else 0)
    return rar4_block(0x74, flags, fields + encoded) + data


def rar4(entries):
    parts = [b"Rar!\x1a\x07\x00", rar4_block(0x73, 0, b"\0" * 6)]
    parts += [rar4_file(name, data, is_dir) for name, data, is_dir in entries]
    parts.append(rar4_block(0x7B, 0x4000, b""))
    return b"".join(parts)


def vint(value):
    """RAR5 variable-length integer: 7 bits a byte, low bits first."""
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def rar5_block(fields):
    """Header: CRC32 of what follows it, the size of the fields, the fields."""
    rest = vint(len(fields)) + fields
    return struct.pack("<I", zlib.crc32(rest)) + rest


def rar5_file(name, data, is_directory):
    encoded = name.encode("utf-8")
    has_data, is_dir_flag, has_crc = 0x0002, 0x0001, 0x0004
    host_unix, store = 1, 0
    mode = 0o040755 if is_directory else 0o100644
    file_flags = (is_dir_flag if is_directory else 0) | has_crc
    fields = (vint(2) + vint(has_data) + vint(len(data)) + vint(file_flags)
              + vint(len(data)) + vint(mode) + struct.pack("<I", zlib.crc32(data))
              + vint(store) + vint(host_unix) + vint(len(encoded)) + encoded)
    return rar5_block(fields) + data


def rar5(entries):
    parts = [b"Rar!\x1a\x07\x01\x00", rar5_block(vint(1) + vint(0) + vint(0))]
    parts += [rar5_file(name, data, is_dir) for name, data, is_dir in entries]
    parts.append(rar5_block(vint(5) + vint(0) + vint(0)))
    return b"".join(parts)


def main():
    args = sys.argv[1:]
    use_rar5 = bool(args) and args[0] == "--rar5"
    if use_rar5:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    out, root, paths = args[0], args[1], args[2:]
    entries = []
    for path in paths:
        if path.endswith("/"):
            entries.append((path.rstrip("/"), b"", True))
        else:
            with open(f"{root}/{path}", "rb") as f:
                entries.append((path, f.read(), False))
    with open(out, "wb") as f:
        f.write(rar5(entries) if use_rar5 else rar4(entries))


if __name__ == "__main__":
    main()
