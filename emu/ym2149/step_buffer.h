// Band-limited synthesis of a signal that changes in steps.
//
// A source tells the buffer at which clock cycle its output level changed and
// by how much; the buffer adds a band-limited step (a windowed-sinc kernel,
// 256 sub-sample phases) at that exact time, so tones above half the output
// rate fade out instead of folding back as whistles. Reading integrates the
// steps into 16-bit samples. Only integer arithmetic after construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ym2149 {

class StepBuffer {
public:
    static constexpr int kTaps = 24;  // samples one step is spread over

    // clock: cycles per second of the times given to add_step; rate: output
    // samples per second. Both non-zero; clears the buffer.
    void set_rates(uint32_t clock, uint32_t rate);
    // Forgets all steps and samples; time 0 becomes sample 0.
    void clear();

    // The level changes by delta at clock cycle `time`. Times never go back
    // before the start of a sample already read.
    void add_step(uint64_t time, int delta);
    // Samples complete once every step before clock cycle `time` is added.
    int samples_before(uint64_t time) const;
    // The first clock cycle by which `count` more samples are complete.
    uint64_t time_for(int count) const;
    // Moves up to `count` complete samples (see samples_before) to out.
    void read(int16_t* out, int count);

    // Samples read so far.
    uint64_t samples_read() const { return base_; }

private:
    uint64_t position(uint64_t time) const;  // in 1/256 samples since origin_time_
    void move_origin();

    uint32_t clock_ = 1;
    uint32_t rate_ = 1;
    // Whole seconds are exact in both units; positions are kept relative to
    // the last whole second so the products stay small however long it runs.
    uint64_t origin_time_ = 0;
    uint64_t origin_sample_ = 0;
    uint64_t base_ = 0;       // index of deltas_[0]
    std::vector<int64_t> deltas_;  // kernel-scaled changes, one per sample
    size_t filled_ = 0;            // deltas_ past this are zero
    int64_t level_ = 0;       // running sum of the deltas read
};

}  // namespace ym2149
