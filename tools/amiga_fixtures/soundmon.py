#!/usr/bin/env python3
"""Writes the SoundMon test songs: BP3.effects (version 3: every row effect,
the synth units, samples, transposes), BP.repeats (version 2: its
instrument layout, set volume on a synth sound, a repeated step) and
BP.oldest (the "BPSM" tag, without wave tables).

usage: soundmon.py <output folder>"""
import struct
import sys

SQUARE = [100] * 8 + [-100] * 8        # a 16-byte period


def wave(values):
    return bytes(v & 0xFF for v in values) + bytes(64 - len(values))


def synth3(wave_number, volume, adsr=(0, 0, 0, 0), lfo=(0, 0, 0, 0, 0, 0), eg=(0, 0, 0, 0, 0),
           fx=(0, 0, 0), mod=(0, 0, 0, 0, 0)):
    """adsr: control, table, length, speed; lfo: control, table, depth, length,
    delay, speed; eg: control, table, length, delay, speed; fx: control,
    speed, delay; mod: control, table, speed, delay, length."""
    return struct.pack(">BBH BBHB BBBHBB BBHBB BBB BBBB B H", 0xFF, wave_number, 32, *adsr, *lfo, *eg, *fx,
                       *mod[:4], volume, mod[4])


def synth2(wave_number, volume, adsr=(0, 0, 0, 0), lfo=(0, 0, 0, 0, 0, 0), eg=(0, 0, 0, 0, 0)):
    control, table, depth, length, delay, speed = lfo
    eg_control, eg_table, eg_length, eg_delay, eg_speed = eg
    return struct.pack(">BBH BBHB BBBH BBB BB B H B BB B 6x", 0xFF, wave_number, 32, *adsr, control, table,
                       depth, length, 0, delay, speed, eg_control, eg_table, 0, eg_length, 0, eg_delay,
                       eg_speed, volume)


def sample(name, length, loop_start, loop_length, volume):
    return name.ljust(24, b"\0") + struct.pack(">HHHH", length, loop_start, loop_length, volume)


def pattern(rows):
    """rows: {row: (note, instrument, effect, parameter)}"""
    out = b""
    for r in range(16):
        note, instrument, effect, parameter = rows.get(r, (0, 0, 0, 0))
        out += struct.pack(">bBB", note, instrument << 4 | effect, parameter)
    return out


def song(title, tag, tables, instruments, steps, patterns, samples):
    count = b"" if tag == b"BPSM" else bytes([len(tables)])     # the oldest tag has no table count
    head = title.ljust(26, b"\0") + tag + count + struct.pack(">H", len(steps))
    instruments = instruments + [sample(b"", 0, 0, 1, 0)] * (15 - len(instruments))
    body = b"".join(struct.pack(">Hbb", p, sound, note) for step in steps for p, sound, note in step)
    return head + b"".join(instruments) + body + b"".join(patterns) + b"".join(tables) + samples


def effects():
    tables = [wave(SQUARE * 4), wave([-96, -64, -32, 0, 32, 64, 96, 124]), wave([0, 16, 0, -16]),
              wave([-96, -64, -112, -128]), wave([]), wave([]), wave([]), wave(SQUARE * 4),
              wave([i * 4 - 64 for i in range(32)]), wave([]), wave([5, -5, 9]), wave(SQUARE * 4), wave([])]
    instruments = [
        synth3(0, 48),                                   # 1 plain
        synth3(0, 64, adsr=(1, 1, 8, 1)),                # 2 ADSR once
        synth3(0, 40, lfo=(2, 2, 4, 4, 2, 1)),           # 3 LFO
        synth3(7, 40, eg=(2, 3, 4, 0, 2)),               # 4 EG
        synth3(8, 40, fx=(2, 10, 1)),                    # 5 FX inversion
        synth3(11, 40, mod=(2, 10, 2, 1, 3)),            # 6 MOD
        sample(b"loop", 16, 0, 16, 40),                  # 7
        sample(b"once", 64, 0, 1, 40),                   # 8
    ]
    empty = pattern({})
    effects0 = pattern({0: (1, 1, 0, 0), 1: (13, 0, 1, 20), 2: (0, 0, 4, 28), 3: (0, 0, 5, 56),
                        4: (25, 0, 0, 0x37), 5: (13, 0, 0, 0), 6: (0, 0, 8, 3), 7: (0, 0, 8, 0xFD),
                        8: (13, 0, 6, 4), 9: (13, 7, 0, 0), 10: (0, 0, 9, 0x05)})
    units = pattern({0: (1, 2, 0, 0), 2: (13, 3, 0, 0), 4: (13, 4, 0, 0), 6: (13, 5, 0, 0), 7: (0, 0, 0xB, 4),
                     8: (13, 0, 0xD, 0), 9: (0, 0, 0xB, 1), 10: (0, 0, 0xB, 3), 11: (0, 0, 0xB, 6),
                     12: (13, 6, 0, 0)})
    samples = pattern({0: (13, 7, 0, 0), 4: (13, 8, 0, 0), 6: (1, 7, 1, 10), 8: (0, 0, 1, 30)})
    transposed = pattern({0: (1, 6, 0, 0), 2: (1, 6, 0xA, 0x10), 4: (1, 1, 0xA, 0x01), 6: (5, 0, 0xF, 0x0C),
                          7: (1, 1, 0, 0), 9: (5, 0, 0xE, 0)})
    control = pattern({0: (0, 0, 3, 1), 1: (0, 0, 3, 0), 2: (0, 0, 2, 3), 3: (0, 0, 7, 3)})
    skipped = pattern({0: (13, 7, 1, 64)})
    last = pattern({0: (13, 1, 0, 0)})
    patterns = [empty, effects0, units, samples, transposed, control, skipped, last]
    steps = [[(2, 0, 0), (3, 0, 0), (4, 0, 0), (5, 1, 12)],
             [(6, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)],
             [(7, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)],
             [(8, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)]]
    data = bytes(v & 0xFF for v in SQUARE * 2) + bytes(v & 0xFF for v in SQUARE * 8)
    return song(b"effects", b"V.3", tables, instruments, steps, patterns, data)


def repeats():
    tables = [wave(SQUARE * 4), wave([0, 16, 0, -16]), wave(SQUARE * 4), wave([-96, -64, -112, -128])]
    instruments = [synth2(0, 48), synth2(0, 40, lfo=(2, 1, 4, 4, 2, 1)), synth2(2, 40, eg=(2, 3, 4, 0, 2))]
    patterns = [pattern({}), pattern({0: (13, 1, 0, 0), 4: (0, 0, 1, 20), 8: (13, 2, 0, 0)}),
                pattern({0: (0, 0, 6, 3), 1: (13, 1, 0, 0), 15: (0, 0, 7, 1)}), pattern({0: (25, 1, 0, 0)}),
                pattern({0: (13, 3, 0, 0)})]
    steps = [[(2, 0, 0), (5, 0, 0), (1, 0, 0), (1, 0, 0)],
             [(3, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)],
             [(4, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)]]
    return song(b"repeats", b"V.2", tables, instruments, steps, patterns, b"")


def oldest():
    instruments = [sample(b"loop", 16, 0, 16, 40)]
    patterns = [pattern({}), pattern({0: (13, 1, 0, 0), 8: (25, 0, 0, 0)})]
    steps = [[(2, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)]]
    return song(b"oldest", b"BPSM", [], instruments, steps, patterns, bytes(v & 0xFF for v in SQUARE * 2))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for name, data in (("BP3.effects", effects()), ("BP.repeats", repeats()), ("BP.oldest", oldest())):
        with open("%s/%s" % (sys.argv[1], name), "wb") as f:
            f.write(data)
