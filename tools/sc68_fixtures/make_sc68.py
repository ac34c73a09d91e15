#!/usr/bin/env python3
"""Writes the sc68 fixtures of the sc68 plug-in's tests.

Each replay is 68000 assembly beside this script, assembled with
binutils-m68k-linux-gnu into raw code (entry points init +0, exit +4, play +8)
and wrapped in sc68 chunks:
  tone.sc68        two tracks sharing one replay (440 Hz, 587 Hz), 2 s and 1 s
  tone.sc68.gz     the same, gzip-packed
  timer.sc68       one track driven by MFP timer A, 3 s
  tos.sc68         five tracks reaching the hardware through TOS calls: Xbtimer,
                   a vertical blank hook, the vertical blank queue, Dosound,
                   the system timer's etv_timer
  dma.sc68         STE DMA sound: a stereo frame, a mono frame whose ends clock
                   timer A, and the stereo track again as a plain ST (silent)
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


def track(name, seconds=None, data=None, replay=None, hardware=None):
    out = chunk(b"MU", b"") + text(b"MN", name)
    if hardware is not None:
        out += number(b"TY", hardware)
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
                                        track("Frame ends", 2), track("Plain ST", 2, hardware=1)]))
    write(os.path.join(out, "faults.sc68"),
          disk("Faults", "Velmora", [track("Loops", 1, assemble("faults.s")), track("Outside", 1),
                                     track("Illegal", 1)]))
    write(os.path.join(out, "untimed.sc68"), disk("Untimed", "Velmora", [track("No Time", None, tone)]))
    write(os.path.join(out, "external.sc68"),
          disk("External", "Velmora", [track("Elsewhere", 2, None, "rob_hubbard")]))


if __name__ == "__main__":
    main()
