#!/usr/bin/env python3
"""Where the console build would do floating point.

Debian's mipsel libraries use the hard-float ABI, which the JZ4740 runs by
trapping to the kernel's FPU emulator. To see every use, each of our source
files is compiled again with -msoft-float and its calls into the soft-float
runtime (__adddf3, __mulsf3, __fixdfsi, ...) and into libm are listed per
function.

    tools/cross/float_calls.py [cross build dir] [path prefix ...]
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

SOFT_FLOAT = re.compile(r"^__[a-z]+(sf|df)[0-9]?$")
LIBM = {
    "sin", "cos", "tan", "pow", "exp", "exp2", "log", "log2", "log10", "sqrt", "floor",
    "ceil", "round", "lround", "lrint", "rint", "fmod", "atan", "atan2", "sinh", "tanh",
    "sinf", "cosf", "powf", "expf", "logf", "log10f", "sqrtf", "floorf", "ceilf",
    "roundf", "lroundf", "lrintf", "fmodf", "ldexp", "frexp", "modf", "trunc", "hypot",
}
OWN = ("app/", "player/", "ui/", "lists/", "states/", "hw/", "archive/", "plugins/", "emu/")


def calls_per_function(obj):
    dump = subprocess.run(["mipsel-linux-gnu-objdump", "-dr", "-C", obj],
                          capture_output=True, text=True, check=True).stdout
    found = {}
    function = None
    for line in dump.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if head:
            function = head.group(1)
            continue
        reloc = re.search(r"R_MIPS_\w+\s+(\S+)$", line)
        if function and reloc:
            name = reloc.group(1)
            if SOFT_FLOAT.match(name) or name in LIBM:
                found.setdefault(function, set()).add(name)
    return found


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/cross"
    prefixes = tuple(sys.argv[2:]) or OWN
    source_root = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    with tempfile.TemporaryDirectory() as tmp:
        # glibc ships the hard-float header set only; the soft one is the same list.
        os.makedirs(os.path.join(tmp, "gnu"))
        with open(os.path.join(tmp, "gnu", "stubs-o32_soft.h"), "w") as f:
            f.write("#include <gnu/stubs-o32_hard.h>\n")
        for entry in sorted(commands, key=lambda e: e["file"]):
            source = os.path.relpath(os.path.realpath(entry["file"]), source_root)
            if not source.startswith(prefixes):
                continue
            args = shlex.split(entry["command"])
            out = args.index("-o")
            obj = os.path.join(tmp, "unit.o")
            args[out + 1] = obj
            args = [a for a in args if a not in ("-MD", "-MMD")]
            args[1:1] = ["-msoft-float", "-idirafter", tmp]
            subprocess.run(args, cwd=entry["directory"], check=True, capture_output=True)
            for function, names in sorted(calls_per_function(obj).items()):
                print(f"{source}: {function}: {' '.join(sorted(names))}")


if __name__ == "__main__":
    main()
