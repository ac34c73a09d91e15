#!/usr/bin/env python3
"""Writes SidMon 2 test modules: SID2.effects, two voices of known notes
(every row form, effect and instrument table of the format, with the
periods, volumes and ticks the tests check), and damaged copies for the
player's check.

usage: sidmon2.py <output folder>"""
import struct

import fixture_files

ID = b"SIDMON II - THE MIDI VERSION"
SPEED, ROWS = 6, 16


def skip(rows):
    """A row-delay byte: this row and rows - 1 more are empty."""
    return 0x100 - rows


def instrument(wave=(0, 0, 0, 0), arpeggio=(0, 0, 0, 0), vibrato=(0, 0, 0, 0), bend=(0, 0),
               envelope=(252, 252, 0, 0, 255, 0, 0)):
    """Lists as (number, last index, speed, delay); envelope as attack max,
    attack speed, decay min, decay speed, sustain time, release min, release
    speed."""
    return bytes(wave + arpeggio + vibrato) + struct.pack(">bB", *bend) + bytes(2) + bytes(envelope) + bytes(9)


def sample_info(words, negation=None):
    """A sample looped whole; negation: (start, length, reload, mode, step)."""
    start, length, reload, mode, step = negation or (0, 0, 0, 0, 0)
    return struct.pack(">IHHHHHHHhIHH4x", 0, words, 0, words, start, length, reload, mode, step, 0, 0, 0) + bytes(32)


def list16(entries):
    return struct.pack(">%db" % len(entries), *entries) + bytes(16 - len(entries))


# Voice 0 (Paula channel 0, left), a row is six ticks:
#   position 0: note 49 (period 360); rows 4-6 pitch down by 3 a tick; row 8
#     a note slide to note 61 (180) by 10 a tick; row 12 arpeggio +12 +0;
#   position 1: note 37 transposed by 12, an envelope 8 up to 128, 4 down to
#     64, 25 ticks held, 2 down to 0;
#   position 2: an envelope that ends at once, then volume up 12 a tick (rows
#     2-5), down 24 (row 7), set to 16 (row 9);
#   position 3: the attack set to 128 by 128 on a sample negated a byte a tick.
# Voice 1 (Paula channel 1, right):
#   position 0: the pattern length set to 16; a wave list of the 32-byte and
#     the 16-byte square (an octave up) from tick 24, back at tick 73;
#   position 1: an arpeggio list 0, 12, 24 on note 37 (720), a step at ticks
#     24, 49 and 74;
#   position 2: the instrument transposed by 1 to a vibrato list that adds 3
#     every second tick;
#   position 3: speed 3 and a pitch bend of 1, 2, 3 a row.
TRACKS = [
    [49, 1, skip(4), 0x00, 0x72, 3, 0x00, 0x72, 3, 0x00, 0x72, 3, skip(1), 49, 1, 61, 10, skip(3),
     49, 1, 0x70, 0xC0, skip(3)],
    [37, 2, skip(16)],
    [49, 3, skip(2), 0x73, 3, 0x73, 3, 0x73, 3, 0x73, 3, skip(1), 0x74, 6, skip(1), 0x7C, 16, skip(6)],
    [49, 8, 0x75, 0x80, skip(15)],
    [49, 4, 0x76, ROWS, skip(15)],
    [37, 5, skip(16)],
    [49, 5, skip(16)],
    [49, 7, 0x7F, 3, skip(15)],
    [skip(64)],
]

INSTRUMENTS = [
    instrument(),
    instrument(envelope=(128, 8, 64, 4, 25, 0, 2)),
    instrument(envelope=(252, 252, 0, 252, 0, 0, 0)),
    instrument(wave=(1, 1, 48, 24)),
    instrument(arpeggio=(1, 2, 24, 24)),
    instrument(vibrato=(1, 1, 1, 0)),
    instrument(bend=(1, 0)),
    instrument(wave=(2, 0, 0, 0)),
]


def module():
    positions = 4
    tracks = bytes([0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8])
    note_transposes = bytes([0, 12, 0, 0] + [0] * 12)
    instrument_transposes = bytes([0] * 4 + [0, 0, 1, 0] + [0] * 8)
    square32 = bytes([0x7F] * 16 + [0x80] * 16)
    square16 = bytes([0x7F] * 8 + [0x80] * 8)
    samples = [(square32, None), (square16, None), (square32, (0, 16, 0, 1, 1))]
    data = b"".join(bytes(t) for t in TRACKS)
    table, at = b"", 0
    for t in TRACKS:
        table += struct.pack(">H", at)
        at += len(t)
    blocks = [
        ID, bytes(4), tracks, note_transposes, instrument_transposes, b"".join(INSTRUMENTS),
        list16([0]) + list16([0, 1]) + list16([2]), list16([0]) + list16([0, 12, 24]),
        list16([0]) + list16([3, 3]), b"".join(sample_info(len(s) // 2, n) for s, n in samples), table, data,
    ]
    header = struct.pack(">HBBH", 0, positions - 1, SPEED, 64 * len(samples))
    header += b"".join(struct.pack(">I", len(b)) for b in blocks) + bytes(4)
    body = header + b"".join(blocks)
    if len(body) % 2:
        body += bytes(1)
    return body + b"".join(s for s, _ in samples)


def damaged(good):
    """Copies the check must refuse."""
    sizes = 0x06
    blocks = [struct.unpack(">I", good[sizes + 4 * b:sizes + 4 * b + 4])[0] for b in range(12)]
    positions = 0x3A + sum(blocks[:2])
    track_table = 0x3A + sum(blocks[:10])
    bad_track = bytearray(good)
    bad_track[positions] = len(TRACKS)                          # a position names no track
    bad_offset = bytearray(good)
    bad_offset[track_table:track_table + 2] = struct.pack(">H", blocks[11] + 1)  # past the track data
    return {"SID2.cut": good[:len(good) - 40], "SID2.badtrack": bytes(bad_track),
            "SID2.badoffset": bytes(bad_offset)}


if __name__ == "__main__":
    good = module()
    fixture_files.write({"SID2.effects": good, **damaged(good)})
