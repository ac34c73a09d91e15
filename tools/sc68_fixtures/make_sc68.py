#!/usr/bin/env python3
"""Writes the sc68 fixtures of the sc68 plug-in's tests.

Each replay is 68000 assembly beside this script, assembled with
binutils-m68k-linux-gnu into raw code (entry points init +0, exit +4, play +8)
and wrapped in sc68 chunks:
  tone.sc68        two tracks sharing one replay (440 Hz, 587 Hz), 2 s and 1 s
  tone.sc68.gz     the same, gzip-packed
  *.sc68.ice       tone, timer, tos, dma and noise packed whole with our Pack-Ice
                   packer (pack_ice.py); between them every code class is used
  noise.sc68       the 440 Hz track with a table of noise after its code (a long
                   literal run when packed)
  music_ice.sc68   tone.sc68 with its music data packed on its own
  ice_damaged/     packed files the unpacker refuses: a back-reference past the
                   end, one and a literal run before the start, picture packing
  timer.sc68       one track driven by MFP timer A, 3 s
  tos.sc68         five tracks reaching the hardware through TOS calls: Xbtimer,
                   a vertical blank hook, the vertical blank queue, Dosound,
                   the system timer's etv_timer
  dma.sc68         STE DMA sound: a stereo frame, a mono frame whose ends clock
                   timer A, and the stereo track again naming no hardware: a
                   plain ST (silent)
  system.sc68      six tracks checking what TOS and the STE give a replay:
                   GEMDOS memory, the cookie jar of an STE and of an ST (a track
                   naming no hardware), the Microwire, RAM above 512 KiB, and the
                   STE's jar for a track marked YM only; each plays a tone when
                   all is right
  faults.sc68      three tracks whose replay loops, reads outside the machine, or
                   runs an illegal instruction
  untimed.sc68     one track without a time
  external.sc68    one track naming an external replay
"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile

import pack_ice

IDENTIFIER = b"SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  \0"


def assemble(source):
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as work:
        obj = os.path.join(work, "replay.o")
        raw = os.path.join(work, "replay.bin")
        subprocess.run(["m68k-linux-gnu-as", "-m68000", "-I", here, "-o", obj, os.path.join(here, source)], check=True)
        subprocess.run(["m68k-linux-gnu-objcopy", "-O", "binary", "-j", ".text", obj, raw], check=True)
        with open(raw, "rb") as f:
            return f.read()


def chunk(name, data):
    return b"SC" + name + struct.pack("<I", len(data)) + data


def text(name, value):
    return chunk(name, value.encode("latin-1") + b"\0")


def number(name, value):
    return chunk(name, struct.pack("<I", value))


def track(name, seconds=None, data=None, replay=None, hardware=None, d0=None):
    out = chunk(b"MU", b"") + text(b"MN", name)
    if hardware is not None:
        out += number(b"TY", hardware)
    if d0 is not None:
        out += number(b"D0", d0)
    if seconds is not None:
        out += number(b"TI", seconds)
    out += number(b"FQ", 50) + number(b"AT", 0x10000)
    if replay:
        out += text(b"RE", replay)
    if data is not None:
        out += chunk(b"DA", data)
    return out


def disk(name, author, tracks):
    body = text(b"FN", name) + text(b"AN", author) + b"".join(tracks) + chunk(b"EF", b"")
    return IDENTIFIER + b"SC68" + struct.pack("<I", len(body)) + body


def noise(count, seed=1):
    out = bytearray()
    for _ in range(count):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(seed >> 16 & 0xFF)
    return bytes(out)


def write_packed(out, names):
    """name.ice beside each fixture; fails unless every code class was used."""
    used = set()
    for name in names:
        with open(os.path.join(out, name), "rb") as plain:
            packed, classes = pack_ice.pack(plain.read())
        write(os.path.join(out, name + ".ice"), packed)
        used |= classes
    every = ({("run", c) for c in ["none", "one", *range(len(pack_ice.RUN_CLASSES))]}
             | {("length", c) for c in range(len(pack_ice.LENGTH_CLASSES))}
             | {("distance", c) for c in ["one", *range(len(pack_ice.DISTANCE_CLASSES))]}
             | {("pair distance", c) for c in range(len(pack_ice.PAIR_DISTANCE_CLASSES))})
    if every - used:
        sys.exit("code classes no fixture uses: %s" % sorted(map(str, every - used)))


def write_damaged(out):
    damaged = os.path.join(out, "ice_damaged")
    cases = {
        "reference_past_end.ice": ([(b"ab", (2, 3)), (b"", None)], 4),
        "reference_before_start.ice": ([(b"ab", (3, 1)), (b"", None)], 4),
        "literals_before_start.ice": ([(b"abc", None)], 2),
    }
    for name, (token_list, size) in cases.items():
        write(os.path.join(damaged, name), pack_ice.pack_tokens(token_list, size)[0])
    write(os.path.join(damaged, "picture.ice"), pack_ice.pack_tokens([(b"ab", None)], 2, picture=True)[0])


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "tests", "plugins", "sc68plugin", "fixtures")
    tone = assemble("tone.s")
    tones = disk("Two Tones", "Velmora", [track("A 440", 2, tone), track("D 587", 1)])
    write(os.path.join(out, "tone.sc68"), tones)
    write(os.path.join(out, "tone.sc68.gz"), gzip.compress(tones, mtime=0))
    write(os.path.join(out, "timer.sc68"),
          disk("Timer Beat", "Velmora", [track("Timer A", 3, assemble("timer.s"))]))
    write(os.path.join(out, "tos.sc68"),
          disk("TOS Calls", "Velmora", [track("Xbtimer", 3, assemble("tos.s")), track("VBL hook", 3),
                                        track("VBL queue", 3), track("Dosound", 3),
                                        track("System timer", 3)]))
    write(os.path.join(out, "dma.sc68"),
          disk("DMA Sound", "Velmora", [track("Stereo", 2, assemble("dma.s"), hardware=3),
                                        track("Frame ends", 2), track("Plain ST", 2, hardware=0)]))
    write(os.path.join(out, "system.sc68"),
          disk("System", "Velmora", [track("Memory", 1, assemble("system.s"), hardware=3),
                                     track("STE cookies", 1, hardware=3), track("ST cookies", 1, hardware=0),
                                     track("Microwire", 1, hardware=3), track("High memory", 1, hardware=3),
                                     track("YM-only on the STE", 1, hardware=1, d0=2)]))
    write(os.path.join(out, "faults.sc68"),
          disk("Faults", "Velmora", [track("Loops", 1, assemble("faults.s")), track("Outside", 1),
                                     track("Illegal", 1)]))
    write(os.path.join(out, "untimed.sc68"), disk("Untimed", "Velmora", [track("No Time", None, tone)]))
    write(os.path.join(out, "external.sc68"),
          disk("External", "Velmora", [track("Elsewhere", 2, None, "rob_hubbard")]))
    write(os.path.join(out, "noise.sc68"), disk("Noise", "Velmora", [track("A 440", 2, tone + noise(400))]))
    tone_ice, _ = pack_ice.pack(tone)
    write(os.path.join(out, "music_ice.sc68"),
          disk("Two Tones", "Velmora", [track("A 440", 2, tone_ice), track("D 587", 1)]))
    write_packed(out, ["tone.sc68", "timer.sc68", "tos.sc68", "dma.sc68", "noise.sc68"])
    write_damaged(out)


if __name__ == "__main__":
    main()
