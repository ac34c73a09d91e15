#!/usr/bin/env python3
"""Writes the damaged inputs the codec plug-in tests keep as regression cases,
each derived from a committed good fixture.

Usage: make_bad_fixtures.py [tests-root]   (default: tests/ of this tree)

  flacplugin/fixtures/bad/huge_length.flac   STREAMINFO: 2^36 - 1 samples at 8000 Hz
  wavpackplugin/fixtures/bad/huge_length.wv  first block: about 2^39 samples in all
  vorbisplugin/fixtures/bad/huge_length.ogg  last page's granule position 2^40
  gmeplugin/fixtures/bad/             from the game-music fixtures:
    zero_songs.nsf           an NSF of 0 songs
    huge_loop.nsf, .m3u      a list giving a track a loop of 596 hours
    psg_clock_fast.vgm       SN76489 at 20 MHz, psg_clock_slow.vgm at 1 Hz
    psg_clock_fast.vgz       the same, gzip-compressed
    ym2612_clock_fast.vgm    YM2612 at 100 MHz
    data_offset_outside.vgm  data offset beyond the file
    loop_offset_outside.vgm  loop offset beyond the file
    loop_without_wait.vgm    loop offset at the end command
    pcm_seek_outside.vgm     a PCM seek beyond the 4-byte data block
    version_unknown.vgm      version 0x999
    dac_read_outside.vgm     a loop of 100 DAC reads from a 4-byte data block
    ym2612_write_unclocked.vgm     a YM2612 register write, no YM2612 clock
    ym2612_write_second_chip.vgm   the same through the second chip's command
    ym2612_write_in_operand.vgm    0x48 with one operand (as the library reads
                                   it) before such a write
Everything is deterministic, so rerunning leaves the committed files unchanged.
"""
import gzip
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


def set32(data, offset, value):
    struct.pack_into("<I", data, offset, value)
    return data


def vgm_with_pcm_seek(data):
    """intro_loop.vgm with a 4-byte PCM block, a seek past it and DAC reads."""
    commands = b"\x67\x66\x00" + struct.pack("<I", 4) + b"\x01\x02\x03\x04"
    commands += b"\xE0" + struct.pack("<I", 0x10000) + b"\x81" * 16
    out = data[:0x40] + commands + data[0x40:]
    set32(out, 0x2C, 7670453)  # a YM2612 for the DAC
    set32(out, 0x1C, 0)
    return set32(out, 0x04, len(out) - 4)


def vgm_with_dac_loop(data):
    """A 4-byte PCM block, a seek to its start, then a loop of 100 DAC reads."""
    out = data[:0x40] + b"\x67\x66\x00" + struct.pack("<I", 4) + b"\x01\x02\x03\x04"
    out += b"\xE0" + struct.pack("<I", 0)
    loop = len(out)
    out += b"\x81" * 100 + b"\x66"
    set32(out, 0x2C, 7670453)
    set32(out, 0x14, 0)
    set32(out, 0x18, 100)
    set32(out, 0x1C, loop - 0x1C)
    set32(out, 0x20, 100)
    return set32(out, 0x04, len(out) - 4)


def vgm_with_commands(data, commands):
    """data (a PSG-only VGM without loop) with commands before its own."""
    out = data[:0x40] + commands + data[0x40:]
    set32(out, 0x1C, 0)
    return set32(out, 0x04, len(out) - 4)


def gme_fixtures(gme):
    bad = os.path.join(gme, "bad")
    nsf = read(os.path.join(gme, "tones.nsf"))
    zero = bytearray(nsf)
    zero[6] = 0
    write(os.path.join(bad, "zero_songs.nsf"), zero)
    write(os.path.join(bad, "huge_loop.nsf"), nsf)
    write(os.path.join(bad, "huge_loop.m3u"), b"huge_loop.nsf::NSF,1,Long,,596:31:00,\n")

    vgm = read(os.path.join(gme, "intro_loop.vgm"))
    cases = {
        "psg_clock_fast.vgm": set32(bytearray(vgm), 0x0C, 20000000),
        "psg_clock_slow.vgm": set32(bytearray(vgm), 0x0C, 1),
        "ym2612_clock_fast.vgm": set32(bytearray(vgm), 0x2C, 100000000),
        "data_offset_outside.vgm": set32(bytearray(vgm), 0x34, 0x7FFFFFF0),
        "loop_offset_outside.vgm": set32(bytearray(vgm), 0x1C, 0x7FFFFFF0),
        "loop_without_wait.vgm": set32(bytearray(vgm), 0x1C, len(vgm) - 1 - 0x1C),
        "pcm_seek_outside.vgm": vgm_with_pcm_seek(vgm),
        "version_unknown.vgm": set32(bytearray(vgm), 0x08, 0x999),
        "dac_read_outside.vgm": vgm_with_dac_loop(vgm),
        "ym2612_write_unclocked.vgm": vgm_with_commands(vgm, b"\x52\x52\x2A"),
        "ym2612_write_second_chip.vgm": vgm_with_commands(vgm, b"\xA2\x52\x2A"),
        "ym2612_write_in_operand.vgm": vgm_with_commands(vgm, b"\x48\x62\x52\x52\x2A"),
    }
    for name, data in cases.items():
        write(os.path.join(bad, name), data)
    # mtime 0 keeps the gzip bytes the same on every run.
    write(os.path.join(bad, "psg_clock_fast.vgz"),
          gzip.compress(bytes(cases["psg_clock_fast.vgm"]), mtime=0))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    tests = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "tests")
    plugins = os.path.join(tests, "plugins")
    flac = os.path.join(plugins, "flacplugin", "fixtures")
    wv = os.path.join(plugins, "wavpackplugin", "fixtures")
    ogg = os.path.join(plugins, "vorbisplugin", "fixtures")

    gme_fixtures(os.path.join(plugins, "gmeplugin", "fixtures"))
    write(os.path.join(flac, "bad", "huge_length.flac"),
          flac_huge_length(read(os.path.join(flac, "monoblock.flac"))))
    write(os.path.join(wv, "bad", "huge_length.wv"),
          wavpack_huge_length(read(os.path.join(wv, "mono8.wv"))))
    write(os.path.join(ogg, "bad", "huge_length.ogg"),
          vorbis_huge_length(read(os.path.join(ogg, "stereo_tags.ogg"))))


if __name__ == "__main__":
    main()
