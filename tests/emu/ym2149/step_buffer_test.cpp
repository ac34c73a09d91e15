#include "emu/ym2149/step_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using ym2149::StepBuffer;

constexpr int kRate = 44100;
constexpr int kDcShift = 10;
constexpr int kSamples = 30000;

// A square wave of `period` samples (0: a level held from the start) into a
// buffer clocked at one cycle a sample.
std::vector<int16_t> square(int period, int dc_shift)
{
    StepBuffer buffer;
    buffer.set_rates(kRate, kRate);
    buffer.set_dc_removal(dc_shift);
    const int edges = period ? 2 * kSamples / period : 1;
    for (int edge = 0; edge < edges; ++edge)
        buffer.add_step(uint64_t(edge) * uint64_t(period / 2), edge % 2 ? -12000 : 12000);
    std::vector<int16_t> out(kSamples);
    buffer.read(out.data(), kSamples);
    return out;
}

// The DC removal acts as a one-pole high-pass that takes 1/2^shift of the
// level each sample, whatever the signal: held levels decay at its rate and
// tones keep its response, however they fall on the blocks it reads in.
TEST(StepBuffer, DcRemovalActsAsAOnePoleHighPass)
{
    const double kept = 1.0 - 1.0 / (1 << kDcShift);
    for (int period : {0, 16, 40, 64, 100, 256, 1000}) {
        std::vector<int16_t> plain = square(period, 0);
        std::vector<int16_t> out = square(period, kDcShift);
        double expected = 0;
        int worst = 0;
        for (size_t n = 0; n < plain.size(); ++n) {
            expected = kept * (expected + plain[n] - (n ? plain[n - 1] : 0));
            worst = std::max(worst, int(std::lround(std::abs(out[n] - expected))));
        }
        // The filter's own ripple at the tone (below 1 % here) may come out
        // shifted a little; 0.2 % of the swing.
        EXPECT_LE(worst, 24) << "period " << period;
    }
}

}  // namespace
