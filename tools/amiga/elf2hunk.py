#!/usr/bin/env python3
"""Turns a 68000 ELF file into an AmigaDOS hunk executable. An object made by
m68k-linux-gnu-as: .text becomes a code hunk, .data a data hunk, .bss a BSS
hunk, and every absolute 32-bit relocation a HUNK_RELOC32 entry. A program
linked at 0 into one .text section with its relocations kept (ld -q, as
players/player.ld does): one code hunk, its absolute relocations listed."""
import struct
import sys

HUNK_CODE, HUNK_DATA, HUNK_BSS = 0x3E9, 0x3EA, 0x3EB
HUNK_RELOC32, HUNK_END, HUNK_HEADER = 0x3EC, 0x3F2, 0x3F3
R_68K_NONE, R_68K_32 = 0, 1
SHT_SYMTAB, SHT_RELA, SHT_NOBITS = 2, 4, 8
ET_EXEC, SHN_ABS = 2, 0xFFF1


def sections(elf):
    if elf[:4] != b"\x7fELF" or elf[4] != 1 or elf[5] != 2:
        sys.exit("not a 32-bit big-endian ELF file")
    shoff, = struct.unpack_from(">I", elf, 0x20)
    shentsize, shnum, shstrndx = struct.unpack_from(">HHH", elf, 0x2E)
    heads = [struct.unpack_from(">10I", elf, shoff + i * shentsize) for i in range(shnum)]
    names = heads[shstrndx]
    def name(h):
        start = names[4] + h[0]
        return elf[start:elf.index(b"\0", start)].decode()
    return [dict(name=name(h), type=h[1], address=h[3], offset=h[4], size=h[5], link=h[6], info=h[7])
            for h in heads]


def convert_linked(elf):
    secs = sections(elf)
    text = next((i for i, s in enumerate(secs) if s["name"] == ".text"), None)
    if text is None or secs[text]["address"] != 0:
        sys.exit("a linked program needs one .text section at address 0")
    symtab = next((s for s in secs if s["type"] == SHT_SYMTAB), None)
    offsets = []
    for rela in (s for s in secs if s["type"] == SHT_RELA and s["info"] == text):
        for at in range(rela["offset"], rela["offset"] + rela["size"], 12):
            offset, info = struct.unpack_from(">II", elf, at)
            if info & 0xFF != R_68K_32:
                continue                # PC-relative: already resolved
            shndx, = struct.unpack_from(">H", elf, symtab["offset"] + 16 * (info >> 8) + 14)
            if shndx != SHN_ABS:
                offsets.append(offset)
    code = elf[secs[text]["offset"]:secs[text]["offset"] + secs[text]["size"]]
    size = (len(code) + 3) // 4
    blob = struct.pack(">7I", HUNK_HEADER, 0, 1, 0, 0, size, HUNK_CODE) + struct.pack(">I", size)
    blob += code + b"\0" * (size * 4 - len(code))
    if offsets:
        blob += struct.pack(">3I", HUNK_RELOC32, len(offsets), 0)
        blob += struct.pack(">%dI" % len(offsets), *sorted(offsets)) + struct.pack(">I", 0)
    return blob + struct.pack(">I", HUNK_END)


def convert(elf):
    secs = sections(elf)
    order = [(i, kind) for name, kind in ((".text", HUNK_CODE), (".data", HUNK_DATA), (".bss", HUNK_BSS))
             for i, s in enumerate(secs) if s["name"] == name and (s["size"] or name == ".text")]
    hunk_of = {index: n for n, (index, _) in enumerate(order)}
    contents = {index: bytearray(b"" if secs[index]["type"] == SHT_NOBITS else
                                 elf[secs[index]["offset"]:secs[index]["offset"] + secs[index]["size"]])
                for index, _ in order}
    relocs = {index: {} for index, _ in order}
    symtab = next((s for s in secs if s["type"] == SHT_SYMTAB), None)
    for rela in (s for s in secs if s["type"] == SHT_RELA):
        target = rela["info"]
        for at in range(rela["offset"], rela["offset"] + rela["size"], 12):
            offset, info, addend = struct.unpack_from(">IIi", elf, at)
            kind, sym = info & 0xFF, info >> 8
            if kind == R_68K_NONE:
                continue
            if kind != R_68K_32 or target not in hunk_of or symtab is None:
                sys.exit("unsupported relocation %d in %s" % (kind, secs[target]["name"]))
            value, shndx = struct.unpack_from(">I6xH", elf, symtab["offset"] + 16 * sym + 4)
            if shndx not in hunk_of:
                sys.exit("relocation against an undefined or unplaced symbol")
            struct.pack_into(">I", contents[target], offset, (value + addend) & 0xFFFFFFFF)
            relocs[target].setdefault(hunk_of[shndx], []).append(offset)
    longs = lambda size: (size + 3) // 4
    out = [HUNK_HEADER, 0, len(order), 0, len(order) - 1]
    out += [longs(secs[index]["size"]) for index, _ in order]
    blob = struct.pack(">%dI" % len(out), *out)
    for index, kind in order:
        size = longs(secs[index]["size"])
        blob += struct.pack(">II", kind, size)
        if kind != HUNK_BSS:
            blob += bytes(contents[index]) + b"\0" * (size * 4 - len(contents[index]))
            if relocs[index]:
                blob += struct.pack(">I", HUNK_RELOC32)
                for target, offsets in sorted(relocs[index].items()):
                    blob += struct.pack(">%dI" % (len(offsets) + 2), len(offsets), target, *sorted(offsets))
                blob += struct.pack(">I", 0)
        blob += struct.pack(">I", HUNK_END)
    return blob


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: elf2hunk.py object.o executable")
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with open(sys.argv[2], "wb") as f:
        linked = struct.unpack_from(">H", data, 16)[0] == ET_EXEC if len(data) > 18 else False
        f.write(convert_linked(data) if linked else convert(data))
