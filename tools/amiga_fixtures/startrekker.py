#!/usr/bin/env python3
"""Writes the Startrekker AM test pair: STAM.effects (a four-voice FLT4
module, voice 0 only) with STAM.effects.nt beside it (each AM parameter on
its own instrument), and damaged companions for the checks.

usage: startrekker.py <output folder>"""
import struct

from fixture_files import write

SQUARE = bytes([0x7F] * 16 + [0x80] * 16)


def cell(period=0, instrument=0, effect=0, parameter=0):
    return struct.pack(">HBB", (instrument & 0xF0) << 8 | period, (instrument & 0x0F) << 4 | effect, parameter)


def pattern(voice0):
    return b"".join(voice0.get(row, cell()) + cell() * 3 for row in range(64))


def am_entry(start=255, attack1=(255, 0), attack2=(255, 0), decay=(255, 0), sustain_time=0xFFFF,
             release=0, waveform=2, fall=0, vibrato=(0, 0), octave=1):
    """(level, speed) pairs; levels 0-255, speeds a tick (0 holds the level)."""
    words = (0, 0, start, *attack1, *attack2, *decay, sustain_time, 0xFFFF, release, waveform,
             fall & 0xFFFF, *vibrato, octave)
    return (b"AM" + struct.pack(">17H", *words)).ljust(120, b"\0")


INSTRUMENTS = {
    1: am_entry(),                                               # square, full level
    2: am_entry(0, (128, 16), (64, 8), (64, 8), 10, 8),          # the envelope
    3: am_entry(vibrato=(64, 16)),                               # vibrato
    4: am_entry(fall=2),                                         # pitch fall
    5: am_entry(waveform=1, octave=0),                           # a 64-byte saw
    6: am_entry(waveform=3),                                     # noise
}


def companion(version=b"2"):
    entries = b"".join(INSTRUMENTS.get(i, bytes(120)) for i in range(1, 32))
    return b"ST1." + version + b" ModuleINFO" + bytes(128) + entries


def module():
    """Six ticks of 20 ms a row, three from row 48, 25 ms ticks from row 52."""
    voice0 = {
        0: cell(428, 1), 4: cell(0, 0, 0xC, 32),
        8: cell(428, 1, 1, 2), 12: cell(404, 1), 13: cell(320, 0, 3, 8),
        16: cell(428, 1, 0, 0x47), 20: cell(428, 2), 28: cell(428, 3), 32: cell(428, 4),
        36: cell(428, 5), 40: cell(428, 6), 44: cell(428, 7, 0xA, 0x02),
        48: cell(428, 1, 0xF, 3), 52: cell(404, 1, 0xF, 100), 56: cell(0, 0, 0xD, 0),
    }
    for row in range(9, 12):
        voice0[row] = cell(0, 0, 1, 2)
    for row in range(14, 16):
        voice0[row] = cell(0, 0, 3, 0)
    for row in range(17, 20):
        voice0[row] = cell(0, 0, 0, 0x47)
    for row in range(45, 48):
        voice0[row] = cell(0, 0, 0xA, 0x02)
    # Position 1: a slide down 4 a tick, vibrato 8 a tick 8 deep, the jump that ends the song.
    second = {0: cell(428, 1), 2: cell(0, 0, 2, 4), 3: cell(0, 0, 4, 0x88), 4: cell(0, 0, 4, 0),
              5: cell(0, 0, 4, 0), 7: cell(0, 0, 0xB, 0)}
    patterns = [pattern(voice0), pattern(second)]
    header = b"stam effects".ljust(20, b"\0")
    for i in range(1, 32):
        sample = i == 7
        header += bytes(22) + struct.pack(">HBBHH", 16 if sample else 0, 0, 32 if sample else 64, 0, 16 if sample else 1)
    header += bytes([2, 127]) + bytes([0, 1]) + bytes(126) + b"FLT4"
    return header + b"".join(patterns) + SQUARE


if __name__ == "__main__":
    nt = companion()
    write({"STAM.effects": module(), "STAM.effects.nt": nt,
           "STAM.cutnt": module(), "STAM.cutnt.nt": nt[:100],
           "STAM.badnt": module(), "STAM.badnt.nt": b"ST1.4 ModuleINFO" + nt[16:]})
