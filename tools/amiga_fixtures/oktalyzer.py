#!/usr/bin/env python3
"""Writes the Oktalyzer test modules: OKT.effects (five voices, channel 1
paired: every effect on voice 0, Paula channel 0 on the left; mixed voices
1 and 2 on the right); damaged copies for the player's check.

usage: oktalyzer.py <output folder>"""
import struct
import sys

SQUARE = bytes([0x7F] * 16 + [0x80] * 16)             # 32 bytes
TAIL = bytes([0x7F] * 8 + [0x80] * 8) * 2              # an octave up
VOICES = 5                                             # channels 0, 2, 3 alone, 1 paired
A, D, F, H, L, P, R, S, U, V = 10, 13, 15, 17, 21, 25, 27, 28, 30, 31


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body


def pattern(rows, cells):
    """cells: {(row, voice): (note, sample, effect, parameter)}."""
    body = bytearray(struct.pack(">H", rows) + bytes(rows * VOICES * 4))
    for (row, voice), cell in cells.items():
        at = 2 + (row * VOICES + voice) * 4
        body[at:at + 4] = bytes(cell)
    return chunk(b"PBOD", bytes(body))


def sample_header(data, loop_words, volume):
    return struct.pack(">20sIHHBBH", b"", len(data), 0, loop_words, 0, volume, 0)


def effects_module():
    c = {
        (0, 0): (14, 0, 0, 0),        # rows 0-3: 404
        (2, 3): (0, 0, F, 1), (3, 3): (0, 0, F, 0),
        (4, 0): (0, 0, V, 0x20),      # rows 4-7: volume 32
        (8, 0): (14, 0, 1, 2),        # row 8: 2 less a tick, then 392
        (12, 0): (14, 0, 2, 3),       # row 12: 3 more a tick, then 422
        (20, 0): (14, 0, D, 1),       # row 20: a note down a tick, then 570
        (24, 0): (14, 0, H, 5),       # rows 24-27: five notes up once: 302
        (28, 0): (14, 0, L, 2),       # rows 28-31: two down once: 453
        (32, 0): (14, 0, U, 1),       # row 32: a note up a tick, then 285
        (36, 0): (14, 0, V, 0x30), (37, 0): (0, 0, V, 0x48),   # 48, down 8 a tick: silent
        (40, 0): (14, 0, V, 0x10), (41, 0): (0, 0, V, 0x58),   # 16, up 8 a tick: 64
        (44, 0): (14, 0, V, 0x20), (45, 0): (0, 0, V, 0x78),   # 32, up 8 once: 40
        (48, 0): (26, 0, S, 3),       # rows of three ticks from here: 202
        (52, 0): (0, 0, P, 2),        # then position 2
        (0, 1): (26, 0, 0, 0),        # mixed, rows 0-7: 202
        (8, 1): (1, 2, 0, 0),         # an empty sample: silent
        (16, 2): (14, 1, 0, 0),       # mixed, rows 16-23: 404 round the loop
        (24, 2): (0, 0, R, 0),        # released: the tail once, then silent
    }
    for row in range(16, 20):
        c[(row, 0)] = (14 if row == 16 else 0, 0, A, 0x34)   # 480, 404, 320
    patterns = [pattern(64, c), pattern(16, {(0, 0): (31, 0, 0, 0)}), pattern(16, {(0, 0): (20, 0, 0, 0)})]
    samples = [(SQUARE, 16, 64), (SQUARE + TAIL, 16, 64), (b"", 0, 0)]
    orders = bytes([0, 1, 2]) + bytes(125)
    return (b"OKTASONG" + chunk(b"CMOD", struct.pack(">4H", 0, 1, 0, 0))
            + chunk(b"SAMP", b"".join(sample_header(*s) for s in samples))
            + chunk(b"SPEE", struct.pack(">H", 6)) + chunk(b"SLEN", struct.pack(">H", 3))
            + chunk(b"PLEN", struct.pack(">H", 3)) + chunk(b"PATT", orders)
            + b"".join(patterns) + b"".join(chunk(b"SBOD", data) for data, _, _ in samples if data))


def damaged(data):
    """Copies the check must refuse."""
    plen = data.index(b"PLEN") + 8
    no_length = bytearray(data)
    no_length[plen:plen + 2] = bytes(2)
    bad_order = bytearray(data)
    bad_order[data.index(b"PATT") + 8] = 9
    no_channels = bytearray(data)
    no_channels[8:12] = b"CMOX"
    return {"OKT.cut": data[:data.index(b"PBOD") + 100], "OKT.nolength": bytes(no_length),
            "OKT.badorder": bytes(bad_order), "OKT.nochannels": bytes(no_channels)}


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    effects = effects_module()
    for name, data in {"OKT.effects": effects, **damaged(effects)}.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)
