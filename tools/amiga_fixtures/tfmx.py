#!/usr/bin/env python3
"""Writes the TFMX test songs, each an mdat file with its smpl file:
mdat.notes (known notes on one voice, the default table offsets),
mdat.effects (segments of eight rows, each checking pattern, track-step and
macro commands) and TFHD.effects (the same in one file), mdat.sevenvoices
(voices 3-6 mixed into Paula's fourth channel), mdat.old (the old player's
fine tune and vibrato), mdat.loop and mdat.stopped (two more ways to end), songs.tfx/songs.sam (three subsongs and two left out);
damaged copies for the player's check and an mdat without its smpl;
seeds for the detection's fuzz target (detection_seeds/: a claimed size,
then the head of an mdat in each form the detection tells apart).

usage: tfmx.py <output folder>"""
import os
import struct
import sys

SILENT, SQUARE32, SQUARE16, LONG = 0, 4, 36, 68


def samples():
    """Silence, a 32-byte square, two 16-byte squares, 64 32-byte squares."""
    square32 = bytes([0x7F] * 16 + [0x80] * 16)
    square16 = bytes([0x7F] * 8 + [0x80] * 8)
    return bytes(4) + square32 + square16 * 2 + square32 * 64


def ins(command, x=0, yz=0):
    """A macro instruction: command, byte x, word yz."""
    return bytes([command, x & 0xFF, (yz >> 8) & 0xFF, yz & 0xFF])


def ins24(command, xyz):
    return bytes([command]) + struct.pack(">I", xyz)[1:]


def note(n, macro, voice=0, volume=15, detune=0):
    return bytes([n, macro, volume << 4 | voice, detune & 0xFF])


def note_wait(n, macro, rows, voice=0, volume=15):
    """A note, then the next entry rows + 1 rows later."""
    return bytes([0x80 | n, macro, volume << 4 | voice, rows])


def command(kind, b=0, c=0, d=0):
    return bytes([kind, b, c, d])


def wait(rows):
    return command(0xF3, rows)


END = command(0xF0)


def plain_start(sample=SQUARE32, words=16):
    return ins(0x00) + ins24(0x02, sample) + ins(0x03, 0, words)


# The macros by number; each list is joined.
PLAIN, FIXED, WAIT_VOLUME, KEY, DMA_WAIT, SAMPLE_LOOP, ADD_LENGTH, ADD_BEGIN, SPLIT, VOLUME, SUB, \
    GLIDE, VIBRATO, PLAY, SAME, OFF, ENVELOPE = range(17)


def macros():
    m = {
        PLAIN: plain_start() + ins(0x08) + ins(0x0E, 0, 64) + ins(0x01) + ins(0x07),
        FIXED: plain_start() + ins(0x09, 36) + ins(0x0E, 0, 32) + ins(0x01) + ins(0x07),
        # Volume 16, 20 ticks, then 3 x 15 + 19.
        WAIT_VOLUME: plain_start() + ins(0x08) + ins(0x0E, 0, 16) + ins(0x01) + ins(0x04, 0, 19) +
        ins(0x0D, 0, 19) + ins(0x07),
        KEY: plain_start() + ins(0x08) + ins(0x0E, 0, 64) + ins(0x01) + ins(0x14) + ins(0x0E, 0, 16) +
        ins(0x07),
        # Two loops of the sample, then volume 16 and a one-shot to silence.
        DMA_WAIT: plain_start(LONG, 1024) + ins(0x08) + ins(0x0E, 0, 64) + ins(0x01) + ins(0x1A, 0, 1) +
        ins(0x0E, 0, 16) + ins(0x19) + ins(0x07),
        # 32 then 16 bytes; the loop keeps the 16.
        SAMPLE_LOOP: plain_start(SQUARE32, 24) + ins(0x08) + ins(0x0E, 0, 64) + ins(0x01) + ins(0x04, 0, 1) +
        ins24(0x18, 32) + ins(0x07),
        # Half the square (no wave) made whole.
        ADD_LENGTH: plain_start(SQUARE32, 8) + ins(0x12, 0, 8) + ins(0x08) + ins(0x0E, 0, 64) + ins(0x01) +
        ins(0x07),
        ADD_BEGIN: plain_start() + ins(0x11, 0, 32) + ins(0x08) + ins(0x0E, 0, 64) + ins(0x01) + ins(0x07),
        # Above note 29: note 36, else note 24; either on to VOLUME.
        SPLIT: plain_start() + ins(0x1C, 29, 6) + ins(0x09, 24) + ins(0x06, VOLUME, 0) + ins(0x09, 36) +
        ins(0x06, VOLUME, 0),
        # Volume 48 from SUB; above 40 it skips volume 16.
        VOLUME: ins(0x15, SUB, 0) + ins(0x1D, 40, 3) + ins(0x0E, 0, 16) + ins(0x01) + ins(0x07),
        SUB: ins(0x0E, 0, 48) + ins(0x16),
        # Note 24, then a glide of 16/256 a tick to note 36.
        GLIDE: plain_start() + ins(0x09, 24) + ins(0x0E, 0, 64) + ins(0x01) + ins(0x0B, 1, 16) +
        ins(0x09, 36) + ins(0x07),
        # Period 400, vibrato for ten ticks, then reset.
        VIBRATO: plain_start() + ins(0x17, 0, 400) + ins(0x0E, 0, 64) + ins(0x01) + ins(0x0C, 8, 16) +
        ins(0x04, 0, 9) + ins(0x0A) + ins(0x07),
        # Starts KEY on voice 1, four waits of five ticks, a delayed DMA
        # off, then key up on voice 1.
        PLAY: plain_start() + ins(0x09, 24) + ins(0x0E, 0, 64) + ins(0x01) + ins(0x21, KEY, 0x0100) +
        ins(0x04, 0, 4) + ins(0x05, 3, 7) + ins(0x13, 1) + ins(0x31, 0, 0x0100) + ins(0x07),
        # Restarted while running: the previous note. Loops while the key is down.
        SAME: plain_start() + ins(0x30, 0, 6) + ins(0x08) + ins(0x06, SAME, 7) + ins(0x1F) + ins(0x0E, 0, 64) +
        ins(0x01) + ins(0x04, 0, 1) + ins(0x10, 0, 9) + ins(0x0E, 0, 16) + ins(0x07),
        OFF: ins(0x00) + ins(0x07),
        # From 0, 4 every second tick up to 64.
        ENVELOPE: plain_start() + ins(0x08) + ins(0x0E, 0, 0) + ins(0x01) + ins(0x0F, 4, 0x0140) + ins(0x07),
    }
    return [m[n] for n in range(len(m))]


def effects_patterns():
    """Pattern number -> entries. Each segment's track 0 pattern lasts 8 rows."""
    idle = wait(7) + END
    return [
        idle,                                                                      # 0
        note_wait(24, WAIT_VOLUME, 7) + END,                                       # 1
        note_wait(24, PLAIN, 3) + command(0xC0 | 36, 1, 0, 16) + wait(3) + END,    # 2 portamento
        note_wait(24, PLAIN, 0) + command(0xF6, 8, 0, 16) + wait(2) +              # 3 vibrato, envelope
        command(0xF7, 4, 0x00, 0) + wait(3) + END,
        note_wait(24, KEY, 3) + command(0xF5) + wait(3) + END,                     # 4 key up
        note_wait(24, DMA_WAIT, 7) + END,                                          # 5
        note_wait(24, SAMPLE_LOOP, 2) + note_wait(24, ADD_LENGTH, 2) +             # 6
        note_wait(24, ADD_BEGIN, 1) + END,
        note_wait(30, SPLIT, 3) + note_wait(24, SPLIT, 3) + END,                   # 7
        note_wait(24, GLIDE, 3) + note_wait(24, VIBRATO, 3) + END,                 # 8
        note_wait(24, PLAY, 7) + END,                                              # 9
        note(0, OFF, 1) + note_wait(24, SAME, 3) + note_wait(36, SAME, 1) +        # 10
        command(0xF5) + wait(1) + END,
        # 11: twice a gosub of 12 by a loop, then on in 13.
        command(0xF8, 12, 0, 0) + command(0xF1, 1, 0, 0) + command(0xF2, 13, 0, 0),
        note_wait(24, PLAIN, 1) + command(0xF9),                                   # 12
        note_wait(36, PLAIN, 1) + command(0xFB) + command(0xF4),                   # 13
        idle,                                                                      # 14
        # 15 (track 2 from segment 10): four rows into segment 11 note 24,
        # transposed there by 12, on voice 2.
        wait(11) + note_wait(24, PLAIN, 3, voice=2) + command(0xFE),
        note_wait(24, PLAIN, 0) + command(0xFA, 1, 0, 32) + wait(6) + END,        # 16 fade to 32
        note_wait(24, ENVELOPE, 7) + END,                                          # 17
        note_wait(24, PLAIN, 3) + note_wait(36, PLAIN, 3) + END,                   # 18
    ]


def step(*tracks):
    """tracks: (pattern, transpose) for the first tracks; the rest off."""
    b = b""
    for pattern, transpose in tracks:
        b += bytes([pattern, transpose & 0xFF])
    return b + bytes([0xFF, 0]) * (8 - len(tracks))


def step_command(number, *words):
    b = struct.pack(">HH", 0xEFFE, number) + b"".join(struct.pack(">H", w) for w in words)
    return b + bytes(16 - len(b))


def effects_steps():
    return [step((n, 0)) for n in range(1, 11)] + [
        step((11, 0), (14, 0), (15, 0)),      # 10: pattern flow; track 2 starts 15
        step((16, 0), (14, 0), (0x80, 12)),   # 11: track 2 goes on, transposed
        step_command(4, 0, 64),               # fade back to 64 at once
        step((17, 0), (14, 0), (0xFE, 2)),    # 12: voice 2 stopped
        step_command(2, 2, 0),                # three ticks a row
        step_command(3, 0, 25),               # 100 beats a minute
        step((18, 0)),                        # 13, twice
        step_command(1, 16, 1),
        step_command(0),
    ]


def mdat(steps, patterns, macro_list, songs, default_offsets, tag=b"TFMX-SONG "):
    """songs: (first, last, tempo) for the first entries; the rest unused."""
    header = bytearray(tag + bytes(6) + b"generated by tools/amiga_fixtures/tfmx.py".ljust(240))
    header += bytes(0x200 - len(header))
    for i in range(32):
        first, last, tempo = songs[i] if i < len(songs) else (0x1FF, 0x1FF, 0)
        struct.pack_into(">H", header, 0x100 + 2 * i, first)
        struct.pack_into(">H", header, 0x140 + 2 * i, last)
        struct.pack_into(">H", header, 0x180 + 2 * i, tempo)
    if default_offsets:
        tables = {"patterns": 0x400, "macros": 0x600, "tracks": 0x800}
    else:
        tables = {"patterns": 0x200, "macros": 0x400, "tracks": 0x600}
        struct.pack_into(">III", header, 0x1D0, tables["tracks"], tables["patterns"], tables["macros"])
    data = bytearray(header) + bytes(tables["tracks"] + 16 * len(steps) - 0x200)
    data[tables["tracks"]:tables["tracks"] + 16 * len(steps)] = b"".join(steps)
    for kind, blocks in (("patterns", patterns), ("macros", macro_list)):
        for n, block in enumerate(blocks):
            struct.pack_into(">I", data, tables[kind] + 4 * n, len(data))
            data += block
    return bytes(data)


def notes_song():
    """Note 24 (period 428), note 12 (856), note 30 as the fixed note 36
    (214) at volume 32, eight rows each; again transposed by 12."""
    pattern = note_wait(24, PLAIN, 7) + note(12, PLAIN) + wait(7) + note_wait(30, FIXED, 7) + END
    steps = [step((0, 0)), step((0, 12))]
    return mdat(steps, [pattern], macros(), [(0, 1, 5), (0, 0, 5)], True)


def subsongs():
    """Note 24, note 12, then at three ticks a row note 36, till the stop."""
    patterns = [note_wait(n, PLAIN, 7) + END for n in (24, 12, 36)]
    steps = [step((0, 0)), step((1, 0)), step_command(2, 2, 0), step((2, 0)), step_command(0)]
    songs = [(0, 0, 5), (1, 1, 5), (0x1FF, 0x1FF, 0), (1, 1, 5), (2, 4, 5), (3, 2, 5)]
    return mdat(steps, patterns, macros(), songs, False)


def seven_voices():
    """Segment 0: voice 3 (mixed) note 24, voice 1 (Paula) note 36;
    1: voice 3 off, voice 4 note 36; 2: voice 6 waits for two loops of the
    long sample."""
    patterns = [
        note(24, PLAIN, 3) + note_wait(36, PLAIN, 7, voice=1) + END,
        note(0, OFF, 3) + note(0, OFF, 1) + note_wait(36, PLAIN, 7, voice=4) + END,
        note(0, OFF, 4) + note_wait(24, DMA_WAIT, 7, voice=6) + END,
    ]
    steps = [step_command(3, 0, 0)] + [step((n, 0)) for n in range(3)]
    return mdat(steps, patterns, macros(), [(0, 3, 5)], False)


def old_player():
    """The old header: note 24 with a fine tune of +20 (period 448), then
    period 400 with a vibrato of 16 a tick added (up to 464)."""
    pattern = note(24, PLAIN, detune=20) + wait(7) + note_wait(24, VIBRATO, 7) + END
    return mdat([step((0, 0))], [pattern], macros(), [(0, 0, 5)], False, b"TFMX ")


def endings():
    """Songs that end by a step loop that jumps back forever, and by all
    tracks stopping (a pattern's stop after four rows)."""
    loop = mdat([step((0, 0)), step_command(1, 0, 0)], [note_wait(24, PLAIN, 7) + END], macros(),
                [(0, 1, 5)], False)
    stopped = mdat([step((0, 0))], [note_wait(24, PLAIN, 3) + command(0xF4)], macros(), [(0, 0, 5)], False)
    return {"mdat.loop": loop, "mdat.stopped": stopped}


def damaged(song):
    cut = song[:0x1FF]
    bad_offset = bytearray(song)
    struct.pack_into(">I", bad_offset, 0x1D8, len(song))     # macros past the end
    wrapping = bytearray(song)
    struct.pack_into(">I", wrapping, 0x1D0, 0xFFFFFFF8)       # tracks past the top of memory
    no_songs = bytearray(song)
    for i in range(32):
        struct.pack_into(">HH", no_songs, 0x100 + 2 * i, 0x1FF, 0)
    return {"mdat.cut": cut, "mdat.badoffset": bytes(bad_offset), "mdat.wrapping": bytes(wrapping),
            "mdat.nosongs": bytes(no_songs)}


def detection_seeds(song):
    """The fuzz target's input: 4 bytes of claimed extra size, then the file."""
    head = bytearray(song[:1024])
    # A 7-voice tempo step first in the (default) track table.
    seven_voices = bytearray(song[:0x820])
    struct.pack_into(">H", seven_voices, 0x140, 1)
    seven_voices[0x800:0x808] = struct.pack(">HIH", 0xEFFE, 0x0003FF00, 0)
    forms = {"pro": head, "underscore": b"TFMX_SONG " + head[10:], "lower": b"tfmxsong" + head[8:],
             "v1": b"TFMX " + head[5:], "7v": seven_voices,
             "tfhd7v": b"TFHD" + struct.pack(">IBBII", 18, 3, 0, len(song), 2116) + song[:600],
             "hippel": b"TFMX\0" + head[5:]}
    return {"detection_seeds/tfmx_" + name: bytes(4) + bytes(data) for name, data in forms.items()}


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    effects = mdat(effects_steps(), effects_patterns(), macros(), [(0, len(effects_steps()) - 1, 5)], False)
    notes = notes_song()
    single = b"TFHD" + struct.pack(">IBBII", 18, 2, 0, len(effects), len(samples())) + effects + samples()
    files = {"mdat.notes": notes, "mdat.effects": effects, "TFHD.effects": single, "mdat.sevenvoices": seven_voices(),
             "mdat.old": old_player(), "songs.tfx": subsongs(), "mdat.nosmpl": notes,
             **endings(), **damaged(notes), **detection_seeds(notes)}
    for name in ("smpl.notes", "smpl.effects", "smpl.sevenvoices", "smpl.old", "smpl.wrapping", "smpl.loop", "smpl.stopped",
                 "songs.sam"):
        files[name] = samples()
    os.makedirs(os.path.join(folder, "detection_seeds"), exist_ok=True)
    for name, data in files.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)
