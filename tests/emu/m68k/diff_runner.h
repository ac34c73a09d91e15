// Differential check of the 68000 core against qemu-m68k: a generated program runs in both and the
// outputs (flags, registers, a memory window after each case) must match byte for byte.
#pragma once

#include <string>

#include "emu/m68k/m68k.h"

namespace m68k_diff {

struct Result {
    bool skipped = false;  // a tool is missing; `message` says which
    bool passed = false;
    std::string message;   // first difference, or why the run could not happen
};

// The tools the check needs, or an empty string when all are there.
std::string missing_tools();

// Generates `cases` cases from `seed` for `model`, builds them in `work_dir` and compares.
Result run(m68k::Model model, unsigned seed, int cases, const std::string& source_dir, const std::string& work_dir);

}  // namespace m68k_diff
