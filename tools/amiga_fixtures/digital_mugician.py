#!/usr/bin/env python3
"""Writes Digital Mugician test modules: DMU.effects, two subsongs of known
notes on two voices (row commands, waveform effects, volume and pitch
waveforms, an arpeggio table, a sample, with the periods, volumes and ticks
the tests check), DMU.sevenvoices, a Mugician II song whose voices 4-7 are
mixed into one channel, and damaged copies for the player's check.

usage: digital_mugician.py <output folder>"""
import struct

import fixture_files

ID = b" MUGICIAN/SOFTEYES 1990 "
ID_SEVEN_VOICES = b" MUGICIAN2/SOFTEYES 1990"
NO_EFFECT_INIT, NO_VOLUME_INIT, NO_INIT, PATTERN_LENGTH, SPEED = 64, 65, 66, 67, 68
FILTER_ON, FILTER_OFF, FILTER_SWITCH, NO_DMA, ARPEGGIO_CHANGE, NO_WANDER, SHUFFLE = 69, 70, 71, 72, 73, 74, 75


def track(rows):
    """rows: {row: (note, instrument, effect, parameter)} -> 256 bytes."""
    data = bytearray(256)
    for row, (note, instrument, effect, parameter) in rows.items():
        data[4 * row:4 * row + 4] = struct.pack(">BBBb", note, instrument, effect, parameter)
    return bytes(data)


def instrument(sound, volume_wave=0, volume_loop=1, pitch_wave=0, pitch_delay=0, effect=0, source1=0,
               source2=0, effect_speed=0):
    """16 bytes: a waveform (sound < 32, 16 words played) or sample (32 + n)."""
    return bytes([sound, 16, volume_wave, 1, 0, pitch_wave, 0, pitch_delay, 0, 0, 0, effect, source1, source2,
                  effect_speed, volume_loop])


def square(cycle):
    return (bytes([0x7F] * (cycle // 2)) + bytes([0x80] * (cycle // 2))) * (128 // cycle)


# Notes: 37 is period 380, 49 is 190, 25 is 760 (fine tune 0).
# Subsong 0, six ticks a row, 16 rows a step (the pattern length):
#   voice 0 (left), step 0: note 37; row 4 note 49 bent towards note 37 by
#     40 a tick, there on the row's fifth tick; row 8 note 37; row 10 a glide
#     to note 49 by 40 a tick without a new note;
#   voice 0, step 1: a volume waveform rising a step a tick (volume 0-63);
#     row 4 note 49 without a new envelope; row 8 a pitch waveform of 20
#     after 12 ticks;
#   voice 1 (right), step 0: a waveform upsampled every 25 ticks (an octave
#     up each time), the filter on at row 9, switched every tick on row 11,
#     off at row 12;
#   voice 1, step 1: a waveform morphing from a 16-byte square to a 32-byte
#     one, a step a tick; row 6 a note that keeps the morph going; row 12 a
#     sample with arpeggio table 1 (four ticks +0, four +12) set by the row.
# Subsong 1, rows of 2 and 4 ticks (shuffle), 3 from row 8 (speed):
#   voice 0: note 37, row 2 note 49, row 9 note 25;
#   voice 1: note 37, row 2 a 16-byte square queued without a restart at
#     note 49, row 9 note 25 without new effect or envelope.
TRACKS = [
    track({0: (37, 1, 0, 0), 4: (49, 1, 37, -40), 8: (37, 1, 0, 0), 10: (49, 0, NO_WANDER, 40)}),
    track({0: (37, 4, 0, 0)}),
    track({0: (0, 0, PATTERN_LENGTH, 16), 9: (0, 0, FILTER_ON, 0), 11: (0, 0, FILTER_SWITCH, 0),
           12: (0, 0, FILTER_OFF, 0)}),
    track({0: (37, 2, 0, 0), 4: (49, 0, NO_VOLUME_INIT, 0), 8: (37, 3, 0, 0)}),
    track({0: (37, 5, 0, 0), 6: (37, 5, NO_EFFECT_INIT, 0), 12: (37, 6, ARPEGGIO_CHANGE, 1)}),
    track({0: (0, 0, PATTERN_LENGTH, 16)}),
    track({}),
    track({0: (37, 1, SHUFFLE, 0x42), 2: (49, 1, 0, 0), 8: (0, 0, SPEED, 3), 9: (25, 1, 0, 0)}),
    track({0: (37, 1, 0, 0), 2: (49, 7, NO_DMA, 0), 9: (25, 0, NO_INIT, 0)}),
    track({0: (0, 0, PATTERN_LENGTH, 8)}),
] + [track({0: (37, n, 0, 0)}) for n in range(8, 8 + 13)]

WAVES = [
    bytes([0x80] * 128),                                  # 0: the full volume
    square(32),                                           # 1
    square(16),                                           # 2
    struct.pack(">128b", *[127 - 2 * k for k in range(128)]),  # 3: volume rising a step an entry
    bytes([20] * 128),                                    # 4: a pitch waveform
    bytes(128),                                           # 5, 6: rewritten by the effects
    bytes(128),
    bytes(128),                                           # 7: zeros
]

# Subsong 2, three ticks a row, eight rows a step: a waveform effect every
# tick on the 32-byte square, one a step on each side, as (effect, source
# wave 2 or its parameter): scroll left / right, negate / downsample, morph
# F / mixing, polygate / colgate, filter / filter 3, filter 2 / addition,
# mad mix.
LEFT_EFFECTS = [(3, 0), (7, 0), (12, 2), (14, 16), (1, 0), (10, 0), (8, 7)]
RIGHT_EFFECTS = [(4, 0), (6, 0), (2, 1), (15, 4), (13, 0), (9, 1)]

INSTRUMENTS = [
    instrument(1),
    instrument(1, volume_wave=3, volume_loop=0),
    instrument(1, pitch_wave=4, pitch_delay=12),
    instrument(5, effect=5, source1=1, effect_speed=24),
    instrument(6, effect=11, source1=1, source2=2),
    instrument(32),
    instrument(2),
] + [instrument(5, effect=e, source1=1, source2=x) for e, x in LEFT_EFFECTS] + [
    instrument(6, effect=e, source1=1, source2=x) for e, x in RIGHT_EFFECTS]

SUBSONGS = [  # (speed, steps of (track, transpose) per voice)
    (6, [[(0, 0), (1, 0), (2, 0), (6, 0)], [(3, 0), (4, 0), (5, 0), (6, 0)]]),
    (1, [[(7, 0), (8, 0), (5, 0), (6, 0)]]),
    (3, [[(10 + n, 0), (10 + len(LEFT_EFFECTS) + n if n < len(RIGHT_EFFECTS) else 6, 0), (9, 0), (6, 0)]
         for n in range(len(LEFT_EFFECTS))]),
]


# DMU.sevenvoices: subsong 0 plays voices 1-3, subsong 1 voices 4-7 (mixed),
# six ticks a row, 16 rows a step, two steps:
#   voice 2 (Paula, right): note 37 (380) throughout;
#   step 0: voice 4 note 25 (760); at row 8 it is silenced and voice 6 plays
#     note 49 (190);
#   step 1: voice 7 note 37 (380) alone, and from row 8 voices 4-6 join it
#     on the same note: four full voices, which must not overflow the mix.
SEVEN_TRACKS = [
    track({}),
    track({0: (37, 1, 0, 0)}),
    track({0: (0, 0, PATTERN_LENGTH, 16)}),
    track({0: (25, 1, 0, 0), 8: (37, 2, 0, 0)}),
    track({8: (49, 1, 0, 0)}),
    track({0: (37, 2, 0, 0), 8: (37, 1, 0, 0)}),
    track({0: (37, 1, 0, 0)}),
]
SEVEN_SUBSONGS = [
    (6, [[(0, 0), (1, 0), (2, 0), (0, 0)], [(0, 0), (1, 0), (2, 0), (0, 0)]]),
    (6, [[(3, 0), (0, 0), (4, 0), (0, 0)], [(5, 0), (5, 0), (5, 0), (6, 0)]]),
]


def module(ident=ID, subsongs=SUBSONGS, tracks=TRACKS, instruments=INSTRUMENTS, waves=WAVES):
    sample = square(32)[:64]
    counts = [len(steps) for _, steps in subsongs] + [0] * (8 - len(subsongs))
    header = ident + struct.pack(">HH8IIIII", 1, len(tracks), *counts, len(instruments), len(waves), 1, len(sample))
    for speed, steps in subsongs:
        header += bytes([0, 0, speed, len(steps)]) + b"subsong     "
    header += bytes(16 * (8 - len(subsongs)))
    steps = b"".join(struct.pack(">Bb", t, x) for _, song in subsongs for step in song for t, x in step)
    arpeggios = bytes(32) + struct.pack(">32b", *([0] * 4 + [12] * 4) * 4) + bytes(6 * 32)
    samples = struct.pack(">III", 0, len(sample), 32) + b" " * 20
    return (header + steps + b"".join(instruments) + b"".join(waves) + samples + b"".join(tracks) + sample +
            arpeggios)


def seven_voice_module():
    """Instrument 1 the 32-byte square, 2 the silent waveform."""
    return module(ID_SEVEN_VOICES, SEVEN_SUBSONGS, SEVEN_TRACKS, [instrument(1), instrument(7)], WAVES)


def damaged(good):
    """Copies the check must refuse."""
    steps = 0xCC
    bad_track = bytearray(good)
    bad_track[steps] = len(TRACKS)                              # a step names no track
    bad_count = bytearray(good)
    bad_count[0x3C:0x40] = struct.pack(">I", 0x10000000)        # instruments past the end
    return {"DMU.cut": good[:len(good) - 300], "DMU.badtrack": bytes(bad_track), "DMU.badcount": bytes(bad_count)}


if __name__ == "__main__":
    good = module()
    seven = seven_voice_module()
    bad_mixed_track = bytearray(seven)
    bad_mixed_track[0xCC + 2 * 8] = len(SEVEN_TRACKS)           # a mixed voice's step names no track
    fixture_files.write({"DMU.effects": good, "DMU.sevenvoices": seven, "DMU.sevenbadtrack": bytes(bad_mixed_track),
                         **damaged(good)})
