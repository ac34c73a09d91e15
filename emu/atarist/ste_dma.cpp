#include "emu/atarist/ste_dma.h"

#include <cstring>

#include "emu/atarist/divide.h"

namespace atarist {

namespace {

constexpr uint32_t kControl = 0x01, kStart = 0x03, kCounter = 0x09, kFrameEnd = 0x0F, kMode = 0x21;
constexpr uint8_t kPlay = 0x01, kLoop = 0x02, kMono = 0x80;
constexpr uint32_t kRates[4] = {6258, 12517, 25033, 50066};

}  // namespace

SteDma::SteDma(const uint8_t* ram, uint32_t ram_size, uint32_t cpu_clock, uint32_t output_rate)
    : ram_(ram), ram_size_(ram_size), cpu_clock_(cpu_clock), output_rate_(output_rate)
{
    reset();
}

void SteDma::reset()
{
    std::memset(regs_, 0, sizeof regs_);
    counter_ = frame_end_ = 0;
    left_ = right_ = 0;
    sample_phase_ = output_phase_ = 0;
    sum_left_ = sum_right_ = summed_ = 0;
    first_ = queued_ = 0;
}

// A 24-bit address from the high, middle and low bytes at offset, +2, +4.
uint32_t SteDma::address(uint32_t offset) const
{
    return uint32_t(regs_[offset]) << 16 | uint32_t(regs_[offset + 2]) << 8 | (regs_[offset + 4] & 0xFE);
}

uint32_t SteDma::rate() const
{
    return kRates[regs_[kMode] & 3];
}

uint8_t SteDma::read(uint32_t offset) const
{
    if (offset >= kCounter && offset <= kCounter + 4 && (offset & 1))
        return uint8_t(counter_ >> (8 * (2 - (offset - kCounter) / 2)));
    return offset < sizeof regs_ ? regs_[offset] : 0;
}

void SteDma::write(uint32_t offset, uint8_t value)
{
    if (offset >= sizeof regs_ || (offset >= kCounter && offset <= kCounter + 4))
        return;
    const bool was_playing = regs_[kControl] & kPlay;
    regs_[offset] = value;
    if (offset == kControl && !was_playing && (value & kPlay)) {
        counter_ = address(kStart);
        frame_end_ = address(kFrameEnd);
    }
}

bool SteDma::fetch()
{
    if (!(regs_[kControl] & kPlay))
        return false;
    const bool mono = regs_[kMode] & kMono;
    auto byte = [this](uint32_t at) { return at < ram_size_ ? int(int8_t(ram_[at])) : 0; };
    left_ = byte(counter_);
    right_ = mono ? left_ : byte(counter_ + 1);
    counter_ = (counter_ + (mono ? 1 : 2)) & 0xFFFFFF;
    if (counter_ < frame_end_)
        return false;
    if (regs_[kControl] & kLoop) {
        counter_ = address(kStart);
        frame_end_ = address(kFrameEnd);
    } else {
        regs_[kControl] &= uint8_t(~kPlay);
        left_ = right_ = 0;
    }
    return true;
}

uint32_t SteDma::periods(uint32_t& phase, uint32_t cycles, uint32_t rate) const
{
    const uint64_t total = phase + uint64_t(cycles) * rate;
    // Most stretches are shorter than two periods: no division for them.
    if (total < cpu_clock_) {
        phase = uint32_t(total);
        return 0;
    }
    if (total < 2 * uint64_t(cpu_clock_)) {
        phase = uint32_t(total - cpu_clock_);
        return 1;
    }
    const uint64_t ended = divide(total, cpu_clock_);
    phase = uint32_t(total - ended * cpu_clock_);
    return uint32_t(ended);
}

int SteDma::advance(uint32_t cycles)
{
    const uint32_t samples = periods(sample_phase_, cycles, rate());
    const uint32_t outputs = periods(output_phase_, cycles, output_rate_);
    if (regs_[kControl] & kPlay)
        return play(samples, outputs);
    hold(samples, outputs);
    return 0;
}

// Spreads the samples of a stretch over its output periods.
int SteDma::play(uint32_t samples, uint32_t outputs)
{
    int frame_ends = 0;
    while (samples > 0 || outputs > 0) {
        const uint32_t now = outputs ? (samples + outputs - 1) / outputs : samples;
        for (uint32_t i = 0; i < now && samples > 0; i++, samples--) {
            frame_ends += fetch();
            sum_left_ += left_;
            sum_right_ += right_;
            summed_++;
        }
        if (outputs == 0)
            break;
        outputs--;
        queue_average();
    }
    return frame_ends;
}

// Stopped, the last sample played goes on: every output is that sample but
// the first, when samples of another were summed for it.
void SteDma::hold(uint32_t samples, uint32_t outputs)
{
    if (outputs == 0) {
        add(samples);
        return;
    }
    if (sum_left_ != summed_ * left_ || sum_right_ != summed_ * right_) {
        add((samples + outputs - 1) / outputs);
        queue_average();
        outputs--;
    }
    sum_left_ = sum_right_ = summed_ = 0;
    for (; outputs > 0 && queued_ < kMaxQueued; outputs--)
        queue(left_, right_);
}

// Sums the sample playing `count` times.
void SteDma::add(uint32_t count)
{
    sum_left_ += int(count) * left_;
    sum_right_ += int(count) * right_;
    summed_ += int(count);
}

// The average of the samples summed since the last output, or the sample
// playing when none was.
void SteDma::queue_average()
{
    if (summed_)
        queue(sum_left_ / summed_, sum_right_ / summed_);
    else
        queue(left_, right_);
    sum_left_ = sum_right_ = summed_ = 0;
}

void SteDma::queue(int left, int right)
{
    if (queued_ < kMaxQueued)
        output_[(first_ + queued_++) % kMaxQueued] = {int16_t(left * kLevelScale), int16_t(right * kLevelScale)};
}

void SteDma::next_output(int& left, int& right)
{
    if (queued_ == 0) {
        left = left_ * kLevelScale;
        right = right_ * kLevelScale;
        return;
    }
    left = output_[first_].left;
    right = output_[first_].right;
    first_ = (first_ + 1) % kMaxQueued;
    queued_--;
}

}  // namespace atarist
