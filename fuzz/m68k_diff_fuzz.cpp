// The long differential run: each input picks a seed, the generated program runs under qemu-m68k and
// in the core, and any difference is a finding. Without qemu or binutils every input passes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/emu/m68k/diff_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned seed = 2166136261u;
    for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    m68k::Model model = (seed & 1) ? m68k::Model::M68020 : m68k::Model::M68000;
    m68k_diff::Result r = m68k_diff::run(model, 1000 + (seed >> 1) % 1000000, 200, VELMORA_SOURCE_DIR,
                                         VELMORA_BUILD_DIR "/m68k_diff_fuzz");
    if (!r.passed && !r.skipped) {
        std::fprintf(stderr, "m68k_diff_fuzz: %s\n", r.message.c_str());
        std::abort();
    }
    return 0;
}
