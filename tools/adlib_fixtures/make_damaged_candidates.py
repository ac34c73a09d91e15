#!/usr/bin/env python3
"""Writes candidates for damaged AdLib files: a format's signature (where it
has one) followed by random bytes biased towards 0, 1, 2, 0x7F, 0x80 and
0xFF, or a random LZW stream for Ultima 6 music. Rendering them through
AdPlug (load and length scan, a few seconds each) finds the ones that crash,
hang or grow the library; tests/plugins/aplugin/fixtures/bad/ keeps one of
each kind, named after what it does:

  crash.a2m  a2m 107   crash.cff  cff 219   crash.jbm  jbm 134
  crash.sng  sng 110   hang.a2m   a2m 233   hang.bam   bam 240
  hang.jbm   jbm 247   hang.mid   mid 241   hang.sng   sng 240
  hang.m     m 167     growth.msc msc 274   (kind and candidate number)

Some crashes read past a buffer and depend on what lies there.
  usage: make_damaged_candidates.py <output-folder> [count]
"""
import os
import random
import struct
import sys

SIGNATURES = {"cff": b"<CUD-FM-File>\x1a\xde\xe0", "a2m": b"_A2module_", "bam": b"CBMF",
              "sng": b"ObsM", "jbm": b"\x02\x00"}


def biased(k, choices, extra):
    """k bytes, each one of choices or of `extra` random bytes drawn for it."""
    return bytes(random.choice(choices + [random.randrange(256) for _ in range(extra)])
                 for _ in range(k))


def signed_kind(kind, folder, count):
    """Signature or MIDI header, then biased bytes (one seed for all kinds)."""
    choices = [0, 0, 0, 1, 2, 0xFF, 0x7F, 0x80]
    for i in range(count):
        def body():
            return biased(random.choice([8, 16, 40, 100, 300, 1000, 3000]), choices, 2)
        if kind == "mid":
            track = body()
            division = random.choice([0, 1, 96, 480, 0x7FFF])
            size = random.choice([len(track), 0xFFFFFFFF, len(track) * 2])
            data = (b"MThd" + struct.pack(">IHHH", 6, 0, 1, division) + b"MTrk" +
                    struct.pack(">I", size) + track)
        else:
            data = SIGNATURES[kind] + body()
        write(folder, kind, i, data)


def msc(folder, count):
    random.seed(7)
    choices = [0, 0, 1, 2, 0xFF, 0x7F, 0x80]
    for i in range(count):
        write(folder, "msc", i, b"Ceres \x13 MSCplay " +
              biased(random.choice([4, 10, 20, 50, 200, 1000]), choices, 1))
        # Draws of an Ultima 6 candidate once made here, so the numbers stay.
        length = random.choice([10, 50, 200, 1000, 3000])
        for limit in [256, 8] + [256] * length:
            random.randrange(limit)


def u6m(folder, count):
    """The unpacked size, then 9-bit LZW codes: literals, the two control
    codes and low dictionary codes."""
    random.seed(11)
    for i in range(count):
        k = random.choice([20, 60, 200, 600])
        size = random.randrange(4, k * 2)
        bits = ""
        for _ in range(k):
            code = random.choice([random.randrange(256), random.randrange(256), 0x100, 0x101,
                                  0x102 + random.randrange(20)])
            bits += format(code, "09b")[::-1]
        packed = bytes(int(bits[j:j + 8][::-1], 2) for j in range(0, len(bits) - 8, 8))
        write(folder, "m", i, bytes([size & 255, size >> 8, 0, 0]) + packed)
        for _ in range(random.choice([100, 400, 2000])):  # a TwinTeam candidate once made here
            random.randrange(256)


def write(folder, kind, i, data):
    os.makedirs(os.path.join(folder, kind), exist_ok=True)
    with open(os.path.join(folder, kind, "%04d.%s" % (i, kind)), "wb") as f:
        f.write(data)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 250
    for kind in ["cff", "a2m", "bam", "sng", "mid", "jbm"]:
        random.seed(1)
        signed_kind(kind, folder, count)
    msc(folder, count + 50)
    u6m(folder, count + 150)


if __name__ == "__main__":
    main()
