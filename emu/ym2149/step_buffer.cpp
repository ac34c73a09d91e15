#include "emu/ym2149/step_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ym2149 {

namespace {

constexpr int kPhaseBits = StepBuffer::kPhaseBits;
constexpr int kPhases = 1 << kPhaseBits;
constexpr int kKernelBits = StepBuffer::kKernelBits;
constexpr double kCutoff = 0.42;  // of the output rate
constexpr int kScaleBits = StepBuffer::kScaleBits;

using Kernel = std::array<std::array<int16_t, StepBuffer::kTaps>, kPhases>;  // 8 KiB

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
        int32_t taps[StepBuffer::kTaps];
        int32_t total = 0;
        for (int tap = 0; tap < StepBuffer::kTaps; ++tap) {
            taps[tap] = int32_t(std::lround(values[tap] / sum * (1 << kKernelBits)));
            total += taps[tap];
        }
        taps[half - 1] += (1 << kKernelBits) - total;
        for (int tap = 0; tap < StepBuffer::kTaps; ++tap)
            kernel[phase][tap] = int16_t(taps[tap]);
    }
    return kernel;
}

constexpr int kReadBlockBits = 5;  // samples a block of the DC removal, as a power of 2
constexpr size_t kReadBlock = size_t(1) << kReadBlockBits;

// Kept apart from add_step so that the compiler sees 16-bit products, which
// vector units widen cheaply.
[[gnu::noinline]] void add_taps(uint32_t* __restrict out, const int16_t* __restrict kernel, int16_t delta)
{
#pragma GCC unroll 16
    for (int tap = 0; tap < StepBuffer::kTaps; ++tap)
        out[tap] += uint32_t(int32_t(delta) * int32_t(kernel[tap]));
}

// How far the DC level has moved for a rise (x 2^shift) within a block.
// Measured from the block's starting level rather than the moving one, the
// rise comes out too large by about kReadBlock / 2^(dc shift + 1) of itself
// (1/64 for a dc shift of 10), so that part is taken off.
int32_t followed_part(int32_t rise, int shift)
{
    return (rise - (rise >> (shift + 1))) >> shift;
}

int16_t sample(uint32_t level)
{
    return int16_t(std::clamp(int32_t(level) >> kKernelBits, int32_t(INT16_MIN), int32_t(INT16_MAX)));
}

}  // namespace

const int16_t* StepBuffer::kernel_table()
{
    static const Kernel table = make_kernel();
    return table[0].data();
}

void StepBuffer::set_rates(uint32_t clock, uint32_t rate)
{
    clock_ = clock ? clock : 1;
    rate_ = rate ? rate : 1;
    uint64_t scaled = uint64_t(rate_) << (kPhaseBits + kScaleBits);
    to_position_ = (scaled + clock_ - 1) / clock_;
    // Within the span the rounded factor errs by less than 1/256 sample, and
    // the products fit 64 bits.
    fast_span_ = std::min<uint64_t>(uint64_t(1) << kScaleBits, UINT64_MAX / to_position_);
    clear();
}

void StepBuffer::clear()
{
    origin_time_ = 0;
    origin_sample_ = 0;
    base_ = 0;
    level_ = 0;
    dc_ = 0;
    block_rise_ = 0;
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

void StepBuffer::grow(size_t size)
{
    deltas_.resize(size * 2, 0);
}

void StepBuffer::add_step(uint64_t time, int delta)
{
    if (delta == 0)
        return;
    // Never earlier than the exact position, so never into a sample read.
    const uint64_t pos = step_position(time);
    const size_t index = size_t((pos >> kPhaseBits) - base_);
    // Both calls are tail calls, so the usual path saves no registers.
    if (index + kTaps > deltas_.size())
        return add_step_after_growing(time, delta, index + kTaps);
    filled_ = std::max(filled_, index + kTaps);
    add_taps(deltas_.data() + index, kernel_ + (pos & (kPhases - 1)) * kTaps, int16_t(std::clamp(delta, -32767, 32767)));
}

void StepBuffer::add_step_after_growing(uint64_t time, int delta, size_t size)
{
    grow(size);
    add_step(time, delta);
}

// The changes become their running sum. Within a block of kReadBlock samples
// (counted from sample 0, so however the reads split them) the DC level
// follows the signal as a one-pole filter does, but measured from its level
// at the block's start, so that only sums are carried from sample to sample.
// Inlined, a whole block has a fixed count, and the conversion to samples
// runs in vector registers.
[[gnu::always_inline]] inline void StepBuffer::read_block(int16_t* __restrict out, uint32_t* __restrict deltas,
                                                        size_t count)
{
    uint32_t level = level_;
    if (dc_shift_ == 0) {
        for (size_t i = 0; i < count; ++i) {
            level += deltas[i];
            out[i] = sample(level);
        }
        level_ = level;
        return;
    }
    int32_t followed[kReadBlock];  // block_rise_ after each sample
    int32_t rise = block_rise_;
    // Unrolled: the loop is two running sums, its own counting is half the work.
#pragma GCC unroll 8
    for (size_t i = 0; i < count; ++i) {
        level += deltas[i];
        deltas[i] = level - dc_;
        rise += int32_t(deltas[i]) >> kReadBlockBits;
        followed[i] = rise;
    }
    level_ = level;
    block_rise_ = rise;
    const int shift = dc_shift_ - kReadBlockBits;
    size_t i = 0;
#if defined(__SSE2__)
    // followed_part and sample() eight at a time; the pack saturates to 16
    // bits as sample() clamps.
    const __m128i shift_right = _mm_cvtsi32_si128(shift);
    const __m128i half_shift = _mm_cvtsi32_si128(shift + 1);
    const __m128i kernel_shift = _mm_cvtsi32_si128(kKernelBits);
    for (; i < (count & ~size_t(7)); i += 8) {
        __m128i parts[2];
        for (int quad = 0; quad < 2; ++quad) {
            const __m128i rise = _mm_loadu_si128(reinterpret_cast<const __m128i*>(followed + i + 4 * quad));
            const __m128i level = _mm_loadu_si128(reinterpret_cast<const __m128i*>(deltas + i + 4 * quad));
            const __m128i part = _mm_sra_epi32(_mm_sub_epi32(rise, _mm_sra_epi32(rise, half_shift)), shift_right);
            parts[quad] = _mm_sra_epi32(_mm_sub_epi32(level, part), kernel_shift);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(parts[0], parts[1]));
    }
#endif
    for (; i < count; ++i)
        out[i] = sample(deltas[i] - uint32_t(followed_part(followed[i], shift)));
}

void StepBuffer::read(int16_t* out, int count)
{
    const size_t used = size_t(count);
    if (deltas_.size() < used)
        deltas_.resize(used, 0);
    for (size_t done = 0; done < used;) {
        const size_t in_block = size_t(base_ + done) & (kReadBlock - 1);
        const size_t n = std::min(kReadBlock - in_block, used - done);
        if (n == kReadBlock)
            read_block(out + done, deltas_.data() + done, kReadBlock);
        else
            read_block(out + done, deltas_.data() + done, n);
        done += n;
        if (in_block + n == kReadBlock && dc_shift_ != 0) {
            dc_ += uint32_t(followed_part(block_rise_, dc_shift_ - kReadBlockBits));
            block_rise_ = 0;
        }
    }
    const size_t end = std::max(filled_, used);
    std::copy(deltas_.begin() + std::ptrdiff_t(used), deltas_.begin() + std::ptrdiff_t(end), deltas_.begin());
    std::fill(deltas_.begin() + std::ptrdiff_t(end - used), deltas_.begin() + std::ptrdiff_t(end), 0);
    filled_ = filled_ > used ? filled_ - used : 0;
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
