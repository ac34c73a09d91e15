#!/usr/bin/env python3
"""Game-audio stream fixtures whose loop points sit in their headers.

    make_streams.py <adx made by ffmpeg> <stereo s16le> <6-channel s16le> <out dir>

Writes
  looped.adx     the ADX frames under a version-3 header with a loop
  looped.brstm   big-endian 16-bit PCM in blocks, looped, the data running on
                 past the header's sample count
  stereo.genh    16-bit little-endian PCM, no loop
  looped.genh    the same with a loop
  surround.genh  six channels, no loop
"""
import os
import struct
import sys

ADX_LOOP = (4096, 16384)      # samples
BRSTM_SAMPLES = 8000          # the header's count (the loop end)
BRSTM_LOOP_START = 2000
BRSTM_BLOCK = 4096            # bytes per channel
BRSTM_FULL_BLOCKS = 4         # 8192 samples, then a short last block
BRSTM_LAST_SAMPLES = 16
GENH_LOOP = (1000, 6000)


def adx_looped(adx, out):
    data_offset = struct.unpack(">H", adx[2:4])[0] + 4
    channels = adx[7]
    frames = adx[data_offset:]
    header = bytearray(adx[:0x14])
    header[0x12] = 3                       # version 3: loop fields from 0x14
    new_offset = 0x32                      # "(c)CRI" ends at the data
    header[2:4] = struct.pack(">H", new_offset)
    start, end = ADX_LOOP
    new_data = new_offset + 4

    def byte_of(sample):
        return new_data + (sample // 32) * 18 * channels

    loop = struct.pack(">HHIIIII", 0, 1, 1, start, byte_of(start), end, byte_of(end))
    header += loop
    header += b"\0" * (new_data - 6 - len(header)) + b"(c)CRI"
    out.write(bytes(header) + frames)


def brstm(pcm, out):
    channels = 2
    values = struct.unpack("<%dh" % (len(pcm) // 2), pcm)
    per_block = BRSTM_BLOCK // 2
    blocks = [per_block] * BRSTM_FULL_BLOCKS + [BRSTM_LAST_SAMPLES]
    # Block after block, channel after channel in each, big-endian.
    body = b""
    first = 0
    for count in blocks:
        for c in range(channels):
            body += struct.pack(">%dh" % count,
                                *[values[(first + i) * channels + c] for i in range(count)])
        first += count
    last_bytes = BRSTM_LAST_SAMPLES * 2

    head1 = struct.pack(">BBBBHHIIIIIIIIIII", 1, 1, channels, 0, 22050, 0, BRSTM_LOOP_START,
                        BRSTM_SAMPLES, 0, len(blocks), BRSTM_BLOCK, per_block, last_bytes,
                        BRSTM_LAST_SAMPLES, last_bytes, 0, 0)
    # Offsets relative to HEAD + 8.
    base1 = 0x18
    base2 = base1 + len(head1)
    head2 = struct.pack(">BBHII", 1, 0, 0, 0x01000000, base2 + 12) + struct.pack(">BBBB", 2, 0, 1, 0)
    base3 = base2 + len(head2)
    info_start = base3 + 4 + 8 * channels
    refs = b""
    chan_info = b""
    for c in range(channels):
        info_offset = info_start + c * (8 + 0x30)
        refs += struct.pack(">II", 0x01000000, info_offset)
        chan_info += struct.pack(">II", 0x01000000, info_offset + 8) + b"\0" * 0x30
    head3 = struct.pack(">BBBB", channels, 0, 0, 0)
    head_body = struct.pack(">IIIIII", 0x01000000, base1, 0x01000000, base2, 0x01000000, base3) + \
        head1 + head2 + head3 + refs + chan_info
    head = bytearray(b"HEAD" + struct.pack(">I", 0) + head_body)
    head += b"\0" * ((-len(head)) % 32)
    head[4:8] = struct.pack(">I", len(head))

    head_offset = 0x40
    data_offset = head_offset + len(head)
    # The stream info's data offset: the first sample byte.
    head[8 + base1 + 0x10:8 + base1 + 0x14] = struct.pack(">I", data_offset + 0x20)
    data = bytearray(b"DATA" + struct.pack(">II", 0, 0x18) + b"\0" * 0x14 + body)
    data += b"\0" * ((-len(data)) % 32)
    data[4:8] = struct.pack(">I", len(data))
    total = data_offset + len(data)
    header = b"RSTM" + struct.pack(">HHIHHIIIIII", 0xFEFF, 0x0100, total, 0x40, 2, head_offset,
                                   len(head), 0, 0, data_offset, len(data))
    header += b"\0" * (0x40 - len(header))
    out.write(header + bytes(head) + bytes(data))


def genh(pcm, channels, frames, loop, out):
    body = pcm[:frames * channels * 2]
    start, end = loop if loop else (0xFFFFFFFF, 0xFFFFFFFF)
    header_size = 0x40
    header = b"GENH" + struct.pack("<IIIIIIII", channels, 2, 22050, start, end, 4,
                                   header_size, header_size)
    header += b"\0" * (header_size - len(header))
    out.write(header + body)


def main():
    adx_path, stereo_path, surround_path, out_dir = sys.argv[1:5]
    adx = open(adx_path, "rb").read()
    stereo = open(stereo_path, "rb").read()
    surround = open(surround_path, "rb").read()
    os.makedirs(out_dir, exist_ok=True)

    def write(name, make):
        with open(os.path.join(out_dir, name), "wb") as f:
            make(f)

    write("looped.adx", lambda f: adx_looped(adx, f))
    write("looped.brstm", lambda f: brstm(stereo, f))
    write("stereo.genh", lambda f: genh(stereo, 2, 4000, None, f))
    write("looped.genh", lambda f: genh(stereo, 2, 8000, GENH_LOOP, f))
    write("surround.genh", lambda f: genh(surround, 6, 2000, None, f))


if __name__ == "__main__":
    main()
