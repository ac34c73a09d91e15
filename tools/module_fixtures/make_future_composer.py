#!/usr/bin/env python3
"""Writes Future Composer test modules: FC14.notes (1.4, its own waveform)
and SMOD.notes (1.3, a built-in waveform), one voice of known notes
(periods, volumes and ticks the tests check), and damaged copies for the
player's check. Usage: make_future_composer.py <folder>"""
import struct
import sys

END, PATTERN_END = 0xE1, 0x49


def block(data):
    """A 64-byte modulation sequence or pattern, the rest "end"."""
    return bytes(data) + bytes([END]) * (64 - len(data))


def pattern(rows):
    """rows: {row: (note, info)} -> 64 bytes."""
    b = bytearray(64)
    for row, (note, info) in rows.items():
        b[2 * row], b[2 * row + 1] = note, info
    return bytes(b)


def notes_module(fc14):
    # A 32-byte square wave: the module's waveform 0 (sound 10) in 1.4, the
    # built-in waveform 16 (sound 26) in 1.3.
    wave = bytes([0x7F] * 16 + [0x80] * 16)
    sound = 10 if fc14 else 26
    frequencies = [
        block([0xE2, sound, 0x00]),           # 0: the note as written
        block([0xE2, sound, 0x80 | 36]),      # 1: a fixed pitch, index 36
        block([0xE2, sound, 0x00, 0x0C]),     # 2: the note, then an octave up
    ]
    volumes = [
        block([1, 0, 0, 0, 0, 64]),                   # 0: full volume
        block([1, 1, 0, 0, 0, 64]),                   # 1: fixed pitch
        block([1, 2, 0, 0, 0, 32, 0xE8, 49, 64]),     # 2: volume 32 for 50 ticks, then 64
    ]
    patterns = [
        pattern({0: (25, 0), 8: (13, 1), 16: (30, 2)}),
        pattern({}),
        pattern({0: (25, 0), 16: (PATTERN_END, 0)} if fc14 else {0: (25, 0)}),
    ]
    steps = [bytes([0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 6]),
             bytes([2, 12, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0])]
    table = b"".join(steps)
    at = 180 if fc14 else 100
    layout = {}
    for name, data in (("steps", table), ("patterns", b"".join(patterns)),
                       ("frequencies", b"".join(frequencies)), ("volumes", b"".join(volumes))):
        layout[name] = (at, len(data))
        at += len(data)
    samples = at
    header = (b"FC14" if fc14 else b"SMOD") + struct.pack(">I", len(table))
    for name in ("patterns", "frequencies", "volumes"):
        header += struct.pack(">II", *layout[name])
    # No samples: in 1.4 the waveforms follow at once.
    header += struct.pack(">II", samples, samples if fc14 else 0)
    header += bytes(60)                              # ten empty sample slots
    if fc14:
        header += bytes([len(wave) // 2]) + bytes(79)
    body = table + b"".join(patterns) + b"".join(frequencies) + b"".join(volumes)
    return header + body + (wave if fc14 else b"")


def damaged(module):
    """Copies the check must refuse."""
    bad_offset = bytearray(module)
    bad_offset[8:12] = struct.pack(">I", len(module) + 1)   # patterns past the end
    no_steps = bytearray(module)
    no_steps[8:12] = struct.pack(">I", 180)                 # patterns over the track table
    return {"FC14.cut": module[:120], "FC14.badoffset": bytes(bad_offset), "FC14.nosteps": bytes(no_steps)}


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    module = notes_module(True)
    files = {"FC14.notes": module, "SMOD.notes": notes_module(False), **damaged(module)}
    for name, data in files.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)
