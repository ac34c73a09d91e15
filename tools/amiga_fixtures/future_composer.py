#!/usr/bin/env python3
"""Writes the Future Composer test modules: FC14.notes (1.4, its own
waveform) and SMOD.notes (1.3, a built-in waveform), one voice of known
notes (periods, volumes and ticks the tests check); FC14.effects (every
sequence command, portamento, a sample pack); damaged copies for the
player's check.

usage: future_composer.py <output folder>"""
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


def layout_module(tag, header_size, steps, patterns, frequencies, volumes, samples, waves):
    """samples: the slot data (up to 10), waves: the 1.4 waveforms."""
    table = b"".join(steps)
    parts = [table, b"".join(patterns), b"".join(frequencies), b"".join(volumes)]
    offsets, at = [], header_size
    for part in parts:
        offsets.append(at)
        at += len(part)
    sample_data = b"".join(data + bytes(2) for data in samples)  # 1.4: a silent word after each
    header = tag + struct.pack(">I", len(table))
    for offset, part in zip(offsets[1:], parts[1:]):
        header += struct.pack(">II", offset, len(part))
    header += struct.pack(">II", at, at + len(sample_data))
    slots = b"".join(struct.pack(">HHH", len(data) // 2, 0, len(data) // 2) for data in samples)
    header += slots + bytes(60 - len(slots))
    header += bytes(len(w) // 2 for w in waves) + bytes(80 - len(waves))
    return header + b"".join(parts) + sample_data + b"".join(waves)


def effects_module():
    """FC14.effects: each sequence command and the pattern's portamento."""
    square32 = bytes([0x7F] * 16 + [0x80] * 16)
    square16 = bytes([0x7F] * 8 + [0x80] * 8)
    # Slot 0: a pack whose sub-sample 0 is the 32-byte square.
    pack = b"SSMP" + struct.pack(">IHHH6x", 0, 16, 0, 16) + bytes(19 * 16) + square32
    frequencies = [
        block([0xE2, 10, 0x00]),                          # 0: the note
        block([0xE2, 10, 0x00, 0xE8, 24, 0xE7, 2]),       # 1: 24 ticks, then sequence 2
        block([0xE4, 11, 0x00]),                          # 2: the 16-byte square: an octave up
        block([0xE2, 10, 0x00, 0xE0, 5, 0x18, 0xE0, 5]),  # 3: a jump that holds two octaves up
        block([0xE2, 10, 0x00, 0xE3, 4, 8, 0x00]),        # 4: vibrato from the second tick
        block([0xE2, 10, 0x00, 0xEA, 0xFE, 20, 0x00]),    # 5: a pitch bend, 20 steps of +2
        block([0xE9, 0, 0, 0x00]),                        # 6: the pack's sub-sample 0
    ]
    volumes = [
        block([1, 0, 0, 0, 0, 64]),
        block([1, 1, 0, 0, 0, 64]),
        # A jump over two soft values, then a slide of 16 steps of -2.
        block([1, 3, 0, 0, 0, 0xE0, 8, 16, 64, 0xEA, 0xFE, 16, END]),
        block([1, 4, 0, 0, 0, 64]),
        block([1, 5, 0, 0, 0, 64]),
        block([1, 6, 0, 0, 0, 64]),
    ]
    patterns = [
        # Row 24: portamento, the speed (2 down) from row 25's byte 1.
        pattern({0: (25, 1), 8: (13, 2), 16: (25, 3), 24: (25, 0x80), 25: (0, 0x22)}),
        pattern({}),
        # Sound transpose 1: instrument byte 3 is instrument 4, 4 is 5.
        pattern({0: (25, 3), 16: (13, 4)}),
    ]
    steps = [bytes([0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 6]),
             bytes([2, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 3])]
    return layout_module(b"FC14", 180, steps, patterns, frequencies, volumes, [pack], [square32, square16])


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
    files = {"FC14.notes": module, "SMOD.notes": notes_module(False), "FC14.effects": effects_module(),
             **damaged(module)}
    for name, data in files.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)
