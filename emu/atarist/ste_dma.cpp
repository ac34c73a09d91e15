#include "emu/atarist/ste_dma.h"

#include <cstring>

namespace atarist {

namespace {

constexpr uint32_t kControl = 0x01, kStart = 0x03, kCounter = 0x09, kFrameEnd = 0x0F, kMode = 0x21;
constexpr uint8_t kPlay = 0x01, kLoop = 0x02, kMono = 0x80;
constexpr uint32_t kRates[4] = {6258, 12517, 25033, 50066};
constexpr size_t kMaxQueued = 4096;  // output frames not yet mixed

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
    output_.clear();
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

int SteDma::advance(uint32_t cycles)
{
    sample_phase_ += uint64_t(cycles) * rate();
    output_phase_ += uint64_t(cycles) * output_rate_;
    uint32_t samples = uint32_t(sample_phase_ / cpu_clock_);
    uint32_t outputs = uint32_t(output_phase_ / cpu_clock_);
    sample_phase_ %= cpu_clock_;
    output_phase_ %= cpu_clock_;
    int frame_ends = 0;
    // Spread the samples of this stretch over its output periods.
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
        const int left = summed_ ? sum_left_ / summed_ : left_;
        const int right = summed_ ? sum_right_ / summed_ : right_;
        sum_left_ = sum_right_ = summed_ = 0;
        if (output_.size() < kMaxQueued)
            output_.push_back({int16_t(left * kLevelScale), int16_t(right * kLevelScale)});
    }
    return frame_ends;
}

void SteDma::next_output(int& left, int& right)
{
    if (output_.empty()) {
        left = left_ * kLevelScale;
        right = right_ * kLevelScale;
        return;
    }
    left = output_.front().left;
    right = output_.front().right;
    output_.pop_front();
}

}  // namespace atarist
