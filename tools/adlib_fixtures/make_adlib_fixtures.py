#!/usr/bin/env python3
"""Writes small OPL2 register captures: IMF, RdosPlay RAW and DOSBox DRO
(versions 1 and 2), and a Creative Music File, written from the formats'
public descriptions.

Each plays the same eight notes of 250 ms on one FM voice, 2 s in all (the
CMF as MIDI notes on its one instrument).
fast.raw ticks at the RAW timer's highest rate (divisor 1), 1193180 times a
second, for 1 s.
  usage: make_adlib_fixtures.py <output-folder>
"""
import os
import struct
import sys

NOTE_MS = 250
# F-numbers in block 4 of C, D, E, G, A and C one octave up.
MELODY = [345, 387, 435, 517, 580, 517, 435, 690]
VOICE = [(0x01, 0x20), (0x20, 0x01), (0x23, 0x01), (0x40, 0x10), (0x43, 0x00),
         (0x60, 0xF0), (0x63, 0xF0), (0x80, 0x77), (0x83, 0x77), (0xC0, 0x00)]


def events():
    """(register writes, then milliseconds to wait) for the whole tune."""
    steps = []
    for i, fnum in enumerate(MELODY):
        writes = list(VOICE) if i == 0 else [(0xB0, 0x10 | (MELODY[i - 1] >> 8))]
        writes += [(0xA0, fnum & 0xFF), (0xB0, 0x20 | 0x10 | (fnum >> 8))]
        steps.append((writes, NOTE_MS))
    steps.append(([(0xB0, 0x10 | (MELODY[-1] >> 8))], 0))
    return steps


def write_imf(path):
    """Type 1 (a length word first) at 560 ticks a second, with a footer
    naming the tune."""
    data = bytearray()
    for writes, ms in events():
        for n, (reg, value) in enumerate(writes):
            delay = ms * 560 // 1000 if n == len(writes) - 1 else 0
            data += struct.pack("<BBH", reg, value, delay)
    footer = b"\x1aVelmora IMF\0Velmora\0Eight notes\0"
    write(path, struct.pack("<H", len(data)) + data + footer)


def write_raw(path, divisor, note_ticks):
    """Pairs of (value, register); register 0 waits value ticks of the timer
    whose divisor is given; 0xFFFF ends the data."""
    data = bytearray(b"RAWADATA" + struct.pack("<H", divisor))
    for writes, ms in events():
        for reg, value in writes:
            data += bytes([value, reg])
        ticks = note_ticks if ms else 0
        while ticks > 0:
            data += bytes([min(ticks, 255), 0])
            ticks -= min(ticks, 255)
    write(path, data + b"\xff\xff")


def write_dro_v1(path):
    """Codes 0 (wait 1 + byte ms) and 1 (wait 1 + word ms), else register, value."""
    data = bytearray()
    for writes, ms in events():
        for reg, value in writes:
            data += bytes([4, reg, value]) if reg < 5 else bytes([reg, value])
        if ms:
            data += bytes([0, ms - 1])
    ms_total = sum(ms for _, ms in events())
    header = b"DBRAWOPL" + struct.pack("<HHIII", 0, 1, ms_total, len(data), 0)
    write(path, header + data)


def write_dro_v2(path):
    """Pairs of (code, value): the codes name registers through a code map;
    two more codes wait 1 + value ms and (1 + value) x 256 ms."""
    registers = sorted({reg for writes, _ in events() for reg, _ in writes})
    short_delay, long_delay = len(registers), len(registers) + 1
    pairs = bytearray()
    for writes, ms in events():
        for reg, value in writes:
            pairs += bytes([registers.index(reg), value])
        if ms:
            pairs += bytes([short_delay, ms - 1])
    ms_total = sum(ms for _, ms in events())
    header = b"DBRAWOPL" + struct.pack("<HHII", 2, 0, len(pairs) // 2, ms_total)
    header += bytes([0, 0, 0, short_delay, long_delay, len(registers)]) + bytes(registers)
    write(path, header + pairs)


def vlq(value):
    """A MIDI variable-length number."""
    out = bytearray([value & 0x7F])
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def write_cmf(path):
    """Version 1.1: a 40-byte header of offsets and timing, the texts, one
    16-byte instrument (the voice's registers), then MIDI events on channel 0
    at 120 ticks a second; a note ends with a note-on of velocity 0."""
    ticks_per_second = 120
    note_ticks = NOTE_MS * ticks_per_second // 1000
    voice = dict(VOICE)
    instrument = bytes([voice[0x20], voice[0x23], voice[0x40], voice[0x43], voice[0x60],
                        voice[0x63], voice[0x80], voice[0x83], 0, 0, voice[0xC0]]) + bytes(5)
    music = bytearray(vlq(0) + bytes([0xC0, 0]))
    for key in [60, 62, 64, 67, 69, 67, 64, 72]:
        music += vlq(0) + bytes([0x90, key, 0x7F])
        music += vlq(note_ticks) + bytes([0x90, key, 0])
    music += vlq(0) + b"\xff\x2f\x00"
    texts = [b"Velmora CMF\0", b"Velmora\0", b"Eight notes\0"]
    header_size = 40
    text_offsets = [header_size + sum(len(t) for t in texts[:i]) for i in range(3)]
    instruments_at = header_size + sum(len(t) for t in texts)
    music_at = instruments_at + len(instrument)
    header = b"CTMF" + struct.pack("<HHHHHHHH", 0x0101, instruments_at, music_at, ticks_per_second,
                                   ticks_per_second, *text_offsets)
    header += bytes([1] + [0] * 15) + struct.pack("<HH", 1, 120)
    write(path, header + b"".join(texts) + instrument + music)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    print(path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    write_imf(os.path.join(folder, "tune.imf"))
    write_raw(os.path.join(folder, "tune.raw"), 14915, 20)  # 80 ticks a second
    write_raw(os.path.join(folder, "fast.raw"), 1, 1193180 // 8)
    write_dro_v1(os.path.join(folder, "tune.dro"))
    write_dro_v2(os.path.join(folder, "tune2.dro"))
    write_cmf(os.path.join(folder, "tune.cmf"))


if __name__ == "__main__":
    main()
