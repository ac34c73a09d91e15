#!/usr/bin/env python3
"""Writes the tiny chip-music files the game-music and SID tests play.

Usage: make_chip_fixtures.py [output-root]   (default: tests/ of this tree)

Game music (tests/plugins/gmeplugin/fixtures/):
  tone.vgm        3 s PSG tone, no loop, with a GD3 tag (game, song, author)
  intro_loop.vgm  20 s intro then a 45 s loop, no tag
  intro_loop.vgz  the same, gzip-compressed
  loop_only.vgm   a 2 s loop from the first sample, no intro
  tones.nsf       three songs, each a steady pulse tone of its own pitch
  listed.nsf      the same tune, with listed.m3u beside it naming four tracks
  blank.spc       an SPC700 image of silence (for the clock wish by type)
  blank.gym       one second of GYM frames (likewise)
SID (tests/plugins/sidplugin/fixtures/):
  tones_v1.sid       PSID v1, load address in the header, 3 songs, start song 2
  tones_v2_pal.sid   PSID v2, load address 0 (taken from the data), PAL
  tones_v2_ntsc.sid  the same flagged NTSC, song 2 timed by the CIA
  rsid_tones.sid     RSID v2: init sets the tone and returns, no play routine, 8580
  init_loops.sid     PSID v2 whose init never returns (JMP to itself)
Everything is deterministic, so rerunning leaves the committed files unchanged.
"""
import gzip
import os
import struct
import sys

VGM_RATE = 44100
PSG_CLOCK = 3579545


def vgm_psg_tone(channel, period, attenuation):
    """PSG commands for a tone: latch and data for the period, then volume."""
    latch = 0x80 | (channel << 5) | (period & 0x0F)
    data = (period >> 4) & 0x3F
    volume = 0x90 | (channel << 5) | (attenuation & 0x0F)
    return bytes([0x50, latch, 0x50, data, 0x50, volume])


def vgm_wait(samples):
    out = bytearray()
    while samples > 0:
        step = min(samples, 0xFFFF)
        out += bytes([0x61]) + struct.pack("<H", step)
        samples -= step
    return bytes(out)


def gd3_tag(song, game, system, author):
    fields = [song, "", game, "", system, "", author, "", "2026", "velmora", ""]
    body = b"".join(f.encode("utf-16-le") + b"\0\0" for f in fields)
    return b"Gd3 " + struct.pack("<II", 0x100, len(body)) + body


def vgm_file(intro, loop, tag=b""):
    """intro and loop are (commands, samples); loop None for no loop."""
    loop_samples = loop[1] if loop else 0
    total_samples = intro[1] + loop_samples
    data = intro[0] + (loop[0] if loop else b"") + b"\x66"
    header_size = 0x40
    header = bytearray(header_size)
    header[0:4] = b"Vgm "
    struct.pack_into("<I", header, 0x08, 0x150)
    struct.pack_into("<I", header, 0x0C, PSG_CLOCK)
    struct.pack_into("<I", header, 0x18, total_samples)
    if loop:
        loop_start = header_size + len(intro[0])
        struct.pack_into("<I", header, 0x1C, loop_start - 0x1C)
        struct.pack_into("<I", header, 0x20, loop_samples)
    struct.pack_into("<I", header, 0x24, 60)
    struct.pack_into("<HB", header, 0x28, 0x0009, 16)
    struct.pack_into("<I", header, 0x34, header_size - 0x34)
    if tag:
        struct.pack_into("<I", header, 0x14, header_size + len(data) - 0x14)
    struct.pack_into("<I", header, 0x04, header_size + len(data) + len(tag) - 4)
    return bytes(header) + data + tag


def segment(period, seconds):
    samples = int(seconds * VGM_RATE)
    return (vgm_psg_tone(0, period, 0) + vgm_wait(samples), samples)


class Asm6502:
    """Just enough of a 6502 assembler for the players below."""

    def __init__(self, origin):
        self.origin = origin
        self.code = bytearray()

    def here(self):
        return self.origin + len(self.code)

    def op(self, *values):
        self.code += bytes(values)

    def lda_imm(self, v):
        self.op(0xA9, v)

    def sta(self, addr):
        self.op(0x8D, addr & 0xFF, addr >> 8)

    def lda_abs_x(self, addr):
        self.op(0xBD, addr & 0xFF, addr >> 8)

    def tax(self):
        self.op(0xAA)

    def inc_zp(self, zp):
        self.op(0xE6, zp)

    def lda_zp(self, zp):
        self.op(0xA5, zp)

    def rts(self):
        self.op(0x60)


def nes_player(origin, period_lows):
    """init: A = song (0-based) picks the pulse period; play does nothing."""
    asm = Asm6502(origin)
    init = asm.here()
    asm.tax()
    asm.lda_imm(0x01)
    asm.sta(0x4015)          # pulse 1 on
    asm.lda_imm(0xBF)
    asm.sta(0x4000)          # 50% duty, length halted, constant volume 15
    asm.lda_imm(0x08)
    asm.sta(0x4001)          # no sweep
    table_fixup = len(asm.code) + 1
    asm.lda_abs_x(0)
    asm.sta(0x4002)
    asm.lda_imm(0x01)
    asm.sta(0x4003)
    asm.rts()
    play = asm.here()
    asm.rts()
    table = asm.here()
    asm.code[table_fixup:table_fixup + 2] = struct.pack("<H", table)
    asm.code += bytes(period_lows)
    return bytes(asm.code), init, play


def nsf_file(songs, start_song, name, artist, copyright_text):
    load = 0x8000
    code, init, play = nes_player(load, [0xFD, 0xA9, 0x7E][:songs])
    header = bytearray(0x80)
    header[0:5] = b"NESM\x1a"
    header[5] = 1
    header[6] = songs
    header[7] = start_song
    struct.pack_into("<HHH", header, 8, load, init, play)
    for offset, text in ((0x0E, name), (0x2E, artist), (0x4E, copyright_text)):
        raw = text.encode("ascii")[:31]
        header[offset:offset + len(raw)] = raw
    struct.pack_into("<H", header, 0x6E, 16639)   # NTSC play rate in microseconds
    struct.pack_into("<H", header, 0x78, 19997)   # PAL
    return bytes(header) + code


def spc_blank():
    header = bytearray(0x100)
    signature = b"SNES-SPC700 Sound File Data v0.30"
    header[0:len(signature)] = signature
    header[0x21:0x23] = b"\x1a\x1a"
    header[0x23] = 27                          # no ID666 tag
    header[0x24] = 0x24
    struct.pack_into("<H", header, 0x25, 0x0200)  # PC
    header[0x2B] = 0xEF                        # SP
    ram = bytearray(0x10000)
    ram[0x0200:0x0202] = b"\x2F\xFE"           # BRA to itself
    dsp = bytearray(0x80)
    dsp[0x6C] = 0xE0                           # mute, echo off
    return bytes(header) + bytes(ram) + bytes(dsp) + bytes(0x40) + bytes(0x40)


def gym_blank():
    tone = bytes([0x03, 0x8F, 0x03, 0x05, 0x03, 0x90])  # PSG tone at full volume
    return tone + bytes(60)                             # then 60 frames of waiting


def sid_player(origin):
    """init: A = song (0-based) picks pitch and waveform of voice 1; play
    sweeps the low frequency byte from a zero-page counter."""
    asm = Asm6502(origin)
    init = asm.here()
    asm.tax()
    asm.lda_imm(0x0F)
    asm.sta(0xD418)          # volume 15
    asm.lda_imm(0x09)
    asm.sta(0xD405)          # attack 0, decay 9
    asm.lda_imm(0xF0)
    asm.sta(0xD406)          # sustain 15, release 0
    asm.lda_imm(0x00)
    asm.sta(0xD402)
    asm.lda_imm(0x08)
    asm.sta(0xD403)          # pulse width 50%
    freq_fixup = len(asm.code) + 1
    asm.lda_abs_x(0)
    asm.sta(0xD401)
    asm.lda_imm(0x00)
    asm.sta(0xD400)
    wave_fixup = len(asm.code) + 1
    asm.lda_abs_x(0)
    asm.sta(0xD404)          # waveform with the gate on
    asm.rts()
    play = asm.here()
    asm.inc_zp(0xFB)
    asm.lda_zp(0xFB)
    asm.sta(0xD400)
    asm.rts()
    freq_table = asm.here()
    asm.code += bytes([0x10, 0x18, 0x20])
    wave_table = asm.here()
    asm.code += bytes([0x11, 0x21, 0x41])  # triangle, saw, pulse
    asm.code[freq_fixup:freq_fixup + 2] = struct.pack("<H", freq_table)
    asm.code[wave_fixup:wave_fixup + 2] = struct.pack("<H", wave_table)
    return bytes(asm.code), init, play


def looping_init(origin):
    """init jumps to itself for ever; play returns."""
    asm = Asm6502(origin)
    init = asm.here()
    asm.op(0x4C, init & 0xFF, init >> 8)
    play = asm.here()
    asm.rts()
    return bytes(asm.code), init, play


def psid_file(version, header_load, songs, start_song, speed, flags,
              name, author, released, magic=b"PSID", player=sid_player):
    origin = 0x1000
    code, init, play = player(origin)
    if magic == b"RSID":
        play = 0  # a real C64 tune installs its own interrupt, if any
    header_size = 0x76 if version == 1 else 0x7C
    header = bytearray(header_size)
    header[0:4] = magic
    struct.pack_into(">HHHHHHHI", header, 4, version, header_size,
                     origin if header_load else 0, init, play, songs,
                     start_song, speed)
    for offset, text in ((0x16, name), (0x36, author), (0x56, released)):
        raw = text.encode("latin-1")[:32]
        header[offset:offset + len(raw)] = raw
    if version >= 2:
        struct.pack_into(">H", header, 0x76, flags)
    data = code if header_load else struct.pack("<H", origin) + code
    return bytes(header) + data


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "tests", "plugins")
    gme = os.path.join(root, "gmeplugin", "fixtures")
    sid = os.path.join(root, "sidplugin", "fixtures")

    tag = gd3_tag("Steady Tone", "Chip Test", "Sega Master System", "Velmora")
    write(os.path.join(gme, "tone.vgm"), vgm_file(segment(0x0FE, 3), None, tag))
    intro_loop = vgm_file(segment(0x0FE, 20), segment(0x17D, 45))
    write(os.path.join(gme, "intro_loop.vgm"), intro_loop)
    write(os.path.join(gme, "intro_loop.vgz"), gzip.compress(intro_loop, mtime=0))
    write(os.path.join(gme, "loop_only.vgm"),
          vgm_file((b"", 0), segment(0x0FE, 2)))

    write(os.path.join(gme, "tones.nsf"), nsf_file(3, 1, "Tones", "Velmora", "2026"))
    write(os.path.join(gme, "listed.nsf"), nsf_file(3, 1, "", "Velmora", "2026"))
    write(os.path.join(gme, "listed.m3u"), (
        "# four tracks out of the file's three\n"
        "listed.nsf::NSF,1,First Tone,0:20,,\n"
        "listed.nsf::NSF,2,Second Tone,,0:15,\n"
        "listed.nsf::NSF,3,Third Tone,,,\n"
        "listed.nsf::NSF,1,First Again,1:00,,\n").encode("ascii"))
    write(os.path.join(gme, "blank.spc"), spc_blank())
    write(os.path.join(gme, "blank.gym"), gym_blank())

    write(os.path.join(sid, "tones_v1.sid"),
          psid_file(1, True, 3, 2, 0, 0, "Three Tones", "Velmora", "2026 Velmora"))
    write(os.path.join(sid, "tones_v2_pal.sid"),
          psid_file(2, False, 3, 1, 0, 0x0004, "Three Tones", "Velmora", ""))
    write(os.path.join(sid, "tones_v2_ntsc.sid"),
          psid_file(2, False, 3, 1, 0x2, 0x0008, "", "Velmora", ""))
    write(os.path.join(sid, "rsid_tones.sid"),
          psid_file(2, False, 3, 1, 0, 0x0024, "Real Tones", "Velmora", "2026 Velmora",
                    magic=b"RSID"))
    write(os.path.join(sid, "init_loops.sid"),
          psid_file(2, False, 1, 1, 0, 0x0014, "Endless Init", "Velmora", "",
                    player=looping_init))


if __name__ == "__main__":
    main()
