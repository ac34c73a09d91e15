#!/usr/bin/env python3
"""Puts an ID3v2.3 tag with Latin-1 text frames in front of a file.

    prepend_id3v2.py <file> FRAME=text ...   (FRAME: TIT2, TALB, TCON, TRCK, COMM, ...)
"""
import struct
import sys


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(ident, text):
    body = text.encode("latin-1")
    if ident == "COMM":  # encoding, language, empty description, text
        payload = b"\x00eng\x00" + body
    else:
        payload = b"\x00" + body
    return ident.encode() + struct.pack(">I", len(payload)) + b"\x00\x00" + payload


def main():
    path = sys.argv[1]
    frames = b"".join(frame(*arg.split("=", 1)) for arg in sys.argv[2:])
    tag = b"ID3\x03\x00\x00" + syncsafe(len(frames)) + frames
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(tag + data)


if __name__ == "__main__":
    main()
