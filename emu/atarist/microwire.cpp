#include "emu/atarist/microwire.h"

#include <cmath>

namespace atarist {

namespace {

constexpr int kLmcAddress = 2;  // the two address bits that pick the LMC1992
constexpr int kUnity = 4096;

int decibels_to_gain(int db)
{
    return int(std::lround(kUnity * std::pow(10.0, db / 20.0)));
}

}  // namespace

void Microwire::reset()
{
    data_ = mask_ = 0;
    shift_start_ = 0;
    command_due_ = false;
    master_ = 40;
    left_ = right_ = 20;
    mix_ = 1;
    update_gains();
}

uint16_t Microwire::rotated(uint16_t value, uint64_t now) const
{
    if (!busy(now))
        return value;
    const unsigned bits = unsigned((now - shift_start_) / kCyclesPerBit);
    return uint16_t(value << bits | value >> (16 - bits));
}

uint8_t Microwire::read(uint32_t offset, uint64_t now) const
{
    const uint16_t word = rotated(offset < kMask ? data_ : mask_, now);
    return uint8_t(offset & 1 ? word : word >> 8);
}

void Microwire::write(uint32_t offset, uint8_t value, uint64_t now)
{
    update(now);
    uint16_t& word = offset < kMask ? data_ : mask_;
    word = offset & 1 ? uint16_t((word & 0xFF00) | value) : uint16_t((word & 0x00FF) | value << 8);
    // The low byte completes a word written to the data register: it goes
    // out, cutting short a word still going.
    if (offset == kData + 1) {
        shift_start_ = now;
        command_due_ = true;
    }
}

void Microwire::update(uint64_t now)
{
    if (!command_due_ || busy(now))
        return;
    command_due_ = false;
    command(data_, mask_);
}

// The bits under the mask, first bit out first; the LMC1992 takes the last
// eleven: two address bits, three of register, six of data.
void Microwire::command(uint16_t data, uint16_t mask)
{
    uint32_t bits = 0;
    for (int bit = 15; bit >= 0; bit--)
        if (mask & (1 << bit))
            bits = bits << 1 | ((data >> bit) & 1);
    if ((bits >> 9 & 3) != kLmcAddress)
        return;
    const int value = int(bits & 0x3F);
    switch (bits >> 6 & 7) {
    case 0: mix_ = value & 3; break;
    case 3: master_ = value > 40 ? 40 : value; break;
    case 4: right_ = value > 20 ? 20 : value; break;
    case 5: left_ = value > 20 ? 20 : value; break;
    default: return;  // bass and treble: the tone stays flat
    }
    update_gains();
}

// Master 0..40 and sides 0..20 are 2 dB steps up to 0 dB; mix 0 takes the
// YM 12 dB down, 1 at full level, 2 not at all.
void Microwire::update_gains()
{
    ym_gain_ = mix_ == 0 ? decibels_to_gain(-12) : mix_ == 1 ? kUnity : 0;
    left_gain_ = decibels_to_gain(2 * (master_ - 40) + 2 * (left_ - 20));
    right_gain_ = decibels_to_gain(2 * (master_ - 40) + 2 * (right_ - 20));
}

}  // namespace atarist
