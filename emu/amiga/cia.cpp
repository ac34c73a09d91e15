#include "emu/amiga/cia.h"

#include <algorithm>
#include <utility>

namespace amiga {

namespace {

constexpr uint8_t kStart = 0x01, kOneShot = 0x08, kLoad = 0x10;
constexpr uint32_t kNever = UINT32_MAX / 2;

}  // namespace

Cia::Cia(std::function<void()> interrupt) : interrupt_(std::move(interrupt))
{
    reset();
}

void Cia::reset()
{
    a_ = Timer{};
    b_ = Timer{};
    phase_ = 0;
    icr_ = mask_ = 0;
    pra_ = prb_ = 0xFF;
    ddra_ = ddrb_ = sdr_ = 0;
    tod_ = alarm_ = tod_latch_ = 0;
    tod_latched_ = false;
    tod_running_ = true;
}

void Cia::request(uint8_t bits)
{
    icr_ |= bits;
    if (icr_ & mask_ & 0x1F)
        interrupt_();
}

void Cia::underflow_a()
{
    a_.counter = a_.latch;
    if (a_.control & kOneShot)
        a_.control &= uint8_t(~kStart);
    request(0x01);
    if ((b_.control & 0x61) == 0x41)
        count_b(1);
}

void Cia::underflow_b()
{
    b_.counter = b_.latch;
    if (b_.control & kOneShot)
        b_.control &= uint8_t(~kStart);
    request(0x02);
}

void Cia::count_b(uint32_t ticks)
{
    while (ticks > 0 && (b_.control & kStart)) {
        if (ticks <= b_.counter) {
            b_.counter = uint16_t(b_.counter - ticks);
            return;
        }
        // Counting through zero to the underflow takes counter + 1 ticks.
        ticks -= uint32_t(b_.counter) + 1;
        underflow_b();
    }
}

void Cia::advance(uint32_t cycles)
{
    phase_ += cycles;
    uint32_t ticks = phase_ / kCyclesPerTick;
    phase_ %= kCyclesPerTick;
    // Timer A first, one underflow at a time, as it may clock timer B.
    uint32_t left = ticks;
    while (left > 0 && a_counts()) {
        if (left <= a_.counter) {
            a_.counter = uint16_t(a_.counter - left);
            break;
        }
        left -= uint32_t(a_.counter) + 1;
        underflow_a();
    }
    if (b_counts())
        count_b(ticks);
}

uint32_t Cia::next_event() const
{
    uint32_t ticks = kNever;
    if (a_counts())
        ticks = uint32_t(a_.counter) + 1;
    if (b_counts())
        ticks = std::min(ticks, uint32_t(b_.counter) + 1);
    if (ticks == kNever)
        return kNever;
    return ticks * kCyclesPerTick - phase_;
}

void Cia::tod_pulse()
{
    if (!tod_running_)
        return;
    tod_ = (tod_ + 1) & 0xFFFFFF;
    if (tod_ == alarm_)
        request(0x04);
}

uint8_t Cia::read(int reg)
{
    switch (reg & 0xF) {
    case 0x0: return uint8_t((pra_ & ddra_) | ~ddra_);
    case 0x1: return uint8_t((prb_ & ddrb_) | ~ddrb_);
    case 0x2: return ddra_;
    case 0x3: return ddrb_;
    case 0x4: return uint8_t(a_.counter);
    case 0x5: return uint8_t(a_.counter >> 8);
    case 0x6: return uint8_t(b_.counter);
    case 0x7: return uint8_t(b_.counter >> 8);
    case 0x8: {
        const uint32_t value = tod_latched_ ? tod_latch_ : tod_;
        tod_latched_ = false;
        return uint8_t(value);
    }
    case 0x9: return uint8_t((tod_latched_ ? tod_latch_ : tod_) >> 8);
    case 0xA:
        // Reading the high byte freezes the count until the low byte is read.
        tod_latch_ = tod_;
        tod_latched_ = true;
        return uint8_t(tod_ >> 16);
    case 0xC: return sdr_;
    case 0xD: {
        uint8_t value = icr_ & 0x1F;
        if (icr_ & mask_ & 0x1F)
            value |= 0x80;
        icr_ = 0;
        return value;
    }
    case 0xE: return a_.control & uint8_t(~kLoad);
    case 0xF: return b_.control & uint8_t(~kLoad);
    default: return 0xFF;
    }
}

void Cia::write(int reg, uint8_t value)
{
    const bool alarm = b_.control & 0x80;
    switch (reg & 0xF) {
    case 0x0: pra_ = value; break;
    case 0x1: prb_ = value; break;
    case 0x2: ddra_ = value; break;
    case 0x3: ddrb_ = value; break;
    case 0x4: a_.latch = uint16_t((a_.latch & 0xFF00) | value); break;
    case 0x6: b_.latch = uint16_t((b_.latch & 0xFF00) | value); break;
    case 0x5:
    case 0x7: {
        Timer& t = (reg & 0xF) == 0x5 ? a_ : b_;
        t.latch = uint16_t((t.latch & 0x00FF) | value << 8);
        // A stopped timer loads at once; a one-shot timer also starts.
        if (!(t.control & kStart))
            t.counter = t.latch;
        if (t.control & kOneShot)
            t.control |= kStart;
        break;
    }
    case 0x8:
        if (alarm) alarm_ = (alarm_ & 0xFFFF00) | value;
        else { tod_ = (tod_ & 0xFFFF00) | value; tod_running_ = true; }
        break;
    case 0x9:
        if (alarm) alarm_ = (alarm_ & 0xFF00FF) | uint32_t(value) << 8;
        else tod_ = (tod_ & 0xFF00FF) | uint32_t(value) << 8;
        break;
    case 0xA:
        if (alarm) alarm_ = (alarm_ & 0x00FFFF) | uint32_t(value) << 16;
        else { tod_ = (tod_ & 0x00FFFF) | uint32_t(value) << 16; tod_running_ = false; }
        break;
    case 0xC: sdr_ = value; break;
    case 0xD:
        if (value & 0x80) mask_ |= value & 0x1F;
        else mask_ &= uint8_t(~value);
        if (icr_ & mask_ & 0x1F)
            interrupt_();
        break;
    case 0xE:
    case 0xF: {
        Timer& t = (reg & 0xF) == 0xE ? a_ : b_;
        t.control = value;
        if (value & kLoad)
            t.counter = t.latch;
        t.control &= uint8_t(~kLoad);
        break;
    }
    default: break;
    }
}

}  // namespace amiga
