// Band-limited synthesis of a signal that changes in steps.
//
// A source tells the buffer at which clock cycle its output level changed and
// by how much; the buffer adds a band-limited step (a windowed-sinc kernel,
// 256 sub-sample phases) at that exact time, so tones above half the output
// rate fade out instead of folding back as whistles. Reading integrates the
// steps into 16-bit samples. Only integer arithmetic after construction, and
// no division while steps are added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ym2149 {

class StepBuffer {
public:
    static constexpr int kTaps = 16;  // samples one step is spread over
    static constexpr int kPhaseBits = 8;  // sub-sample phases of a step, as a power of 2
    static constexpr int kKernelBits = 14;  // each kernel phase sums to 1 << kKernelBits
    static constexpr int kScaleBits = 30;   // of the position factor; also its exact span

    // clock: cycles per second of the times given to add_step; rate: output
    // samples per second. Both non-zero; clears the buffer.
    void set_rates(uint32_t clock, uint32_t rate);
    // Forgets all steps and samples; time 0 becomes sample 0.
    void clear();
    // Reading removes DC with a high-pass whose level follows the signal by
    // 1/2^shift a sample, as a one-pole filter does; shift is 0 (the default:
    // none) or 5 and more.
    void set_dc_removal(int shift) { dc_shift_ = shift; }

    // The level changes by delta (-32767..32767) at clock cycle `time`. Times
    // never go back before the start of a sample already read.
    void add_step(uint64_t time, int delta);
    // The same step averaged over one sample instead of band-limited: far
    // cheaper, for small or dense steps (noise, envelope staircases) whose
    // folded-back harmonics drown in the signal. Same delay as add_step; a
    // delta of 0 is allowed and changes nothing.
    void add_fast_step(uint64_t time, int delta);
    // Samples complete once every step before clock cycle `time` is added.
    int samples_before(uint64_t time) const;
    // The first clock cycle by which `count` more samples are complete.
    uint64_t time_for(int count) const;
    // Moves up to `count` complete samples (see samples_before) to out.
    void read(int16_t* out, int count);

    // Samples read so far.
    uint64_t samples_read() const { return base_; }

private:
    uint64_t position(uint64_t time) const;  // in 1/256 samples from sample 0, exact
    uint64_t step_position(uint64_t time) const;  // the same or 1/256 later, faster
    uint32_t* slots_for(uint64_t pos);  // deltas_ from the sample at pos, kTaps of them
    size_t slot(size_t ahead) const;    // of the sample `ahead` samples after base_
    void grow(size_t ahead);  // makes room for kTaps slots `ahead` samples after base_
    [[gnu::cold, gnu::noinline]] void add_step_after_growing(uint64_t time, int delta, size_t ahead);
    void move_origin();
    void wrap_ring();

    static const int16_t* kernel_table();
    static constexpr size_t kFirstRing = 64;  // slots; the ring grows to the steps ahead

    const int16_t* kernel_ = kernel_table();  // kTaps entries per sub-sample phase
    uint32_t clock_ = 1;
    uint32_t rate_ = 1;
    // Whole seconds are exact in both units; positions are kept relative to
    // the last whole second so the products stay small however long it runs.
    uint64_t origin_time_ = 0;
    uint64_t origin_sample_ = 0;
    uint64_t to_position_ = 0;  // 2^30 x 256 x rate / clock, rounded up
    uint64_t fast_span_ = 0;    // cycles after origin_time_ that step_position takes
    uint64_t base_ = 0;       // the first sample not read
    // Kernel-scaled changes, one per sample, and their running sum, both
    // modulo 2^32: the sum is exact once whole, however the parts wrapped.
    // A ring of ring_size_ slots, zero once read, a little larger than the
    // steps ahead need (smaller stays in the cache). The kTaps slots after it
    // take what steps near its end spill over, and move to its start as
    // reading wraps.
    std::vector<uint32_t> deltas_ = std::vector<uint32_t>(kFirstRing + kTaps);
    size_t ring_size_ = kFirstRing;  // a multiple of the DC removal's blocks
    size_t start_ = 0;               // the slot of base_, as base_ in those blocks
    uint32_t level_ = 0;       // the sum of every change read
    uint32_t dc_ = 0;          // the level the high-pass removes, as at the start of a block
    int32_t block_rise_ = 0;   // the signal above it summed over the block so far, / 32
    int dc_shift_ = 0;
};

// Inline: the chip adds a fast step for nearly every noise and envelope event.

inline uint64_t StepBuffer::step_position(uint64_t time) const
{
    uint64_t elapsed = time - origin_time_;
    if (elapsed >= fast_span_)
        return position(time);
    return (origin_sample_ << kPhaseBits) + ((elapsed * to_position_) >> kScaleBits);
}

inline size_t StepBuffer::slot(size_t ahead) const
{
    const size_t at = start_ + ahead;
    return at >= ring_size_ ? at - ring_size_ : at;
}

inline uint32_t* StepBuffer::slots_for(uint64_t pos)
{
    const size_t ahead = size_t((pos >> kPhaseBits) - base_);
    if (ahead > ring_size_ - kTaps)
        grow(ahead);
    return deltas_.data() + slot(ahead);
}

inline void StepBuffer::add_fast_step(uint64_t time, int delta)
{
    uint64_t pos = step_position(time);
    uint32_t* out = slots_for(pos);
    const uint32_t whole = uint32_t(delta) << kKernelBits;
    const uint32_t late = uint32_t(delta) * (uint32_t(pos & ((1 << kPhaseBits) - 1)) << (kKernelBits - kPhaseBits));
    out[kTaps / 2 - 1] += whole - late;
    out[kTaps / 2] += late;
}

}  // namespace ym2149
