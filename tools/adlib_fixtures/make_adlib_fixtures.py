#!/usr/bin/env python3
"""Writes small OPL2 register captures: IMF, RdosPlay RAW (also named .rac),
DOSBox DRO (versions 1 and 2), God of Thunder music and SNGPlay's SNG, and three MIDI-like
songs: a Creative Music File, an AdLib MIDIPlay file (.mdi) and an AdLib
MIDI file (.mus) with its timbre bank (.snd), written from the formats'
public descriptions.

Each plays the same eight notes of 250 ms on one FM voice, 2 s in all (the
MIDI-like songs as MIDI notes on one instrument; the .mdi on the player's
default one).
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
KEYS = [60, 62, 64, 67, 69, 67, 64, 72]  # the same notes as MIDI keys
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


def write_sng(path):
    """"ObsM", then the pairs' length in bytes, the start and the loop (byte
    offsets into them), a delay byte and 1 for the compressed kind: pairs of
    (value, register), where register 0 ends a tick of the 70 Hz timer and
    waits value ticks. The notes take 17 and 18 ticks in turn."""
    pairs = bytearray()
    for i, (writes, ms) in enumerate(events()):
        for reg, value in writes:
            pairs += bytes([value, reg])
        pairs += bytes([(17 + i % 2) if ms else 0, 0])
    write(path, b"ObsM" + struct.pack("<HHHBB", len(pairs), 0, 0, 1, 1) + pairs)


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
    for key in KEYS:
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


def write_got(path):
    """A word 1, then (ticks to wait before, register, value) at 120 ticks a
    second, ended by four zero bytes."""
    data = bytearray(struct.pack("<H", 1))
    for writes, ms in events():
        for n, (reg, value) in enumerate(writes):
            data += bytes([ms * 120 // 1000 if n == len(writes) - 1 else 0, reg, value])
    write(path, data + bytes(4))


def midi_notes(note_ticks):
    """The eight notes on channel 0 as (ticks before, event) pairs; a note-off
    follows each."""
    pairs = []
    for key in KEYS:
        pairs.append((0, bytes([0x90, key, 0x7F])))
        pairs.append((note_ticks, bytes([0x80, key, 0])))
    return pairs


def write_mdi(path):
    """A standard MIDI file of format 0 with one track, 96 ticks a beat at
    120 beats a minute (192 ticks a second)."""
    track = bytearray(vlq(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big"))
    for delta, event in midi_notes(NOTE_MS * 192 // 1000):
        track += vlq(delta) + event
    track += vlq(0) + b"\xff\x2f\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)
    write(path, header + b"MTrk" + struct.pack(">I", len(track)) + track)


def write_mus(path, bank_path):
    """A 70-byte header (version 1.0, the name, ticks a beat, the data size,
    the tempo in beats a minute), then events each after a byte of ticks to
    wait, ended by 0xFC: 4 ticks a beat at 120 beats a minute, 8 a second.
    The bank: a version, the count and the offset of the timbres, their
    9-byte names, then 28 words a timbre (13 parameters of each operator:
    KSL, multiple, feedback, attack, sustain level, sustaining, decay,
    release, output level, tremolo, vibrato, KSR, connection; then the two
    wave selects)."""
    tick_beat, tempo = 4, 120
    note_ticks = NOTE_MS * tick_beat * tempo // 60 // 1000
    events_data = bytearray(b"\x00\xc0\x00")
    for delta, event in midi_notes(note_ticks):
        events_data += bytes([delta]) + event
    events_data += b"\x00\xfc"
    header = struct.pack("<BBI", 1, 0, 0) + b"Eight notes".ljust(30, b"\0")
    header += struct.pack("<BBIII", tick_beat, 4, len(KEYS) * note_ticks, len(events_data), 2 * len(KEYS) + 1)
    header += bytes(8) + struct.pack("<BBH", 0, 1, tempo) + bytes(8)
    write(path, header + events_data)
    modulator = [0, 1, 0, 15, 7, 1, 0, 7, 16, 0, 0, 0, 0]
    carrier = [0, 1, 0, 15, 7, 1, 0, 7, 0, 0, 0, 0, 0]
    names = b"voice".ljust(9, b"\0")
    bank = struct.pack("<BBHH", 1, 0, 1, 6 + len(names)) + names
    write(bank_path, bank + struct.pack("<28H", *(modulator + carrier + [0, 0])))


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
    write_raw(os.path.join(folder, "tune.rac"), 14915, 20)
    write_got(os.path.join(folder, "tune.got"))
    write_sng(os.path.join(folder, "tune.sng"))
    write_mdi(os.path.join(folder, "tune.mdi"))
    write_mus(os.path.join(folder, "tune.mus"), os.path.join(folder, "tune.snd"))


if __name__ == "__main__":
    main()
