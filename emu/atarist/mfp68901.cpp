#include "emu/atarist/mfp68901.h"

#include <cstring>

#include "emu/atarist/divide.h"

namespace atarist {

namespace {
// Register numbers.
constexpr int kAer = 1, kIera = 3, kIerb = 4, kIpra = 5, kIprb = 6, kIsra = 7, kIsrb = 8, kVr = 11, kTacr = 12,
              kTbcr = 13, kTcdcr = 14, kTadr = 15, kTbdr = 16, kTcdr = 17, kTddr = 18;
constexpr uint8_t kSoftwareEoi = 0x08;
}  // namespace

void Mfp68901::reset()
{
    std::memset(regs_, 0, sizeof regs_);
    pending_ = in_service_ = 0;
    const int channels[4] = {kTimerA, kTimerB, kTimerC, kTimerD};
    const uint8_t edge_bits[4] = {0x10, 0x08, 0, 0};
    for (int i = 0; i < 4; i++) {
        timers_[i] = Timer{};
        timers_[i].channel = channels[i];
        timers_[i].counter = 256;
        timers_[i].active_edge_bit = edge_bits[i];
    }
    next_event_ = deferred_ = 0;
    quiet_ticks_ = UINT32_MAX;
}

uint32_t Mfp68901::prescale(uint8_t mode)
{
    static const uint32_t kDivisors[8] = {0, 4, 10, 16, 50, 64, 100, 200};
    return kDivisors[mode & 7];
}

uint8_t Mfp68901::read(int reg)
{
    switch (reg) {
    case kIpra: return uint8_t(pending_ >> 8);
    case kIprb: return uint8_t(pending_);
    case kIsra: return uint8_t(in_service_ >> 8);
    case kIsrb: return uint8_t(in_service_);
    case kTadr: case kTbdr: case kTcdr: case kTddr:
        catch_up();
        return uint8_t(timers_[reg - kTadr].counter);
    default:
        return reg >= 0 && reg < kRegisters ? regs_[reg] : 0xFF;
    }
}

void Mfp68901::write(int reg, uint8_t value)
{
    if (reg < 0 || reg >= kRegisters)
        return;
    // The edge register and the timers' own change how they count.
    const bool timing = reg == kAer || (reg >= kTacr && reg <= kTddr);
    if (timing)
        catch_up();
    write_register(reg, value);
    if (timing)
        find_next_event();
}

void Mfp68901::write_register(int reg, uint8_t value)
{
    switch (reg) {
    case kIera:
    case kIerb:
        regs_[reg] = value;
        // Disabling a channel also drops its pending request.
        pending_ &= enabled();
        return;
    case kIpra: pending_ &= uint16_t(value << 8 | 0xFF); return;
    case kIprb: pending_ &= uint16_t(0xFF00 | value); return;
    case kIsra: in_service_ &= uint16_t(value << 8 | 0xFF); return;
    case kIsrb: in_service_ &= uint16_t(0xFF00 | value); return;
    case kVr:
        // Automatic end of interrupt keeps no channel in service.
        if (!(value & kSoftwareEoi))
            in_service_ = 0;
        break;
    case kTacr: set_control(timers_[0], value & 0x0F); break;
    case kTbcr: set_control(timers_[1], value & 0x0F); break;
    case kTcdcr:
        set_control(timers_[2], (value >> 4) & 7);
        set_control(timers_[3], value & 7);
        break;
    case kTadr: case kTbdr: case kTcdr: case kTddr: {
        Timer& t = timers_[reg - kTadr];
        t.data = value;
        // A stopped timer, or one counting events, loads the new value at once.
        if ((t.control & 7) == 0)
            t.counter = value ? value : 256;
        break;
    }
    default: break;
    }
    regs_[reg] = value;
}

// A timer that starts counts its first period whole: its prescaler starts
// from 0 too.
void Mfp68901::set_control(Timer& t, uint8_t control)
{
    if (t.control == 0 && control != 0)
        t.phase = 0;
    t.control = control;
}

void Mfp68901::set_pending(int channel)
{
    if (enabled() & (1u << channel))
        pending_ |= uint16_t(1u << channel);
}

// Delay modes count the prescaled clock; pulse-width modes (9-15) count it
// while the input is active: high with the timer's active edge bit set, low
// with it clear. Event mode (8) counts no clock.
uint32_t Mfp68901::divisor(const Timer& t) const
{
    if (t.control > kEventCount && t.input_high != bool(regs_[kAer] & t.active_edge_bit))
        return 0;
    return prescale(t.control);
}

void Mfp68901::advance_timer(Timer& t, uint64_t ticks)
{
    const uint32_t divisor = this->divisor(t);
    if (divisor == 0)
        return;
    const uint64_t total = uint64_t(t.phase) + ticks;
    uint64_t steps = divide(total, divisor);
    t.phase = uint32_t(total - steps * divisor);
    const uint32_t reload = t.data ? t.data : 256;
    while (steps > 0) {
        if (steps < t.counter) {
            t.counter -= uint32_t(steps);
            return;
        }
        steps -= t.counter;
        t.counter = reload;
        set_pending(t.channel);
        // Many periods at once only need the one request.
        steps -= divide(steps, reload) * reload;
    }
}

void Mfp68901::timer_a_event()
{
    count_event(timers_[0]);
}

void Mfp68901::timer_b_event()
{
    count_event(timers_[1]);
}

void Mfp68901::count_event(Timer& t)
{
    if (t.control != kEventCount)
        return;
    if (--t.counter == 0) {
        t.counter = t.data ? t.data : 256;
        set_pending(t.channel);
    }
}

void Mfp68901::set_timer_input(int timer, bool high)
{
    Timer& t = timers_[timer];
    if (t.input_high == high)
        return;
    // The level only gates the clock in the pulse-width modes.
    const bool gates = t.control > kEventCount;
    if (gates)
        catch_up();
    t.input_high = high;
    if (gates)
        find_next_event();
}

void Mfp68901::advance(uint32_t ticks)
{
    if (ticks < quiet_ticks_) {
        quiet_ticks_ -= ticks;
        if (next_event_)
            next_event_ -= ticks;
        deferred_ += ticks;
        return;
    }
    count(uint64_t(deferred_) + ticks);
    find_next_event();
}

void Mfp68901::catch_up()
{
    if (deferred_)
        count(deferred_);
}

void Mfp68901::count(uint64_t ticks)
{
    for (Timer& t : timers_)
        advance_timer(t, ticks);
    deferred_ = 0;
}

uint32_t Mfp68901::ticks_to_zero(const Timer& t) const
{
    const uint32_t divisor = this->divisor(t);
    if (divisor == 0)
        return 0;
    return t.counter * divisor - t.phase;
}

void Mfp68901::find_next_event()
{
    next_event_ = 0;
    bool settled = true;
    for (const Timer& t : timers_) {
        // A timer whose prescaler changed as it ran counts what it had at
        // the next advance, however short.
        const uint32_t divisor = this->divisor(t);
        if (divisor && t.phase >= divisor)
            settled = false;
        const uint32_t ticks = ticks_to_zero(t);
        if (ticks && (next_event_ == 0 || ticks < next_event_))
            next_event_ = ticks;
    }
    quiet_ticks_ = !settled ? 0 : next_event_ ? next_event_ : UINT32_MAX;
}

bool Mfp68901::interrupt_requested() const
{
    const uint16_t ready = pending_ & masked();
    if (!ready)
        return false;
    // Only a channel above every one in service may interrupt.
    int highest = 15;
    while (!(ready & (1u << highest)))
        highest--;
    return (in_service_ >> highest) == 0;
}

int Mfp68901::acknowledge()
{
    if (!interrupt_requested())
        return -1;
    const uint16_t ready = pending_ & masked();
    int channel = 15;
    while (!(ready & (1u << channel)))
        channel--;
    pending_ &= uint16_t(~(1u << channel));
    if (regs_[kVr] & kSoftwareEoi)
        in_service_ |= uint16_t(1u << channel);
    return (regs_[kVr] & 0xF0) | channel;
}

}  // namespace atarist
