#include "emu/amiga/paula.h"

#include <algorithm>
#include <utility>

namespace amiga {

namespace {

// Below this many colour clocks DMA cannot keep up; the hardware plays no faster.
constexpr uint32_t kMinPeriod = 124;
constexpr uint64_t kIdle = UINT64_MAX / 2;
// One-pole low-pass near 3.3 kHz at 44.1 kHz, in 1/65536.
constexpr int32_t kFilterGain = 24440;
constexpr int kMaxFrames = 512;

}  // namespace

Paula::Paula(std::function<uint16_t(uint32_t)> read_word, std::function<void(int)> raise_interrupt)
    : read_word_(std::move(read_word)), raise_interrupt_(std::move(raise_interrupt))
{
    reset();
}

void Paula::reset()
{
    for (int n = 0; n < 4; n++) {
        channels_[n] = Channel{};
        buffers_[n].set_rates(clock_, kOutputRate);
        filtered_[n] = 0;
    }
    dma_mask_ = 0;
    attach_ = 0;
    filter_ = false;
}

void Paula::set_clock(uint32_t cpu_clock)
{
    clock_ = cpu_clock;
    for (ym2149::StepBuffer& b : buffers_)
        b.set_rates(clock_, kOutputRate);
}

uint32_t Paula::period_cycles(const Channel& c) const
{
    return 2 * std::max<uint32_t>(c.period, kMinPeriod);
}

void Paula::set_level(int n, int level, uint64_t at)
{
    Channel& c = channels_[n];
    // A channel that modulates another is not heard itself.
    if (attach_ & (0x11u << n))
        level = 0;
    buffers_[n].add_step(at, level - c.level);
    c.level = level;
}

void Paula::write_register(int n, int offset, uint16_t value, uint64_t now)
{
    advance(now);
    Channel& c = channels_[n];
    switch (offset) {
    case 0x0:
        c.location = (c.location & 0xFFFF) | uint32_t(value & 0x1F) << 16;
        break;
    case 0x2:
        c.location = (c.location & 0x1F0000) | (value & 0xFFFE);
        break;
    case 0x4:
        c.length = value;
        break;
    case 0x6:
        c.period = value;
        break;
    case 0x8:
        c.volume = (value & 0x40) ? 64 : (value & 0x3F);
        set_level(n, c.sample * c.volume * 2, now);
        break;
    case 0xA:
        c.data = value;
        if (!(dma_mask_ & (1u << n)) && !c.manual) {
            // Without DMA the CPU feeds words itself; the interrupt asks for the next one.
            c.manual = true;
            c.bytes_left = 2;
            c.next = now;
        }
        break;
    default:
        break;
    }
}

void Paula::start_channel(int n, uint64_t now)
{
    Channel& c = channels_[n];
    c.manual = false;
    c.remaining = 0;
    fetch(n);
    c.next = now;
}

void Paula::set_dma(unsigned enabled_mask, uint64_t now)
{
    advance(now);
    enabled_mask &= 0xF;
    for (int n = 0; n < 4; n++) {
        const unsigned bit = 1u << n;
        if ((enabled_mask & bit) && !(dma_mask_ & bit)) {
            dma_mask_ |= bit;
            start_channel(n, now);
        } else if (!(enabled_mask & bit) && (dma_mask_ & bit)) {
            dma_mask_ &= ~bit;
            channels_[n].sample = 0;
            set_level(n, 0, now);
        }
    }
}

void Paula::fetch(int n)
{
    Channel& c = channels_[n];
    if (c.remaining == 0) {
        // A new block starts: the latched registers are free for the next one.
        c.pointer = c.location;
        c.remaining = c.length ? c.length : 0x10000;
        raise_interrupt_(n);
    }
    const uint16_t word = read_word_(c.pointer);
    c.pointer = (c.pointer + 2) & 0x1FFFFE;
    c.remaining--;
    // Attached channels feed their neighbour's volume and/or period instead of sound.
    const bool to_volume = n < 3 && (attach_ & (1u << n));
    const bool to_period = n < 3 && (attach_ & (0x10u << n));
    if (to_volume || to_period) {
        Channel& next = channels_[n + 1];
        const bool volume_turn = to_volume && (!to_period || (c.remaining & 1));
        if (volume_turn)
            next.volume = (word & 0x40) ? 64 : (word & 0x3F);
        else
            next.period = word;
        c.data = 0;
    } else {
        c.data = word;
    }
    c.bytes_left = 2;
}

void Paula::emit_byte(int n)
{
    Channel& c = channels_[n];
    c.sample = int8_t(c.bytes_left == 2 ? c.data >> 8 : c.data & 0xFF);
    c.bytes_left--;
    set_level(n, c.sample * c.volume * 2, c.next);
    c.next += period_cycles(c);
    if (c.bytes_left > 0)
        return;
    if (dma_mask_ & (1u << n)) {
        fetch(n);
    } else if (c.manual) {
        c.manual = false;
        raise_interrupt_(n);
    }
}

void Paula::advance(uint64_t until)
{
    for (int n = 0; n < 4; n++) {
        Channel& c = channels_[n];
        const bool active = (dma_mask_ & (1u << n)) || c.manual;
        while (active && c.next < until && ((dma_mask_ & (1u << n)) || c.manual))
            emit_byte(n);
    }
}

uint64_t Paula::next_event(uint64_t now) const
{
    uint64_t soonest = kIdle;
    for (int n = 0; n < 4; n++) {
        const Channel& c = channels_[n];
        if ((dma_mask_ & (1u << n)) || c.manual)
            soonest = std::min(soonest, c.next > now ? c.next - now : 0);
    }
    return soonest;
}

int Paula::frames_ready(uint64_t until) const
{
    int ready = kMaxFrames;
    for (const ym2149::StepBuffer& b : buffers_)
        ready = std::min(ready, b.samples_before(until));
    return ready;
}

void Paula::read_frames(int count, int32_t (*out)[4])
{
    int16_t samples[kMaxFrames];
    count = std::min(count, kMaxFrames);
    for (int n = 0; n < 4; n++) {
        buffers_[n].read(samples, count);
        for (int i = 0; i < count; i++) {
            int32_t v = samples[i];
            if (filter_) {
                filtered_[n] += int32_t((int64_t(v - filtered_[n]) * kFilterGain) >> 16);
                v = filtered_[n];
            } else {
                filtered_[n] = v;
            }
            out[i][n] = v;
        }
    }
}

}  // namespace amiga
