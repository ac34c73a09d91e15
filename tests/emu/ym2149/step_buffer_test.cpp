#include "emu/ym2149/step_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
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

struct Step {
    uint64_t time;
    int delta;
};

// Steps fall between samples, at positions that come out exact however far
// ahead of the reading they are added.
constexpr uint32_t kClock = 32 * kRate;

// Steps of any size at uneven times, the first at cycle 0.
std::vector<Step> uneven_steps(uint64_t cycles)
{
    std::mt19937 random(7);
    std::vector<Step> steps;
    for (uint64_t time = 0; time < cycles; time += random() % 3000)
        steps.push_back({time, int(random() % 65535) - 32767});
    return steps;
}

std::vector<int16_t> read_at_once(const std::vector<Step>& steps, int dc_shift, int count)
{
    StepBuffer buffer;
    buffer.set_rates(kClock, kRate);
    buffer.set_dc_removal(dc_shift);
    for (const Step& step : steps)
        buffer.add_step(step.time, step.delta);
    std::vector<int16_t> out(size_t(count), 0);
    buffer.read(out.data(), count);
    return out;
}

// Reads of uneven sizes, each after every step that falls before its end and
// those up to `ahead` samples after it.
std::vector<int16_t> read_in_pieces(const std::vector<Step>& steps, int dc_shift, int count, int ahead)
{
    StepBuffer buffer;
    buffer.set_rates(kClock, kRate);
    buffer.set_dc_removal(dc_shift);
    std::mt19937 random(11);
    std::vector<int16_t> out(size_t(count), 0);
    size_t next = 0;
    for (int done = 0; done < count;) {
        const int piece = std::min(count - done, 1 + int(random() % 3000));
        const uint64_t until = buffer.time_for(piece + ahead);
        for (; next < steps.size() && steps[next].time < until; ++next)
            buffer.add_step(steps[next].time, steps[next].delta);
        buffer.read(out.data() + done, piece);
        done += piece;
    }
    return out;
}

// The samples are the same however the reads are split and however far
// ahead of them the steps come.
TEST(StepBuffer, SamplesDoNotDependOnHowTheyAreRead)
{
    constexpr int kCount = 3 * kRate;
    const std::vector<Step> steps = uneven_steps(uint64_t(kCount) * kClock / kRate);
    for (int dc_shift : {0, kDcShift}) {
        const std::vector<int16_t> whole = read_at_once(steps, dc_shift, kCount);
        for (int ahead : {0, 100, 5000, 40000})
            EXPECT_EQ(read_in_pieces(steps, dc_shift, kCount, ahead), whole)
                << "dc shift " << dc_shift << ", ahead " << ahead;
    }
}

}  // namespace
