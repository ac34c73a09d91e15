#include "emu/ym2149/step_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace ym2149 {

namespace {

constexpr int kPhaseBits = 8;
constexpr int kPhases = 1 << kPhaseBits;
constexpr int kKernelBits = 14;  // each kernel phase sums to 1 << kKernelBits
constexpr double kCutoff = 0.42;  // of the output rate

using Kernel = std::array<std::array<int32_t, StepBuffer::kTaps>, kPhases>;

// Blackman-windowed sinc, sampled at the offsets of each sub-sample phase and
// rounded so that every phase adds exactly one whole step.
Kernel make_kernel()
{
    const double pi = 3.14159265358979323846;
    const int half = StepBuffer::kTaps / 2;
    Kernel kernel{};
    for (int phase = 0; phase < kPhases; ++phase) {
        double values[StepBuffer::kTaps];
        double sum = 0;
        for (int tap = 0; tap < StepBuffer::kTaps; ++tap) {
            double x = tap - (half - 1) - double(phase) / kPhases;  // in samples from the step
            double w = (x + half) / StepBuffer::kTaps;                // 0..1 across the window
            double window = 0.42 - 0.5 * std::cos(2 * pi * w) + 0.08 * std::cos(4 * pi * w);
            double arg = 2 * kCutoff * pi * x;
            double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
            values[tap] = window < 0 ? 0 : window * sinc;
            sum += values[tap];
        }
        int32_t total = 0;
        for (int tap = 0; tap < StepBuffer::kTaps; ++tap) {
            kernel[phase][tap] = int32_t(std::lround(values[tap] / sum * (1 << kKernelBits)));
            total += kernel[phase][tap];
        }
        kernel[phase][half - 1] += (1 << kKernelBits) - total;
    }
    return kernel;
}

const Kernel& kernel()
{
    static const Kernel table = make_kernel();
    return table;
}

}  // namespace

void StepBuffer::set_rates(uint32_t clock, uint32_t rate)
{
    kernel();
    clock_ = clock ? clock : 1;
    rate_ = rate ? rate : 1;
    clear();
}

void StepBuffer::clear()
{
    origin_time_ = 0;
    origin_sample_ = 0;
    base_ = 0;
    level_ = 0;
    deltas_.assign(size_t(kTaps) * 4, 0);
    filled_ = 0;
}

uint64_t StepBuffer::position(uint64_t time) const
{
    return (origin_sample_ << kPhaseBits) + ((time - origin_time_) * rate_ << kPhaseBits) / clock_;
}

int StepBuffer::samples_before(uint64_t time) const
{
    uint64_t done = position(time) >> kPhaseBits;
    return done > base_ ? int(std::min<uint64_t>(done - base_, 1u << 30)) : 0;
}

uint64_t StepBuffer::time_for(int count) const
{
    uint64_t sample = base_ + uint64_t(count) - origin_sample_;
    return origin_time_ + (sample * clock_ + rate_ - 1) / rate_;
}

void StepBuffer::add_step(uint64_t time, int delta)
{
    if (delta == 0)
        return;
    uint64_t pos = position(time);
    uint64_t index = (pos >> kPhaseBits) - base_;
    const std::array<int32_t, kTaps>& k = kernel()[pos & (kPhases - 1)];
    if (index + kTaps > deltas_.size())
        deltas_.resize(size_t(index + kTaps) * 2, 0);
    filled_ = std::max(filled_, size_t(index + kTaps));
    int64_t* out = deltas_.data() + index;
    for (int tap = 0; tap < kTaps; ++tap)
        out[tap] += int64_t(delta) * k[size_t(tap)];
}

void StepBuffer::read(int16_t* out, int count)
{
    size_t used = size_t(count);
    size_t live = std::min(used, filled_);
    for (size_t i = 0; i < used; ++i) {
        if (i < live)
            level_ += deltas_[i];
        out[i] = int16_t(std::clamp<int64_t>(level_ >> kKernelBits, INT16_MIN, INT16_MAX));
    }
    size_t kept = filled_ - live;
    std::copy(deltas_.begin() + std::ptrdiff_t(live), deltas_.begin() + std::ptrdiff_t(filled_), deltas_.begin());
    std::fill(deltas_.begin() + std::ptrdiff_t(kept), deltas_.begin() + std::ptrdiff_t(filled_), 0);
    filled_ = kept;
    base_ += uint64_t(count);
    move_origin();
}

void StepBuffer::move_origin()
{
    while (base_ >= origin_sample_ + rate_) {
        origin_sample_ += rate_;
        origin_time_ += clock_;
    }
}

}  // namespace ym2149
