#!/usr/bin/env python3
"""Writes the damaged inputs the codec plug-in tests keep as regression cases,
each derived from a committed good fixture.

Usage: make_bad_fixtures.py [tests-root]   (default: tests/ of this tree)

  flacplugin/fixtures/bad/huge_length.flac   STREAMINFO: 2^36 - 1 samples at 8000 Hz
  wavpackplugin/fixtures/bad/huge_length.wv  first block: about 2^39 samples in all
  vorbisplugin/fixtures/bad/huge_length.ogg  last page's granule position 2^40
Everything is deterministic, so rerunning leaves the committed files unchanged.
"""
import os
import struct
import sys


def read(path):
    with open(path, "rb") as f:
        return bytearray(f.read())


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def flac_huge_length(data):
    assert data[0:4] == b"fLaC" and data[4] & 0x7F == 0
    info = 8  # STREAMINFO body
    # 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of samples.
    packed = int.from_bytes(data[info + 10:info + 18], "big")
    rate_bits = 8000 << 44
    packed = (packed & ((1 << 44) - 1) & ~((1 << 36) - 1)) | rate_bits | ((1 << 36) - 1)
    data[info + 10:info + 18] = packed.to_bytes(8, "big")
    return data


def wavpack_block_checksum(data):
    """Rewrites the first block's checksum sub-block after a header change."""
    end = struct.unpack("<I", data[4:8])[0] + 8
    at = 32
    while at < end:
        large = data[at] & 0x80
        words = (data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16) if large else data[at + 1]
        head = 4 if large else 2
        if data[at] & 0x3F == 0x2F:  # covers the block up to this sub-block, in 16-bit words
            csum = 0xFFFFFFFF
            for i in range(0, at, 2):
                csum = (csum * 3 + data[i] + (data[i + 1] << 8)) & 0xFFFFFFFF
            if words * 2 == 4:
                data[at + head:at + head + 4] = struct.pack("<I", csum)
            else:
                data[at + head:at + head + 2] = struct.pack("<H", (csum ^ (csum >> 16)) & 0xFFFF)
            return
        at += head + words * 2


def wavpack_huge_length(data):
    assert data[0:4] == b"wvpk"
    # total_samples: 8 high bits at offset 11, 32 low bits at offset 12.
    data[11] = 0x80
    data[12:16] = struct.pack("<I", 0)
    wavpack_block_checksum(data)
    return data


def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_pages(data):
    """(offset, length) of every page."""
    pages = []
    at = 0
    while at < len(data):
        assert data[at:at + 4] == b"OggS"
        segments = data[at + 26]
        body = sum(data[at + 27:at + 27 + segments])
        length = 27 + segments + body
        pages.append((at, length))
        at += length
    return pages


def ogg_set_granule(data, page, granule):
    at, length = page
    data[at + 6:at + 14] = struct.pack("<q", granule)
    data[at + 22:at + 26] = b"\0\0\0\0"
    data[at + 22:at + 26] = struct.pack("<I", ogg_crc(data[at:at + length]))


def vorbis_huge_length(data):
    ogg_set_granule(data, ogg_pages(data)[-1], 1 << 40)
    return data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    tests = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "tests")
    plugins = os.path.join(tests, "plugins")
    flac = os.path.join(plugins, "flacplugin", "fixtures")
    wv = os.path.join(plugins, "wavpackplugin", "fixtures")
    ogg = os.path.join(plugins, "vorbisplugin", "fixtures")

    write(os.path.join(flac, "bad", "huge_length.flac"),
          flac_huge_length(read(os.path.join(flac, "monoblock.flac"))))
    write(os.path.join(wv, "bad", "huge_length.wv"),
          wavpack_huge_length(read(os.path.join(wv, "mono8.wv"))))
    write(os.path.join(ogg, "bad", "huge_length.ogg"),
          vorbis_huge_length(read(os.path.join(ogg, "stereo_tags.ogg"))))


if __name__ == "__main__":
    main()
