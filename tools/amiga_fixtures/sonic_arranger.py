#!/usr/bin/env python3
"""Writes the Sonic Arranger test song SA.effects: two subsongs (and a
third that is not playable), synth and sample instruments, the ADSR and
AMF tables, vibrato, arpeggio tables, transposes, a synth effect and every
row effect. The tests check it tick by tick.

usage: sonic_arranger.py <output folder>"""
import struct
import sys

SQUARE = [100] * 8 + [-100] * 8        # a 16-byte period


def chunk(tag, entries):
    return tag + struct.pack(">I", len(entries)) + b"".join(entries)


def table(values):
    return bytes(v & 0xFF for v in values) + bytes(128 - len(values))


def instrument(name, wave, volume, synth=1, length=8, repeat=0, portamento=0, vibrato=(0, 0, 0),
               amf=(0, 0, 0, 0), adsr=(0, 0, 0, 0), effect=(0, 0, 0, 0, 0), arpeggios=()):
    """vibrato: delay, speed, level; amf, adsr: table, delay, length, repeat;
    effect: number, arg1, arg2, arg3, delay; arpeggios: (loop, offsets)..."""
    number, arg1, arg2, arg3, delay = effect
    tables = b""
    for loop, offsets in list(arpeggios) + [(0, [])] * (3 - len(arpeggios)):
        tables += bytes([loop, len(offsets)]) + bytes(o & 0xFF for o in offsets).ljust(14, b"\0")
    return (struct.pack(">HHHH8xHhHHHH", synth, wave, length, repeat, volume, 0, portamento, *vibrato) +
            struct.pack(">4H4HHH16x", *amf, *adsr, 0, 0) + struct.pack(">5H", arg1, number, arg2, arg3, delay) +
            tables + name.ljust(30, b"\0"))


def track(rows):
    """rows: {row: (note, instrument, flags | effect, argument)}, 16 rows"""
    return [struct.pack(">BBBB", *rows.get(r, (0, 0, 0, 0))) for r in range(16)]


def effects():
    tracks = [
        track({}),                                          # 0: empty
        track({0: (49, 1, 0, 0), 1: (0, 0, 0xC, 32), 2: (0, 0, 0xA, 0xFE), 3: (61, 1, 0, 0),
               4: (0, 0, 0x1, 4), 5: (49, 0, 0x7, 20), 6: (0, 0, 0x8, 0), 7: (49, 2, 0, 0),
               8: (0, 0, 0x2, 0), 9: (49, 3, 0, 0), 10: (49, 4, 0, 0), 11: (0, 0, 0x6, 32),
               12: (49, 5, 0, 0), 13: (49, 6, 0x10 | 0x6, 64), 14: (0, 0, 0xF, 6), 15: (0, 0, 0xE, 1)}),
        track({0: (49, 1, 0, 0), 4: (49, 1, 0xC0, 0)}),      # 2: under transposes
        track({0: (49, 7, 0x9, 4), 3: (0, 0, 0xB, 3)}),       # 3: metamorph, track length, jump
        track({0: (85, 1, 0, 0)}),                           # 4: jumped over
        track({0: (73, 1, 0, 0), 1: (0, 0, 0xD, 0)}),        # 5: break
        track({0: (0x7F, 0, 0, 0)}),                         # 6: off
        track({0: (61, 1, 0, 0)}),                           # 7: the second subsong
    ]
    rows = [row for t in tracks for row in t]

    def position(voices):
        return b"".join(struct.pack(">Hbb", 16 * t, sound, note) for t, sound, note in voices)

    empty = (0, 0, 0)
    positions = [position([(1, 0, 0), (2, 4, 12), empty, empty]),
                 position([(3, 0, 0), empty, empty, empty]),
                 position([(4, 0, 0), empty, empty, empty]),
                 position([(5, 0, 0), empty, empty, empty]),
                 position([(6, 0, 0), empty, empty, empty]),
                 position([(7, 0, 0), empty, empty, empty])]
    # speed, track length, first, last, restart, tempo
    subsongs = [struct.pack(">6H", 3, 16, 0, 4, 0, 50), struct.pack(">6H", 4, 16, 5, 5, 5, 50),
                struct.pack(">6H", 3, 16, 7, 6, 0, 50)]
    instruments = [
        instrument(b"square", 1, 64),
        instrument(b"adsr", 1, 64, adsr=(1, 2, 4, 0)),
        instrument(b"amf", 1, 64, amf=(0, 1, 4, 4)),
        instrument(b"vibrato", 1, 64, vibrato=(0, 64, 255)),
        instrument(b"sample", 0, 40, synth=0, length=8, repeat=8),
        instrument(b"arpeggio", 1, 64, arpeggios=[(0, [0, 12])]),
        instrument(b"metamorph", 1, 64, effect=(9, 0, 0, 15, 1)),
    ]
    sample = bytes(v & 0xFF for v in SQUARE * 2)
    samples = b"SD8B" + struct.pack(">I", 1) + b"square".ljust(38, b"\0") + struct.pack(">I", len(sample)) + sample
    waves = chunk(b"SYWT", [table([]), table(SQUARE)])
    adsr = chunk(b"SYAR", [table([]), table([64, 48, 32, 16])])
    amf = chunk(b"SYAF", [table([0, 10, 0, -10])])
    return (b"SOARV1.0" + chunk(b"STBL", subsongs) + chunk(b"OVTB", positions) + chunk(b"NTBL", rows) +
            chunk(b"INST", instruments) + samples + waves + adsr + amf)


def main():
    folder = sys.argv[1]
    with open(folder + "/SA.effects", "wb") as out:
        out.write(effects())


if __name__ == "__main__":
    main()
