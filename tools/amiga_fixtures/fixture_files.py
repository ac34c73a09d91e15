"""Writes a generator's modules into the folder its command line names."""
import sys


def write(files):
    """files: {name: bytes}, into argv[1] (default: this folder)."""
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, data in files.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)
