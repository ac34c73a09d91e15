#!/usr/bin/env python3
"""Turns an ADTS stream of AAC LC frames (one raw block each, no CRC) into an
ADIF file: an ADIF header with one program configuration, then the raw blocks.

    adts_to_adif.py <in.aac> <out.aac> <bitrate in bit/s>
"""
import sys

RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350]


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def bytes(self):
        self.align()
        return bytes(int("".join(map(str, self.bits[i:i + 8])), 2) for i in range(0, len(self.bits), 8))


def frames(data):
    pos = 0
    while pos + 7 <= len(data):
        assert data[pos] == 0xFF and (data[pos + 1] & 0xF6) == 0xF0, "not ADTS"
        assert data[pos + 1] & 1, "frames with CRC are not handled"
        length = ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) | (data[pos + 5] >> 5)
        yield data[pos:pos + 7], data[pos + 7:pos + length]
        pos += length


def main():
    source, target, bitrate = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = open(source, "rb").read()
    blocks = list(frames(data))
    header = blocks[0][0]
    profile = header[2] >> 6
    rate_index = (header[2] >> 2) & 15
    channels = ((header[2] & 1) << 2) | (header[3] >> 6)
    assert channels in (1, 2), "mono or stereo only"

    b = Bits()
    b.bits.extend(int(c) for c in "".join(format(ord(c), "08b") for c in "ADIF"))
    b.put(0, 1)  # no copyright id
    b.put(0, 1)  # original_copy
    b.put(0, 1)  # home
    b.put(1, 1)  # variable rate: no buffer fullness
    b.put(bitrate, 23)
    b.put(0, 4)  # one program configuration
    b.put(0, 4)  # element tag
    b.put(profile, 2)
    b.put(rate_index, 4)
    b.put(1, 4)  # one front element
    b.put(0, 4)  # side
    b.put(0, 4)  # back
    b.put(0, 2)  # lfe
    b.put(0, 3)  # assoc data
    b.put(0, 4)  # valid cc
    b.put(0, 1)  # mono mixdown
    b.put(0, 1)  # stereo mixdown
    b.put(0, 1)  # matrix mixdown
    b.put(1 if channels == 2 else 0, 1)  # CPE or SCE
    b.put(0, 4)  # its tag
    b.align()
    b.put(0, 8)  # no comment
    with open(target, "wb") as f:
        f.write(b.bytes())
        for _, payload in blocks:
            f.write(payload)
    print(f"{target}: {len(blocks)} blocks at {RATES[rate_index]} Hz")


if __name__ == "__main__":
    main()
