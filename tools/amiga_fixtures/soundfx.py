#!/usr/bin/env python3
"""Writes the SoundFX test modules: SFX.effects (1.3, 15 instruments, a
10 ms tick: every effect and special note on voice 0), SFX.so31 (2.0, 31
instruments, the default tick: instrument 17); damaged copies for the
player's check.

usage: soundfx.py <output folder>"""
import struct
import sys

SQUARE = bytes([0x7F] * 16 + [0x80] * 16)  # 32 bytes, looped whole
STOP, BREAK = 0xFFFE, 0xFFFD


def cell(period=0, instrument=0, effect=0, parameter=0):
    return struct.pack(">HBB", (instrument & 0x10) << 8 | period, (instrument & 0x0F) << 4 | effect, parameter)


def pattern(voice0, voice1=None):
    """voice0, voice1: {row: cell} -> 1024 bytes."""
    rows = []
    for row in range(64):
        cells = [voice0.get(row, cell()), (voice1 or {}).get(row, cell()), cell(), cell()]
        rows.append(b"".join(cells))
    return b"".join(rows)


def module(instruments, timer, samples, orders, patterns):
    """samples: {instrument: (data, volume)}; orders: the positions played."""
    sizes = b"".join(struct.pack(">I", len(samples.get(i, (b"",))[0])) for i in range(1, instruments + 1))
    tag = b"SONG" if instruments == 15 else b"SO31"
    header = sizes + tag + struct.pack(">H", timer) + bytes(14)
    for i in range(1, instruments + 1):
        data, volume = samples.get(i, (b"", 0))
        header += bytes(22) + struct.pack(">HBBHH", len(data) // 2, 0, volume, 0, len(data) // 2)
    header += bytes([len(orders), 0]) + bytes(orders) + bytes(128 - len(orders))
    return header + b"".join(patterns) + b"".join(samples[i][0] for i in sorted(samples))


def effects_module():
    """Six ticks of 10 ms a row (timer 7094)."""
    voice0 = {
        0: cell(404, 1),                   # rows 0-7: 404 at volume 64
        8: cell(428, 1, 6, 32),            # rows 8-15: 428 at 64 - 32
        16: cell(404, 1, 1, 0x47),         # rows 16-23: arpeggio 404, 320, 269
        24: cell(404, 1, 2, 0x02),         # rows 24-31: 2 less a tick
        32: cell(404, 0, 2, 0x30),         # row 32: 3 more a tick, then held at 419
        40: cell(404, 1, 7, 0xF5),         # rows 40-41: a step 5 notes up (302), 15 a tick
        41: cell(0, 0, 7, 0xF5),
        44: cell(0, 0, 8, 0x00),           # a step of no notes: stays
        48: cell(STOP),                    # rows 48-51: silent
        52: cell(404, 2, 5, 16),           # rows 52-56: instrument 2's 16 + 16
        56: cell(BREAK),                   # then position 1
    }
    for row in range(17, 24):
        voice0[row] = cell(0, 0, 1, 0x47)
    for row in range(25, 32):
        voice0[row] = cell(0, 0, 2, 0x02)
    voice1 = {1: cell(0, 0, 3, 0), 2: cell(0, 0, 4, 0)}  # the filter on for a row, then off
    patterns = [pattern(voice0, voice1), pattern({0: cell(202, 1)})]
    return module(15, 7094, {1: (SQUARE, 64), 2: (SQUARE, 16)}, [0, 1], patterns)


def notes_module():
    """The default timer (14565), instrument 17: 404 for 8 rows, then 214."""
    patterns = [pattern({0: cell(404, 17), 8: cell(214, 17)})]
    return module(31, 14565, {17: (SQUARE, 64)}, [0], patterns)


def damaged(data):
    """Copies the check must refuse."""
    no_length = bytearray(data)
    no_length[530] = 0
    bad_order = bytearray(data)
    bad_order[533] = 9  # a pattern past the end
    bad_tag = bytearray(data)
    bad_tag[60:64] = b"SONY"
    return {"SFX.cut": data[:1500], "SFX.nolength": bytes(no_length), "SFX.badorder": bytes(bad_order),
            "SFX.badtag": bytes(bad_tag)}


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    effects = effects_module()
    files = {"SFX.effects": effects, "SFX.so31": notes_module(), **damaged(effects)}
    for name, data in files.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)
