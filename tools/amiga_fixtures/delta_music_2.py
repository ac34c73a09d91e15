#!/usr/bin/env python3
"""Writes Delta Music 2 test modules: DM2.effects, two voices of known notes
(every effect, a synth waveform table, volume and vibrato tables, pitch
bends and arpeggio tables, with the periods, volumes and ticks the tests
check), and damaged copies for the player's check.

usage: delta_music_2.py <output folder>"""
import struct

import fixture_files

SPEED = 5  # six ticks a row


def block(rows):
    """rows: {row: (note, instrument, effect, argument)} -> 64 bytes."""
    data = bytearray(64)
    for row, cells in rows.items():
        data[4 * row:4 * row + 4] = bytes(cells)
    return bytes(data)


STEADY = [(255, 252, 0)] * 5
STILL = [(0, 0, 0)] * 5


def instrument(volumes=STEADY, vibratos=STILL, bend=0, synth_speed=None, table=()):
    """A sample instrument playing slot 0, or a synth one (table speed and
    waveform table)."""
    kind, slot = (0xFF, 0) if synth_speed is None else (0, synth_speed)
    data = struct.pack(">HHH", 16, 0, 16)
    data += b"".join(bytes(v) for v in volumes) + b"".join(bytes(v) for v in vibratos)
    data += struct.pack(">hBB", bend, kind, slot)
    return data + bytes(table) + bytes(48 - len(table))


# Voice 0 (Paula channel 0, left):
#   block 0: note 52 (period 360); rows 4-5 bend down 2 a tick (384 by
#     row 6); row 8 arpeggio table 1 (four ticks +0, four +12); row 14 the
#     filter on for note 69 (135), row 15 off;
#   block 1: a volume table 8 up to 128, 4 down to 64, 25 ticks held, 2 down
#     to 0;
#   block 2: max volume 32, global volume 24 (row 2), 63 (row 4), max volume
#     63 (row 5), a portamento of 10 a tick to note 64 (180, row 6); row 12
#     waveform 0, noise, the portamento off.
# Voice 1 (Paula channel 1, right):
#   block 3: a synth table of waveform 1 (32-byte square) and 2 (16-byte, an
#     octave up) every 25 ticks, then a jump back;
#   block 4: a vibrato table of 4 a tick over 5 ticks (period 360-380); row 8
#     note 40 (720) bent up 2 a tick;
#   block 5: an instrument pitch bend of 2 a tick; row 12 speed 2.
BLOCKS = [
    block({0: (52, 0, 0, 0), 4: (0, 0, 4, 2), 6: (0, 0, 4, 0), 8: (52, 0, 8, 1), 12: (52, 0, 8, 0),
           14: (69, 0, 2, 1), 15: (0, 0, 2, 0)}),
    block({0: (52, 2, 0, 0)}),
    block({0: (52, 0, 6, 32), 2: (0, 0, 7, 24), 4: (0, 0, 7, 63), 5: (0, 0, 6, 63), 6: (64, 0, 5, 10),
           12: (64, 5, 5, 0)}),
    block({0: (52, 1, 0, 0)}),
    block({0: (52, 3, 0, 0), 8: (40, 0, 3, 2)}),
    block({0: (52, 4, 3, 0), 12: (0, 0, 1, 2)}),
]

INSTRUMENTS = [
    instrument(),
    instrument(synth_speed=24, table=(1, 2, 0xFF, 0)),
    instrument(volumes=[(8, 128, 0), (4, 64, 25), (2, 0, 0), (0, 0, 0), (0, 0, 0)]),
    instrument(vibratos=[(4, 5, 0)] * 5),
    instrument(bend=2),
    instrument(synth_speed=0, table=(0,)),
]


def module():
    square32 = bytes([0x7F] * 16 + [0x80] * 16)
    square16 = bytes([0x7F] * 8 + [0x80] * 8)
    head = bytearray(0xBCA)
    head[0xBBB] = SPEED
    head[0xBC6:0xBCA] = b".FNL"
    arpeggios = bytearray(64 * 16)
    arpeggios[16:25] = struct.pack(">9b", 0, 0, 0, 0, 12, 12, 12, 12, -128)
    tracks = [bytes([0, 0, 1, 0, 2, 0]), bytes([3, 0, 4, 0, 5, 0]), b"", b""]
    heads = b"".join(struct.pack(">HH", 0, len(t)) for t in tracks)
    blocks = b"".join(BLOCKS)
    instruments = b"".join(INSTRUMENTS)
    offsets = [88 * k for k in range(1, len(INSTRUMENTS))]
    offsets += [len(instruments)] * (127 - len(offsets))
    waveforms = bytes(256) + square32 + bytes(224) + square16 * 2 + bytes(224)
    return (bytes(head) + bytes(arpeggios) + heads + b"".join(tracks) + struct.pack(">I", len(blocks)) + blocks +
            struct.pack(">127H", *offsets) + struct.pack(">H", len(instruments)) + instruments +
            struct.pack(">I", len(waveforms)) + waveforms + bytes(64) + bytes(32) + square32)


def damaged(good):
    """Copies the check must refuse."""
    blocks_at = 0xFDA + 12
    bad_blocks = bytearray(good)
    bad_blocks[blocks_at:blocks_at + 4] = struct.pack(">I", len(good))   # blocks past the end
    no_signature = bytearray(good)
    no_signature[0xBC6:0xBCA] = b"FNL."
    return {"DM2.cut": good[:0xFDA + 200], "DM2.badblocks": bytes(bad_blocks),
            "DM2.nosignature": bytes(no_signature)}


if __name__ == "__main__":
    good = module()
    fixture_files.write({"DM2.effects": good, **damaged(good)})
