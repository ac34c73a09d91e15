#!/usr/bin/env python3
"""Writes small tracker modules, one per format: MOD, S3M, XM and IT, and an
S3M whose one instrument is an AdLib (OPL2) one.

Each holds the same tune: one looped 8-bit sample, a few 16-row patterns
(a pattern break ends each early), played in the order 0 1 2 0 at speed 6 and
tempo 125, so 4 x 16 rows x 0.12 s = 7.68 s. The files are written from the
formats' public descriptions. A repeat count plays the order list that many
times over (8 gives about a minute, for the benchmarks).
With --effects it writes instead one MOD for each ProTracker effect the
Amiga play tests check against libmodplug.
  usage: make_modules.py <output-folder> [repeats]
         make_modules.py --effects <output-folder>
"""
import math
import os
import struct
import sys

SPEED, TEMPO = 6, 125
ROWS = 16
ORDERS = [0, 1, 2, 0] * (int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[1] != "--effects" else 1)

# One period of a sine, 64 signed 8-bit values, looped whole.
SAMPLE = bytes((int(round(100 * math.sin(2 * math.pi * i / 64))) & 0xFF) for i in range(64))


def tune():
    """patterns[p][row] = list of (channel, semitone above C of the base octave)."""
    melody = [[0, 4, 7, 12], [5, 9, 12, 17], [7, 11, 14, 19]]
    patterns = []
    for steps in melody:
        rows = []
        for row in range(ROWS):
            notes = [(0, steps[row % 4])] if row % 2 == 0 else []
            if row % 8 == 0:
                notes.append((1, steps[0] - 12 + 12))
            rows.append(notes)
        patterns.append(rows)
    return patterns


def padded(text, size):
    return text.encode("ascii")[:size].ljust(size, b"\0")


# Amiga periods of C-1 to B-3 at finetune 0.
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 340, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]


def mod_cell(note=None, sample=0, effect=0, param=0):
    """One 4-byte MOD cell; note is an index into PERIODS."""
    period = PERIODS[note] if note is not None else 0
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect, param])


def mod_bytes(title, samples, patterns, orders, tag=b"M.K."):
    """A 31-sample M.K. module. samples: (name, data, volume, finetune -8..7,
    loop start in bytes or None); patterns: lists of 64 rows of {channel: cell}."""
    out = bytearray(padded(title, 20))
    for name, data, volume, finetune, loop in samples:
        words = len(data) // 2
        loop_words = (0, 1) if loop is None else (loop // 2, words - loop // 2)
        out += padded(name, 22) + struct.pack(">HBBHH", words, finetune & 0x0F, volume, *loop_words)
    for _ in range(31 - len(samples)):
        out += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([len(orders), 127]) + bytes(orders).ljust(128, b"\0") + tag
    for rows in patterns:
        for row in rows:
            out += b"".join(row.get(channel, bytes(4)) for channel in range(4))
    for sample in samples:
        out += sample[1]
    return out


def write_mod(path):
    patterns = []
    for p, notes in enumerate(tune()):
        rows = [{} for _ in range(64)]
        for row in range(ROWS):
            for channel, semitone in notes[row]:
                rows[row][channel] = mod_cell(12 + semitone, 1)
        if p == 0:
            rows[0][3] = mod_cell(effect=0xF, param=SPEED)
        rows[ROWS - 1][2] = mod_cell(effect=0xD)
        patterns.append(rows)
    write(path, mod_bytes("Velmora MOD", [("sine", SAMPLE, 64, 0, 0)], patterns, ORDERS))


# A plucked tone: the sine falling to a quarter over 1984 bytes, then its
# last period looped (the tests leave silence out, so nothing falls silent).
PLUCK_LOOP = 1984
PLUCK = bytes((int(round((25 + 75 * math.exp(-min(i, PLUCK_LOOP) / 400)) * math.sin(2 * math.pi * i / 64))) & 0xFF)
              for i in range(PLUCK_LOOP + 64))


def rows_of(events):
    """64 rows from {row: {channel: cell}}."""
    return [events.get(row, {}) for row in range(64)]


def effect_mods():
    """Modules for the ProTracker effects, each on one 64-row pattern:
    {file name: bytes}."""
    sine = ("sine", SAMPLE, 64, 0, 0)
    pluck = ("pluck", PLUCK, 64, 0, PLUCK_LOOP)
    mods = {}

    # Samples of finetune 0, -8, -3, +4 and +7, and E5x on notes; each note 8
    # rows, fading (A01).
    tuned = [("sine%+d" % f, SAMPLE, 64, f, 0) for f in (0, -8, -3, 4, 7)]
    notes = [(12, 2, 0), (12, 3, 0), (16, 4, 0), (19, 5, 0), (12, 1, 0x57), (21, 1, 0x58), (24, 2, 0), (7, 4, 0)]
    events = {row: {0: mod_cell(effect=0xA, param=0x01)} for row in range(64)}
    for i, (note, sample, fx) in enumerate(notes):
        events[8 * i] = {0: mod_cell(note, sample, 0xE if fx else 0, fx)}
    mods["pt_finetune.mod"] = mod_bytes("finetune", tuned, [rows_of(events)], [0])

    # Tremolo in sine, ramp and square waves (E7x), the last not restarting at
    # notes; at half volume, so that it never reaches the top.
    events = {0: {0: mod_cell(12, 1, 7, 0x46)}, 16: {0: mod_cell(effect=0xE, param=0x71)},
              32: {0: mod_cell(effect=0xE, param=0x72)}, 48: {0: mod_cell(16, 1, 0xE, 0x76)}}
    for row in range(64):
        events.setdefault(row, {0: mod_cell(effect=7, param=0x37 if row > 32 else 0)})
    events[56] = {0: mod_cell(19, 1, 7, 0x27)}
    mods["pt_tremolo.mod"] = mod_bytes("tremolo", [("sine", SAMPLE, 32, 0, 0)], [rows_of(events)], [0])

    # Vibrato in the same waves (E4x), and one not restarting at notes; plucked
    # notes every 4 rows.
    events = {16: {0: mod_cell(effect=0xE, param=0x41)}, 32: {0: mod_cell(effect=0xE, param=0x42)},
              48: {0: mod_cell(effect=0xE, param=0x44)}}
    for row in range(64):
        note = 12 + row % 9 if row % 4 == 1 or row == 0 else None
        events.setdefault(row, {0: mod_cell(note, 1 if note else 0, 4, 0x4F if row < 32 else 0x3E)})
    mods["pt_vibrato.mod"] = mod_bytes("vibrato", [pluck], [rows_of(events)], [0])

    # Tone portamento with glissando (E31) on, then off, then on; 5xy slides
    # the volume down and up by turns.
    events = {0: {0: mod_cell(12, 1)}, 1: {0: mod_cell(effect=0xE, param=0x31)}, 2: {0: mod_cell(24, 1, 3, 2)},
              24: {0: mod_cell(effect=0xE, param=0x30)}, 25: {0: mod_cell(12, 1, 3, 2)},
              44: {0: mod_cell(effect=0xE, param=0x31)}, 45: {0: mod_cell(21, 1, 3, 3)}}
    for row in range(64):
        events.setdefault(row, {0: mod_cell(effect=5, param=0x01 if row // 4 % 2 == 0 else 0x10)})
    mods["pt_glissando.mod"] = mod_bytes("glissando", [sine], [rows_of(events)], [0])

    # Retriggers every x ticks (E9x), with and without a note.
    retrigs = {0: (12, 0x93), 8: (16, 0x92), 16: (19, 0x94), 24: (None, 0x93), 32: (12, 0x96), 40: (14, 0x91),
               48: (17, 0x92), 56: (None, 0x92)}
    events = {row: {0: mod_cell(note, 1 if note is not None else 0, 0xE, fx)} for row, (note, fx) in retrigs.items()}
    mods["pt_retrigger.mod"] = mod_bytes("retrigger", [pluck], [rows_of(events)], [0])

    # Notes delayed by 1 to 5 ticks (EDx) against undelayed ones on another channel.
    events = {}
    for row in range(0, 64, 2):
        events[row] = {0: mod_cell(12 + row % 12, 1, 0xE, 0xD0 | (1 + row // 2 % 5))}
        if row % 8 == 0:
            events[row][1] = mod_cell(19, 1)
    mods["pt_notedelay.mod"] = mod_bytes("note delay", [pluck], [rows_of(events)], [0])

    # Pattern loops kept per channel (E60 marks, E6x repeats), played twice.
    events = {row: {0: mod_cell(12 + row % 9, 1)} for row in range(16)}
    events[0][1] = mod_cell(effect=0xE, param=0x60)
    events[3][1] = mod_cell(effect=0xE, param=0x63)
    events[8][2] = mod_cell(effect=0xE, param=0x60)
    events[11][2] = mod_cell(effect=0xE, param=0x62)
    events[15][3] = mod_cell(effect=0xD)
    mods["pt_patternloop.mod"] = mod_bytes("pattern loop", [pluck], [rows_of(events)], [0, 0])

    # Rows held 3, 7 and 2 rows longer (EEx), their notes not played again.
    events = {row: {0: mod_cell(12 + row % 7, 1)} for row in range(16)}
    events[2][1] = mod_cell(effect=0xE, param=0xE3)
    events[6][1] = mod_cell(effect=0xE, param=0xE7)
    events[9][0] = mod_cell(14, 1, 0xE, 0xE2)
    events[15][3] = mod_cell(effect=0xD)
    mods["pt_patterndelay.mod"] = mod_bytes("pattern delay", [pluck], [rows_of(events)], [0, 0])

    # Set panning (8xx) on two channels taking turns.
    events = {row: {row // 2 % 2: mod_cell(12 + row % 7, 1, 8, row * 4)} for row in range(0, 64, 2)}
    mods["pt_panning.mod"] = mod_bytes("panning", [pluck], [rows_of(events)], [0])

    # A one-shot sample of 62 ms (no loop) twice, and a note of an empty
    # sample: between them the song is silent.
    events = {0: {0: mod_cell(12, 1)}, 8: {1: mod_cell(12, 2)}, 32: {0: mod_cell(16, 1)}}
    mods["pt_oneshot.mod"] = mod_bytes("one-shot", [("shot", SAMPLE * 8, 64, 0, None), ("empty", b"", 64, 0, None)],
                                       [rows_of(events)], [0])

    # 80 patterns of one row each (D00 breaks to the next), tagged "M!K!" as
    # modules of more than 64 patterns are.
    patterns = [rows_of({0: {0: mod_cell(12 + p % 12, 1), 1: mod_cell(effect=0xD)}}) for p in range(80)]
    mods["pt_manypatterns.mod"] = mod_bytes("many patterns", [pluck], patterns, list(range(80)), b"M!K!")
    return mods


# Operator registers of an AdLib instrument: characteristics, levels,
# attack/decay, sustain/release and waveforms of modulator and carrier, then
# feedback/connection.
ADLIB_VOICE = bytes([0x01, 0x01, 0x10, 0x00, 0xF0, 0xF0, 0x77, 0x77, 0, 0, 0, 0])


def write_s3m(path, adlib=False):
    """Sample-based, or with an AdLib instrument on AdLib melody channels."""
    patterns = tune()
    orders = ORDERS + [255]
    header_size = 0x60 + len(orders) + 2 * 1 + 2 * len(patterns)
    instrument_at = (header_size + 15) // 16 * 16
    pattern_at = instrument_at + 0x50
    packed = []
    for rows in patterns:
        body = bytearray()
        for row in range(64):
            for channel, semitone in rows[row] if row < ROWS else []:
                octave, note = divmod(48 + semitone, 12)
                body += bytes([0x20 | 0x40 | channel, (octave << 4) | note, 1, 64])
            if row == ROWS - 1:
                body += bytes([0x80 | 2, 3, 0])  # C00: pattern break
            body += b"\0"
        packed.append(struct.pack("<H", len(body) + 2) + body)
    offsets = []
    at = pattern_at
    for p in packed:
        at = (at + 15) // 16 * 16
        offsets.append(at)
        at += len(p)
    sample_at = (at + 15) // 16 * 16

    out = bytearray(padded("Velmora AdLib S3M" if adlib else "Velmora S3M", 28)) + bytes([0x1A, 16, 0, 0])
    out += struct.pack("<HHHHHH", len(orders), 1, len(patterns), 0, 0x1320, 2)
    out += b"SCRM" + bytes([64, SPEED, TEMPO, 0x80 | 48, 0, 0]) + bytes(8) + bytes(2)
    out = out[:0x40]
    out += bytes([16, 17, 18, 19] if adlib else [0, 8, 1, 9]) + bytes([255] * 28)
    out += bytes(orders)
    out += struct.pack("<H", instrument_at // 16)
    for o in offsets:
        out += struct.pack("<H", o // 16)
    out = out.ljust(instrument_at, b"\0")
    if adlib:
        out += bytes([2]) + padded("organ", 12) + bytes(3) + ADLIB_VOICE + bytes([63, 0, 0, 0])
        out += struct.pack("<I", 8363) + bytes(12) + padded("organ", 28) + b"SCRI"
    else:
        memseg = sample_at // 16
        out += bytes([1]) + padded("sine.raw", 12) + bytes([memseg >> 16]) + struct.pack("<H", memseg & 0xFFFF)
        out += struct.pack("<III", len(SAMPLE), 0, len(SAMPLE)) + bytes([64, 0, 0, 1])
        out += struct.pack("<I", 8363) + bytes(12) + padded("sine", 28) + b"SCRS"
    for o, p in zip(offsets, packed):
        out = out.ljust(o, b"\0") + p
    if not adlib:
        out = out.ljust(sample_at, b"\0")
        out += bytes((b + 128) & 0xFF for b in SAMPLE)  # unsigned samples
    write(path, out)


def write_xm(path):
    patterns = tune()
    out = bytearray(b"Extended Module: " + padded("Velmora XM", 20) + b"\x1a" + padded("velmora", 20))
    out += struct.pack("<HI", 0x0104, 276)
    out += struct.pack("<HHHHHHHH", len(ORDERS), 0, 4, len(patterns), 1, 1, SPEED, TEMPO)
    out += bytes(ORDERS).ljust(256, b"\0")
    for rows in patterns:
        data = bytearray()
        for row in range(ROWS):
            cells = {c: bytes([0x49 + s, 1, 0, 0, 0]) for c, s in rows[row]}
            for channel in range(4):
                cell = bytearray(cells.get(channel, bytes(5)))
                if channel == 2 and row == ROWS - 1:
                    cell[3], cell[4] = 0x0D, 0
                data += cell
        out += struct.pack("<IBHH", 9, 0, ROWS, len(data)) + data
    instrument = bytearray(struct.pack("<I", 263) + padded("sine", 22) + struct.pack("<BH", 0, 1))
    instrument += struct.pack("<I", 40) + bytes(96) + bytes(48) + bytes(48) + bytes(16)
    instrument = instrument.ljust(263, b"\0")
    out += instrument
    out += struct.pack("<IIIBbBBbB", len(SAMPLE), 0, len(SAMPLE), 64, 0, 1, 128, 0, 0) + padded("sine", 22)
    previous = 0
    for b in SAMPLE:
        out.append((b - previous) & 0xFF)  # delta coded
        previous = b
    write(path, out)


def write_it(path):
    patterns = tune()
    orders = ORDERS + [255]
    header = bytearray(b"IMPM" + padded("Velmora IT", 26) + struct.pack("<H", 0x1004))
    header += struct.pack("<HHHHHHHH", len(orders), 0, 1, len(patterns), 0x0214, 0x0200, 1 | 8, 0)
    header += bytes([128, 48, SPEED, TEMPO, 128, 0]) + struct.pack("<HII", 0, 0, 0)
    header += bytes([32] * 4 + [160] * 60) + bytes([64] * 64)
    table_size = len(orders) + 4 * 1 + 4 * len(patterns)
    sample_header_at = len(header) + table_size
    pattern_at = sample_header_at + 0x50
    packed = []
    for rows in patterns:
        data = bytearray()
        for row in range(ROWS):
            for channel, semitone in rows[row]:
                data += bytes([0x80 | (channel + 1), 0x01 | 0x02, 60 + semitone, 1])
            if row == ROWS - 1:
                data += bytes([0x80 | 3, 0x08, 3, 0])  # C00: pattern break
            data += b"\0"
        packed.append(struct.pack("<HH", len(data), ROWS) + bytes(4) + data)
    offsets = []
    at = pattern_at
    for p in packed:
        offsets.append(at)
        at += len(p)
    sample_at = at

    out = header + bytes(orders) + struct.pack("<I", sample_header_at)
    for o in offsets:
        out += struct.pack("<I", o)
    out += b"IMPS" + padded("sine.raw", 12) + bytes([0, 64, 0x01 | 0x10, 64]) + padded("sine", 26)
    out += bytes([1, 32]) + struct.pack("<IIIIIII", len(SAMPLE), 0, len(SAMPLE), 8363 * 2, 0, 0, sample_at)
    out += bytes(4)
    for p in packed:
        out += p
    out += SAMPLE
    write(path, out)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    print(path)


def main():
    if sys.argv[1:2] == ["--effects"]:
        folder = sys.argv[2]
        os.makedirs(folder, exist_ok=True)
        for name, data in effect_mods().items():
            write(os.path.join(folder, name), data)
        return
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    write_mod(os.path.join(folder, "tune.mod"))
    write_s3m(os.path.join(folder, "tune.s3m"))
    write_xm(os.path.join(folder, "tune.xm"))
    write_it(os.path.join(folder, "tune.it"))
    write_s3m(os.path.join(folder, "adlib.s3m"), adlib=True)


if __name__ == "__main__":
    main()
