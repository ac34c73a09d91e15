#!/usr/bin/env python3
"""Writes small tracker modules, one per format: MOD, S3M, XM and IT, and an
S3M whose one instrument is an AdLib (OPL2) one.

Each holds the same tune: one looped 8-bit sample, a few 16-row patterns
(a pattern break ends each early), played in the order 0 1 2 0 at speed 6 and
tempo 125, so 4 x 16 rows x 0.12 s = 7.68 s. The files are written from the
formats' public descriptions. A repeat count plays the order list that many
times over (8 gives about a minute, for the benchmarks).
  usage: make_modules.py <output-folder> [repeats]
"""
import math
import os
import struct
import sys

SPEED, TEMPO = 6, 125
ROWS = 16
ORDERS = [0, 1, 2, 0] * (int(sys.argv[2]) if len(sys.argv) > 2 else 1)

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


def write_mod(path):
    periods = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
               428, 404, 381, 360, 340, 320, 302, 285, 269, 254, 240, 226,
               214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]
    out = bytearray(padded("Velmora MOD", 20))
    out += padded("sine", 22) + struct.pack(">HBBHH", len(SAMPLE) // 2, 0, 64, 0, len(SAMPLE) // 2)
    for _ in range(30):
        out += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([len(ORDERS), 127]) + bytes(ORDERS).ljust(128, b"\0") + b"M.K."
    for p, rows in enumerate(tune()):
        for row in range(64):
            cells = [bytes(4)] * 4
            for channel, semitone in rows[row] if row < ROWS else []:
                period = periods[12 + semitone]
                cells[channel] = bytes([0x00 | (period >> 8), period & 0xFF, 0x10, 0])
            if row == 0 and p == 0:
                cells[3] = bytes([0, 0, 0x0F, SPEED])  # Fxx: speed
            if row == ROWS - 1:
                cells[2] = bytes([cells[2][0], cells[2][1], (cells[2][2] & 0xF0) | 0x0D, 0])
            out += b"".join(cells)
    out += SAMPLE
    write(path, out)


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
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    write_mod(os.path.join(folder, "tune.mod"))
    write_s3m(os.path.join(folder, "tune.s3m"))
    write_xm(os.path.join(folder, "tune.xm"))
    write_it(os.path.join(folder, "tune.it"))
    write_s3m(os.path.join(folder, "adlib.s3m"), adlib=True)


if __name__ == "__main__":
    main()
