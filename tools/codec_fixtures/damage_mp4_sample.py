#!/usr/bin/env python3
"""Inverts the first bytes of the middle audio sample of an MP4 file.

    damage_mp4_sample.py <in> <out> [bytes]   (default 8)

The sample's place in the file comes from ffprobe's packet list.
"""
import subprocess
import sys


def packets(path):
    """(file offset, size) of each audio packet, in decoding order."""
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pos,size",
         "-of", "default=noprint_wrappers=1", path],
        check=True, capture_output=True, text=True).stdout
    fields = {}
    found = []
    for line in out.split():
        key, value = line.split("=", 1)
        fields[key] = int(value)
        if "pos" in fields and "size" in fields:
            found.append((fields["pos"], fields["size"]))
            fields = {}
    return found


def main():
    source, target = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    listed = packets(source)
    pos, size = listed[len(listed) // 2]
    with open(source, "rb") as f:
        data = bytearray(f.read())
    for i in range(min(count, size)):
        data[pos + i] ^= 0xFF
    with open(target, "wb") as f:
        f.write(data)
    print(f"{target}: sample {len(listed) // 2} of {len(listed)} damaged at byte {pos}")


if __name__ == "__main__":
    main()
