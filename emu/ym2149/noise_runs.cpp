#include "emu/ym2149/noise_runs.h"

#include <array>

namespace ym2149 {

namespace {

using NoiseRuns = std::array<uint8_t, kNoiseEvents>;

NoiseRuns make_noise_runs()
{
    NoiseRuns runs{};
    uint32_t lfsr = 1;
    for (uint8_t& run : runs) {
        // The bits after bit 0 that equal it are shifted out before it changes.
        const uint32_t ahead = (lfsr >> 1) ^ ((lfsr & 1) ? 0xFFFF : 0);
        const uint32_t clocks = uint32_t(__builtin_ctz(ahead | 1u << 13)) + 1;
        run = uint8_t(clocks | ((lfsr & 1) ? kNoiseOutput : 0));
        // The bits fed back within 14 clocks depend only on the present ones.
        const uint32_t fed = (lfsr ^ (lfsr >> 3)) & ((1u << clocks) - 1);
        lfsr = (lfsr >> clocks) | (fed << (17 - clocks));
    }
    return runs;
}

}  // namespace

const uint8_t* noise_runs()
{
    static const NoiseRuns runs = make_noise_runs();
    return runs.data();
}

}  // namespace ym2149
