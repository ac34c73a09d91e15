#include "emu/ym2149/noise_runs.h"

#include <gtest/gtest.h>

namespace {

using ym2149::kNoiseClocks;
using ym2149::kNoiseEvents;
using ym2149::kNoiseOutput;

// The register shifted one clock at a time: each entry holds its output for
// its clocks, and ends where the output changes or after 14 clocks.
TEST(NoiseRuns, FollowTheRegisterOverItsWholePeriod)
{
    const uint8_t* runs = ym2149::noise_runs();
    uint32_t lfsr = 1;
    uint32_t clocks_in_all = 0;
    for (uint32_t event = 0; event < kNoiseEvents; ++event) {
        const uint32_t clocks = runs[event] & kNoiseClocks;
        const uint32_t output = (runs[event] & kNoiseOutput) ? 1 : 0;
        ASSERT_GE(clocks, 1u) << event;
        ASSERT_LE(clocks, 14u) << event;
        for (uint32_t clock = 0; clock < clocks; ++clock) {
            ASSERT_EQ(lfsr & 1, output) << event << " " << clock;
            lfsr = (lfsr >> 1) | ((lfsr ^ (lfsr >> 3)) & 1) << 16;
        }
        if (clocks < 14) {
            ASSERT_NE(lfsr & 1, output) << event;
        }
        clocks_in_all += clocks;
    }
    EXPECT_EQ(clocks_in_all, 131071u);  // 2^17 - 1: every state but 0 once
    EXPECT_EQ(lfsr, 1u);
    EXPECT_EQ(ym2149::noise_runs(), runs);  // built once
}

}  // namespace
