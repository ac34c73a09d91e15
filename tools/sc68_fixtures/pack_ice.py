#!/usr/bin/env python3
"""A Pack-Ice 2.x packer for test fixtures: pack_ice.py <in> <out>.

The stream is the one the sc68 plug-in unpacks: "ICE!", the packed size
(header included) and the unpacked size as big-endian words, then bytes read
backwards from the end. The unpacker rebuilds the data from its end, so the
encoder works on the reversed data: a greedy LZ77 search giving runs of
literals, each run followed by a back-reference (the last run by nothing).
Codes go into a bit buffer taken from the top of each byte; the first byte
read holds seven bits and a marker bit, every later one eight. Literal bytes
sit between the buffer bytes in the order they are read.
"""
import struct
import sys

# (extra bits, base) of each class, in the order the unpacker tries them.
RUN_CLASSES = [(2, 2), (2, 5), (3, 8), (8, 15), (15, 270)]
LENGTH_CLASSES = [(0, 2), (0, 3), (1, 4), (2, 6), (10, 10)]
DISTANCE_CLASSES = [(8, 31), (5, -1), (12, 287)]  # distance less length; -1: distance one
PAIR_DISTANCE_CLASSES = [(6, 1), (9, 65)]
MAX_RUN = 270 + (1 << 15) - 1
MAX_LENGTH = 10 + (1 << 10) - 1
MAX_PAIR_DISTANCE = 65 + (1 << 9) - 1
MAX_BEYOND = 287 + (1 << 12) - 1


class BitWriter:
    """Bits and literal bytes in the order the unpacker reads them."""

    def __init__(self):
        self.read_order = [1]  # the first buffer byte: seven bits above the marker
        self.slot = 0
        self.position = 7  # of the next bit in the slot
        self.lowest = 1

    def bit(self, value):
        if self.position < self.lowest:
            self.read_order.append(0)
            self.slot = len(self.read_order) - 1
            self.position = 7
            self.lowest = 0
        self.read_order[self.slot] |= value << self.position
        self.position -= 1

    def bits(self, value, count):
        assert 0 <= value < 1 << count
        for shift in reversed(range(count)):
            self.bit(value >> shift & 1)

    def byte(self, value):
        self.read_order.append(value)

    def stream(self):
        return bytes(reversed(self.read_order))


class Encoder:
    def __init__(self):
        self.out = BitWriter()
        self.used = set()  # the code classes written, for coverage checks

    def run(self, literals):
        count = len(literals)
        if count > MAX_RUN:
            raise ValueError("a run of %d literals has no back-reference to break it" % count)
        if count == 0:
            self.out.bit(0)
            self.used.add(("run", "none"))
        elif count == 1:
            self.out.bits(0b10, 2)
            self.used.add(("run", "one"))
        else:
            self.out.bits(0b11, 2)
            for index, (bits, base) in enumerate(RUN_CLASSES):
                escape = (1 << bits) - 1
                if index == len(RUN_CLASSES) - 1 or count - base < escape:
                    self.out.bits(count - base, bits)
                    self.used.add(("run", index))
                    break
                self.out.bits(escape, bits)
        for value in literals:
            self.out.byte(value)

    def reference(self, length, distance):
        for index, (bits, base) in enumerate(LENGTH_CLASSES):
            if base <= length < base + (1 << bits):
                break
        else:
            raise ValueError("length %d" % length)
        for _ in range(index):
            self.out.bit(1)
        if index < len(LENGTH_CLASSES) - 1:
            self.out.bit(0)
        self.out.bits(length - base, bits)
        self.used.add(("length", index))
        if length == 2:
            pick = 0 if distance <= 64 else 1
            bits, base = PAIR_DISTANCE_CLASSES[pick]
            self.out.bit(pick)
            self.out.bits(distance - base, bits)
            self.used.add(("pair distance", pick))
            return
        beyond = -1 if distance == 1 else distance - length
        pick = 1 if beyond <= 30 else 0 if beyond <= 286 else 2
        bits, base = DISTANCE_CLASSES[pick]
        self.out.bits([0b0, 0b10, 0b11][pick], [1, 2, 2][pick])
        self.out.bits(beyond - base, bits)
        self.used.add(("distance", "one" if distance == 1 else pick))


def usable(length, distance):
    """The longest length up to `length` the codes allow at this distance, or 0."""
    if distance == 1:
        return length if length >= 2 else 0
    best = min(length, distance)  # longer references may not overlap their source
    if best >= 3 and best >= distance - MAX_BEYOND:
        return best
    return 2 if length >= 2 and distance <= MAX_PAIR_DISTANCE else 0


def longest_match(data, at):
    """(length, distance) of the longest usable back-reference at `at`; (0, 0) for none."""
    found = (0, 0)
    for distance in range(1, min(at, MAX_BEYOND + MAX_LENGTH) + 1):
        length = 0
        limit = min(MAX_LENGTH, len(data) - at)
        while length < limit and data[at + length] == data[at + length - distance]:
            length += 1
        length = usable(length, distance)
        if length > found[0]:
            found = (length, distance)
    return found


def tokens(data):
    """Literal runs and references over the reversed data: [(literals, (length, distance) or None)]."""
    reverse = bytes(reversed(data))
    out, literals, at = [], bytearray(), 0
    while at < len(reverse):
        length, distance = longest_match(reverse, at)
        if length < 2:
            literals.append(reverse[at])
            at += 1
            continue
        out.append((bytes(literals), (length, distance)))
        literals = bytearray()
        at += length
    out.append((bytes(literals), None))
    return out


def pack_tokens(token_list, size, picture=False):
    """The packed file of the tokens for `size` bytes, with the code classes it used.
    The tokens need not fit the size, so damaged files can be made too."""
    encoder = Encoder()
    for literals, reference in token_list:
        encoder.run(literals)
        if reference:
            encoder.reference(*reference)
    encoder.out.bit(picture)
    stream = encoder.out.stream()
    return b"ICE!" + struct.pack(">II", 12 + len(stream), size) + stream, encoder.used


def pack(data):
    return pack_tokens(tokens(data), len(data))


def main():
    with open(sys.argv[1], "rb") as source:
        packed, _ = pack(source.read())
    with open(sys.argv[2], "wb") as out:
        out.write(packed)


if __name__ == "__main__":
    main()
