#include "emu/ym2149/ym2149.h"

#include <algorithm>
#include <array>
#include <limits>

namespace ym2149 {

namespace {

// Bits each register has; the rest read back as 0.
constexpr uint8_t kRegisterMask[kRegisters] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                               0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

constexpr int kMaxAmplitude = 8191;  // one channel at level 31; three fit in 16 bits

// The DAC steps by about 1.5 dB per 5-bit level; level 0 is silent.
constexpr std::array<int, 32> make_amplitudes()
{
    std::array<int, 32> table{};
    int64_t value = int64_t(kMaxAmplitude) * 10000;
    for (int level = 31; level > 0; --level) {
        table[size_t(level)] = int((value + 5000) / 10000);
        value = value * 8414 / 10000;  // 10^(-1.5/20)
    }
    return table;
}
constexpr std::array<int, 32> kAmplitudes = make_amplitudes();

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
constexpr int kDcFraction = 12;
constexpr int kDcShift = 10;  // about 7 Hz at 44100 Hz

// A period register of 0 counts like 1.
uint32_t period_cycles(uint32_t value, uint32_t cycles_per_count)
{
    return (value ? value : 1) * cycles_per_count;
}

// Edges of a generator that ran unseen before `now`: how many were due.
uint64_t due_edges(uint64_t next, uint32_t period, uint64_t now)
{
    return next < now ? (now - 1 - next) / period + 1 : 0;
}

// A generator's period changed: its counter goes on from the last edge, and
// one already past the new period fires at once.
uint64_t rescheduled(uint64_t next, uint32_t old_period, uint32_t new_period, uint64_t now)
{
    uint64_t next_edge = next - old_period + new_period;
    return next_edge < now ? now : next_edge;
}

}  // namespace

int Chip::amplitude(int level)
{
    return kAmplitudes[size_t(level & 31)];
}

void Chip::Envelope::restart(uint8_t new_shape)
{
    shape = new_shape & 0x0F;
    step = 0;
    holding = false;
    invert = (shape & 4) ? 0 : 31;
}

void Chip::Envelope::advance(uint64_t steps)
{
    const bool cont = shape & 8, alternate = shape & 2, hold = shape & 1;
    if (cont && !hold)
        steps %= 64;  // the shape repeats every two cycles
    while (steps > 0 && !holding) {
        uint64_t left = uint64_t(32 - step);
        if (steps < left) {
            step += int(steps);
            return;
        }
        steps -= left;
        step = 0;
        int last = 31 ^ invert;
        if (!cont) {
            holding = true;
            held = 0;
        } else if (hold) {
            holding = true;
            held = alternate ? 31 - last : last;
        } else if (alternate) {
            invert ^= 31;
        }
    }
}

Chip::Chip(uint32_t master_clock, uint32_t output_rate)
    : clock_(master_clock ? master_clock : kAtariStClock), output_rate_(output_rate ? output_rate : 44100)
{
    steps_.set_rates(clock_, output_rate_);
    reset();
}

void Chip::reset()
{
    std::fill(std::begin(regs_), std::end(regs_), 0);
    now_ = 0;
    for (Tone& tone : tones_)
        tone = Tone{};
    noise_ = Noise{};
    envelope_ = Envelope{};
    envelope_.restart(0);
    output_ = 0;
    dc_ = 0;
    refresh_amplitudes();
    steps_.clear();
}

bool Chip::envelope_used() const
{
    return !envelope_.holding && ((regs_[8] | regs_[9] | regs_[10]) & 0x10);
}

void Chip::catch_up()
{
    for (int ch = 0; ch < 3; ++ch) {
        Tone& tone = tones_[ch];
        if (tone_on(ch))
            continue;
        uint64_t edges = due_edges(tone.next, tone.half, now_);
        tone.bit ^= int(edges & 1);
        tone.next += edges * tone.half;
    }
    // Unheard noise keeps its timing but not its sequence.
    if (!noise_used())
        noise_.next += due_edges(noise_.next, noise_.period, now_) * noise_.period;
    if (!envelope_used()) {
        uint64_t steps = due_edges(envelope_.next, envelope_.period, now_);
        envelope_.advance(steps);
        envelope_.next += steps * envelope_.period;
        refresh_amplitudes();
    }
}

void Chip::set_tone_period(int ch)
{
    Tone& tone = tones_[ch];
    uint32_t half = period_cycles(regs_[2 * ch] | uint32_t(regs_[2 * ch + 1]) << 8, 8);
    tone.next = rescheduled(tone.next, tone.half, half, now_);
    tone.half = half;
}

void Chip::write_register(int reg, uint8_t value)
{
    if (reg < 0 || reg >= kRegisters)
        return;
    catch_up();
    regs_[reg] = value & kRegisterMask[reg];
    switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5:
        set_tone_period(reg / 2);
        break;
    case 6: {
        uint32_t period = period_cycles(regs_[6], 16);
        noise_.next = rescheduled(noise_.next, noise_.period, period, now_);
        noise_.period = period;
        break;
    }
    case 11: case 12: {
        uint32_t period = period_cycles(regs_[11] | uint32_t(regs_[12]) << 8, 8);
        envelope_.next = rescheduled(envelope_.next, envelope_.period, period, now_);
        envelope_.period = period;
        break;
    }
    case 13:
        envelope_.restart(regs_[13]);
        envelope_.next = now_ + envelope_.period;
        break;
    default:
        break;
    }
    refresh_amplitudes();
    update_output();
}

uint8_t Chip::read_register(int reg) const
{
    return reg >= 0 && reg < kRegisters ? regs_[reg] : 0;
}

int Chip::channel_level(int ch) const
{
    uint8_t volume = regs_[8 + (ch % 3)];
    if (volume & 0x10)
        return envelope_.level();
    volume &= 0x0F;
    return volume ? 2 * volume + 1 : 0;
}

void Chip::refresh_amplitudes()
{
    for (int ch = 0; ch < 3; ++ch)
        amplitudes_[ch] = kAmplitudes[size_t(channel_level(ch))];
}

int Chip::output_value() const
{
    // A channel is heard while its tone and its noise are high or switched off.
    const int noise_open = (noise_.lfsr & 1) ? 7 : (regs_[7] >> 3) & 7;
    const int tone_bits = tones_[0].bit | tones_[1].bit << 1 | tones_[2].bit << 2;
    const int open = (tone_bits | regs_[7]) & noise_open;
    return ((open & 1) ? amplitudes_[0] : 0) + ((open & 2) ? amplitudes_[1] : 0) + ((open & 4) ? amplitudes_[2] : 0);
}

void Chip::update_output()
{
    int value = output_value();
    if (value != output_) {
        steps_.add_step(now_, value - output_);
        output_ = value;
    }
}

void Chip::run_until(uint64_t end)
{
    // Register writes happen between runs, so what is heard stays the same
    // within one; only the envelope can come to rest.
    const int tones_heard = ~regs_[7] & 7;
    const bool noise_heard = noise_used();
    bool envelope_heard = envelope_used();
    for (;;) {
        uint64_t t = kNever;
        for (int ch = 0; ch < 3; ++ch)
            if ((tones_heard >> ch & 1) && tones_[ch].next < t)
                t = tones_[ch].next;
        if (noise_heard && noise_.next < t)
            t = noise_.next;
        if (envelope_heard && envelope_.next < t)
            t = envelope_.next;
        if (t >= end)
            break;
        now_ = t;
        for (int ch = 0; ch < 3; ++ch) {
            Tone& tone = tones_[ch];
            if ((tones_heard >> ch & 1) && tone.next == t) {
                tone.bit ^= 1;
                tone.next += tone.half;
            }
        }
        if (noise_heard && noise_.next == t) {
            uint32_t feedback = (noise_.lfsr ^ (noise_.lfsr >> 3)) & 1;
            noise_.lfsr = (noise_.lfsr >> 1) | (feedback << 16);
            noise_.next += noise_.period;
        }
        if (envelope_heard && envelope_.next == t) {
            envelope_.advance(1);
            envelope_.next += envelope_.period;
            refresh_amplitudes();
            envelope_heard = envelope_used();
        }
        update_output();
    }
    if (end > now_)
        now_ = end;
    catch_up();
}

void Chip::run(uint32_t cycles)
{
    run_until(now_ + cycles);
}

int Chip::samples_ready() const
{
    return steps_.samples_before(now_);
}

int Chip::read_samples(int16_t* out, int max)
{
    int count = std::min(max, samples_ready());
    if (count <= 0)
        return 0;
    steps_.read(out, count);
    for (int i = 0; i < count; ++i) {
        int32_t x = out[i];
        dc_ += (x * (1 << kDcFraction) - dc_) >> kDcShift;
        out[i] = int16_t(std::clamp(x - (dc_ >> kDcFraction), int32_t(INT16_MIN), int32_t(INT16_MAX)));
    }
    return count;
}

void Chip::render(int16_t* out, int count)
{
    if (count <= 0)
        return;
    if (samples_ready() < count)
        run_until(steps_.time_for(count));
    read_samples(out, count);
}

}  // namespace ym2149
