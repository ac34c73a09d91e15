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

// What reading carries from sample to sample.
struct Running {
    uint32_t level;  // the sum of every change read
    uint32_t dc;     // the level the high-pass removes, as at the start of a block
    int32_t rise;    // the signal above it summed over the block so far, / 32
};

// The changes become their running sum, and the slots read are cleared.
// Within a block of kReadBlock samples (counted from sample 0, so however the
// reads split them) the DC level follows the signal as a one-pole filter
// does, but measured from its level at the block's start, so that only sums
// are carried from sample to sample. Inlined, a whole block has a fixed count.
[[gnu::always_inline]] inline void read_block(int16_t* __restrict out, uint32_t* __restrict slots, size_t count,
                                              Running& run, int dc_shift)
{
    if (dc_shift == 0) {
        for (size_t i = 0; i < count; ++i) {
            run.level += slots[i];
            slots[i] = 0;
            out[i] = sample(run.level);
        }
        return;
    }
    const int shift = dc_shift - kReadBlockBits;
    size_t i = 0;
#if defined(__SSE2__)
    // The running sums first, then the rest eight at a time; the pack
    // saturates to 16 bits as sample() clamps.
    int32_t followed[kReadBlock];  // run.rise after each sample
    const size_t whole = count & ~size_t(7);
    // Eight to a turn: the loop is two running sums, its own counting would
    // be half the work.
    for (size_t turn = 0; turn < whole; turn += 8) {
#pragma GCC unroll 8
        for (size_t n = turn; n < turn + 8; ++n) {
            run.level += slots[n];
            slots[n] = run.level - run.dc;
            run.rise += int32_t(slots[n]) >> kReadBlockBits;
            followed[n] = run.rise;
        }
    }
    const __m128i shift_right = _mm_cvtsi32_si128(shift);
    const __m128i half_shift = _mm_cvtsi32_si128(shift + 1);
    const auto quad = [&](size_t at) {
        __m128i* quad_slots = reinterpret_cast<__m128i*>(slots + at);
        const __m128i above = _mm_loadu_si128(quad_slots);
        _mm_storeu_si128(quad_slots, _mm_setzero_si128());
        const __m128i rise = _mm_loadu_si128(reinterpret_cast<const __m128i*>(followed + at));
        const __m128i part = _mm_sra_epi32(_mm_sub_epi32(rise, _mm_sra_epi32(rise, half_shift)), shift_right);
        return _mm_srai_epi32(_mm_sub_epi32(above, part), kKernelBits);
    };
    for (; i < whole; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(quad(i), quad(i + 4)));
#else
    // The whole block: unrolled, its own counting costs less.
#pragma GCC unroll 4
#endif
    for (; i < count; ++i) {
        run.level += slots[i];
        slots[i] = 0;
        const uint32_t above = run.level - run.dc;
        run.rise += int32_t(above) >> kReadBlockBits;
        out[i] = sample(above - uint32_t(followed_part(run.rise, shift)));
    }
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
    start_ = 0;
    std::fill(deltas_.begin(), deltas_.end(), 0);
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

void StepBuffer::grow(size_t ahead)
{
    // A quarter more than needed, and room for the old ring and its spill
    // from where the blocks put base_.
    const size_t needed = std::max(ahead, ring_size_) / 4 * 5 + 2 * kReadBlock;
    const size_t grown = (needed + kReadBlock - 1) & ~(kReadBlock - 1);
    std::vector<uint32_t> ring(grown + kTaps, 0);
    const size_t start = size_t(base_) & (kReadBlock - 1);
    const size_t to_end = ring_size_ - start_;
    std::copy(deltas_.begin() + std::ptrdiff_t(start_), deltas_.begin() + std::ptrdiff_t(ring_size_),
              ring.begin() + std::ptrdiff_t(start));
    std::copy(deltas_.begin(), deltas_.begin() + std::ptrdiff_t(start_),
              ring.begin() + std::ptrdiff_t(start + to_end));
    for (size_t tap = 0; tap < kTaps; ++tap)
        ring[start + to_end + tap] += deltas_[ring_size_ + tap];
    deltas_.swap(ring);
    ring_size_ = grown;
    start_ = start;
}

void StepBuffer::add_step(uint64_t time, int delta)
{
    if (delta == 0)
        return;
    // Never earlier than the exact position, so never into a sample read.
    const uint64_t pos = step_position(time);
    const size_t ahead = size_t((pos >> kPhaseBits) - base_);
    // Both calls are tail calls, so the usual path saves no registers.
    if (ahead > ring_size_ - kTaps)
        return add_step_after_growing(time, delta, ahead);
    add_taps(deltas_.data() + slot(ahead), kernel_ + (pos & (kPhases - 1)) * kTaps,
             int16_t(std::clamp(delta, -32767, 32767)));
}

void StepBuffer::add_step_after_growing(uint64_t time, int delta, size_t ahead)
{
    grow(ahead);
    add_step(time, delta);
}

// Past the ring's end, the steps spilled over it join the samples at its start.
void StepBuffer::wrap_ring()
{
    start_ = 0;
    uint32_t* spill = deltas_.data() + ring_size_;
    for (size_t tap = 0; tap < kTaps; ++tap) {
        deltas_[tap] += spill[tap];
        spill[tap] = 0;
    }
}

void StepBuffer::read(int16_t* out, int count)
{
    Running run{level_, dc_, block_rise_};
    uint32_t* ring = deltas_.data();
    const int dc_shift = dc_shift_;  // held apart: the slots' stores could alias it
    for (size_t left = size_t(count); left > 0;) {
        // Up to the ring's end at a time.
        const size_t start = start_;
        const size_t end = start + std::min(ring_size_ - start, left);
        for (size_t at = start; at < end;) {
            const size_t n = std::min(kReadBlock - (at & (kReadBlock - 1)), end - at);
            if (n == kReadBlock)
                read_block(out, ring + at, kReadBlock, run, dc_shift);
            else
                read_block(out, ring + at, n, run, dc_shift);
            out += n;
            at += n;
            if ((at & (kReadBlock - 1)) == 0 && dc_shift != 0) {
                run.dc += uint32_t(followed_part(run.rise, dc_shift - kReadBlockBits));
                run.rise = 0;
            }
        }
        base_ += end - start;
        left -= end - start;
        start_ = end;
        if (end == ring_size_)
            wrap_ring();
    }
    level_ = run.level;
    dc_ = run.dc;
    block_rise_ = run.rise;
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
