#!/usr/bin/env python3
"""Writes the Game Music Creator test modules: GMC.effects (every effect
and the note cut on voice 0, 50 Hz ticks); damaged copies for the player's
check.

usage: game_music_creator.py <output folder>"""
import struct
import sys

SQUARE = bytes([0x7F] * 16 + [0x80] * 16)  # 32 bytes, looped whole
CUT = 0xFFFE
SAVED_AT = 0x20000  # where the samples lay in the memory the module was saved from


def cell(period=0, instrument=0, effect=0, parameter=0):
    return struct.pack(">HBB", period, instrument << 4 | effect, parameter)


def pattern(voice0, voice1=None):
    """voice0, voice1: {row: cell} -> 1024 bytes."""
    return b"".join(voice0.get(row, cell()) + (voice1 or {}).get(row, cell()) + cell() * 2 for row in range(64))


def module(samples, orders, patterns):
    """samples: [(data, volume)] for instruments 1 on; orders: the patterns played."""
    header, address = b"", SAVED_AT
    for i in range(15):
        data, volume = samples[i] if i < len(samples) else (b"", 0)
        header += struct.pack(">IHBBIHH", address, len(data) // 2, 0, volume, address, len(data) // 2, 0)
        address += len(data)
    header += bytes(3) + bytes([len(orders)])
    header += b"".join(struct.pack(">H", 1024 * p) for p in orders) + bytes(2 * (100 - len(orders)))
    return header + b"".join(patterns) + b"".join(data for data, _ in samples)


def effects_module():
    voice0 = {
        0: cell(404, 1),               # rows 0-7: 404 at 64
        8: cell(428, 1, 3, 32),        # rows 8-15: 428 at volume 32
        16: cell(404, 1, 1, 2),        # rows 16-23: 2 less a tick
        24: cell(404, 0, 2, 3),        # row 24: 3 more a tick, then held at 419
        32: cell(302, 1, 8, 3),        # rows 32-39: three ticks a row
        40: cell(CUT),                 # rows 40-43: silent
        44: cell(202, 1),
        48: cell(0, 0, 4, 0),          # a break after row 48: position 1
    }
    for row in range(17, 24):
        voice0[row] = cell(0, 0, 1, 2)
    voice1 = {44: cell(0, 0, 6, 0), 45: cell(0, 0, 7, 0)}  # the filter on for a row, then off
    patterns = [
        pattern(voice0, voice1),
        pattern({0: cell(240, 1), 4: cell(0, 0, 5, 3)}),  # a jump over position 2 after row 4
        pattern({0: cell(151, 1)}),
        pattern({0: cell(214, 2)}),                       # instrument 2, volume 16
    ]
    return module([(SQUARE, 64), (SQUARE, 16)], [0, 1, 2, 3], patterns)


def damaged(data):
    """Copies the check must refuse."""
    no_orders = bytearray(data)
    no_orders[243] = 0
    half_pattern = bytearray(data)
    half_pattern[244:246] = struct.pack(">H", 512)
    loud = bytearray(data)
    loud[7] = 65
    past_end = bytearray(data)
    past_end[246:248] = struct.pack(">H", 1024 * 9)
    return {"GMC.cut": data[:2000], "GMC.noorders": bytes(no_orders), "GMC.halfpattern": bytes(half_pattern),
            "GMC.loud": bytes(loud), "GMC.pastend": bytes(past_end)}


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    # A byte past the samples: an odd size, which the fuzz target names GMC.
    effects = effects_module() + bytes(1)
    for name, data in {"GMC.effects": effects, **damaged(effects)}.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)
