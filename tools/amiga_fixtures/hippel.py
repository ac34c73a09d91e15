#!/usr/bin/env python3
"""Writes the Hippel test songs: HIP.effects (TFMX: the envelope, vibrato,
portamento, every sound-sequence command, three subsong entries of which
two play) and HIPC.effects (COSO: row delays and rests, the relative
vibrato and portamento, random volume, the step commands for voice volume,
speed and end) and HIPC.pack (two COSO songs one after the other, the
second an octave up) and HIPC.seven (seven voices).

usage: hippel.py <output folder>"""
import struct
import sys

SQUARE16 = [100] * 8 + [-100] * 8
SQUARE8 = [100] * 4 + [-100] * 4


def signed(values):
    return bytes(v & 0xFF for v in values)


def block(values, size=64):
    data = bytes(values)
    assert len(data) <= size
    return data + bytes(size - len(data))


def samples():
    """Headers (start, length in words, loop offset, loop length) and data:
    a looping 16-byte square, a looping 8-byte square, both one after the
    other for the moving window, and a pack of the two as sub-samples."""
    parts = [signed(SQUARE16 * 2), signed(SQUARE8 * 4), signed(SQUARE16 * 8 + SQUARE8 * 16)]
    pack = struct.pack(">4xHH", 2, 0) + struct.pack(">II16x", 0, 64) + struct.pack(">II16x", 64, 128)
    parts.append(pack + signed(SQUARE16 * 4 + SQUARE8 * 8))
    headers, start = [], 0
    for i, part in enumerate(parts):
        loop = len(part) // 2 if i < 2 else 1
        headers.append((start, len(part) // 2, 0, loop))
        start += len(part)
    return headers, b"".join(parts)


def tfmx_header(sounds, volumes, patterns, steps, songs, sample_count):
    return b"TFMX" + struct.pack(">HHHHHHHH12x", sounds - 1, volumes - 1, patterns - 1, steps - 1, 64, 0, songs,
                                 sample_count)


def tfmx_pattern(rows):
    """rows: {row: (note byte, info byte)}"""
    return b"".join(struct.pack(">BB", *rows.get(r, (0, 0))) for r in range(32))


def effects_tfmx():
    sounds = [
        [0xE2, 0, 0xEA, 5, 0x00, 0xE1],                                   # 0 plain, EA ignored
        [0xE2, 0, 0x00, 0x0C, 0x07, 0xE0, 2],                             # 1 pitch loop
        [0xE2, 0, 0x00, 0xE8, 4, 0x0C, 0xE1],                             # 2 sustain
        [0xE2, 0, 0x80 | 25, 0xE1],                                       # 3 fixed note
        [0xE2, 0, 0x00, 0xE4, 1, 0x00, 0xE1],                             # 4 sample without restart
        [0xE9, 3, 1, 0x00, 0xE1],                                         # 5 sub-sample of a pack
        [0xE5, 2, 0, 0, 0, 8, 0, 8, 3, 0x00, 0xE1],                       # 6 moving window
        [0xE5, 2, 0, 0, 0, 8, 0, 8, 3, 0x00, 0xE8, 8, 0xE6, 0, 8, 0, 0, 3, 0xE1],  # 7 window stopped
        [0xE2, 0, 0x00, 0xE8, 10, 0xE7, 0, 0x00, 0xE8, 10, 0xE7, 1, 0x00, 0xE1],   # 8 set if different
        [0xE3, 2, 2, 0xE2, 0, 0x00, 0xE1],                                # 9 vibrato set by E3
    ]
    volumes = [
        [1, 0, 0, 0, 0, 16, 32, 48, 64, 0xE8, 3, 40, 0xE0, 11],         # 0 envelope
        [2, 0, 0, 0, 0, 64, 32, 0xE1],                                    # 1 envelope speed 2
        [1, 0, 2, 4, 3, 48, 0xE1],                                        # 2 vibrato
        [1, 1, 0, 0, 0, 48, 0xE1],
        [1, 2, 0, 0, 0, 48, 0xE1],
        [1, 3, 0, 0, 0, 48, 0xE1],
        [1, 4, 0, 0, 0, 48, 0xE1],
        [1, 5, 0, 0, 0, 48, 0xE1],
        [1, 0, 0, 0, 0, 48, 0xE1],                                        # 8 plain
        [1, 6, 0, 0, 0, 48, 0xE1],
        [1, 7, 0, 0, 0, 48, 0xE1],
        [1, 8, 0, 0, 0, 16, 32, 48, 64, 0xE1],
        [1, 9, 2, 4, 0, 48, 0xE1],
    ]
    empty = tfmx_pattern({})
    patterns = [
        empty,
        tfmx_pattern({0: (24, 0), 8: (36, 2), 16: (24, 3), 24: (24, 4)}),
        tfmx_pattern({0: (30, 5), 4: (24, 8), 5: (0x80 | 24, 0x20 | 8), 16: (24, 6), 24: (24, 7)}),
        tfmx_pattern({0: (24, 9)}),
        tfmx_pattern({0: (24, 10)}),
        tfmx_pattern({0: (24, 11)}),
        tfmx_pattern({0: (24, 0), 8: (1, 0)}),                            # ends early (note 1)
        tfmx_pattern({0: (36, 8)}),
        tfmx_pattern({0: (24, 1), 16: (36, 12)}),
    ]
    steps = [[(1, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)],
             [(2, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)],
             [(3, 0, 0), (4, 0, 0), (5, 0, 0), (0, 0, 0)],
             [(6, 0, 0), (8, 0, 0), (0, 0, 0), (7, -12, 0)],
             [(7, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)],
             [(7, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)],
             [(0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)]]
    songs = [(0, 3, 2), (4, 5, 2), (6, 6, 2)]
    headers, data = samples()
    out = tfmx_header(len(sounds), len(volumes), len(patterns), len(steps), len(songs), len(headers))
    out += b"".join(block(signed(s)) for s in sounds) + b"".join(block(signed(v)) for v in volumes)
    out += b"".join(patterns)
    out += b"".join(struct.pack(">Bbb", p, note, sound) for step in steps for p, note, sound in step)
    out += b"".join(struct.pack(">HHH", *s) for s in songs + [(0, 0, 0)])
    out += b"".join(b"sample".ljust(18, b"\0") + struct.pack(">IHHHH", start, length, 0, loop, loop_length)
                    for start, length, loop, loop_length in headers)
    return out + data


def coso(sounds, volumes, patterns, tracks, songs):
    """A COSO song from its sequences and patterns, the track table's bytes
    (tracks: one bytes object per step) and the subsong entries' bytes."""
    headers, data = samples()
    tables = []
    parts = [bytes(signed(s)) for s in sounds] + [bytes(signed(v)) for v in volumes] + [bytes(p) for p in patterns]
    at = 64 + 2 * len(parts)
    for part in parts:
        tables.append(at)
        at += len(part)
    pad = bytes(at & 1)                                  # the track table and samples at even offsets
    tracks_at = at + len(pad)
    songs_at = tracks_at + len(b"".join(tracks))
    headers_at = songs_at + len(b"".join(songs))
    data_at = headers_at + 10 * len(headers)
    ns, nv = len(sounds), len(volumes)
    offsets = [64, 64 + 2 * ns, 64 + 2 * (ns + nv), tracks_at, songs_at, headers_at, data_at]
    out = b"COSO" + struct.pack(">7I", *offsets)
    out += tfmx_header(ns, nv, len(patterns), len(tracks), len(songs) - 1, len(headers))
    out += struct.pack(">%dH" % len(tables), *tables) + b"".join(parts) + pad
    out += b"".join(tracks) + b"".join(songs)
    out += b"".join(struct.pack(">IHHH", start, length, loop, loop_length)
                    for start, length, loop, loop_length in headers)
    return out + data


def effects_coso(transpose=0):
    sounds = [[0xE2, 0, 0x00, 0xE1], [0xE2, 0, 0xEA, 16, 0x00, 0xE1]]
    volumes = [[1, 0, 0, 0, 0, 64, 0xE1], [1, 0, 8, 64, 0, 48, 0xE1], [1, 1, 0, 0, 0, 64, 0xE1]]
    patterns = [
        [0xFD, 15, 0xFF],                                                 # 16 rows of rest
        [0xFE, 1, 24, 0, 36, 1, 0xFE, 0, 24, 0, 0x80 | 24, 0x20, 2, 0xFD, 9, 0xFF],
        [0xFE, 15, 24, 0, 0xFF],
        [0xFE, 15, 24, 2, 0xFF],                                          # random volume
    ]
    steps = [[(1, transpose, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)],
             [(2, 0, 0xF8), (0, 0, 0xE6), (3, 0, 0), (0, 0, 0)],
             [(0, 0, 0x80), (0, 0, 0), (0, 0, 0), (0, 0, 0)]]
    tracks = [b"".join(struct.pack(">BbB", *voice) for voice in step) for step in steps]
    songs = [struct.pack(">HHH", *s) for s in [(0, 2, 3), (0, 0, 0)]]
    return coso(sounds, volumes, patterns, tracks, songs)


def seven_voices():
    """Seven voices, the last four mixed into Paula's fourth channel. Both
    subsongs play the first voice; subsong 0 the fourth too, subsong 1 the
    fifth an octave up while the others mix at the shortest period and
    volume 0."""
    sounds = [[0xE2, 0, 0x00, 0xE1]]
    volumes = [[1, 0, 0, 0, 0, 64, 0xE1], [1, 0, 0, 0, 0, 0, 0xE1]]
    patterns = [[0xFD, 15, 0xFF], [0xFE, 15, 24, 0, 0xFF], [0xFE, 15, 24, 1, 0xFF]]
    silent = (2, 24)
    plays = {0: {0: (1, 0), 3: (1, 0)},                 # step: {voice: (pattern, note transpose)}
             2: {0: (1, 0), 4: (1, 12), 3: silent, 5: silent, 6: silent},
             3: {4: (0, 12)}}                                 # a rest keeps the transpose
    tracks = []
    for step in range(4):
        voices = plays.get(step, {})
        tracks.append(b"".join(struct.pack(">BbBB", *voices.get(n, (0, 0)), 0, 0) for n in range(7)))
    songs = [struct.pack(">HHHH", *s) for s in [(0, 1, 0, 3), (2, 3, 0, 3), (0, 0, 0, 0)]]
    return coso(sounds, volumes, patterns, tracks, songs)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    plain = effects_coso()
    pack = plain + bytes(len(plain) & 1) + effects_coso(12)   # two songs, one after the other
    for name, data in (("HIP.effects", effects_tfmx()), ("HIPC.effects", plain), ("HIPC.pack", pack),
                       ("HIPC.seven", seven_voices())):
        with open("%s/%s" % (sys.argv[1], name), "wb") as f:
            f.write(data)
