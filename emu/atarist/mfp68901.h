// The MC68901 multi-function peripheral of the Atari ST: its four timers with
// their prescalers, and the interrupt registers (enable, pending, in-service,
// mask, vector). Timers A and B also count edges of their inputs (event mode)
// or the prescaled clock only while their input is at the level the active
// edge register's bit 4 (A) or 3 (B) makes active (pulse-width modes). The
// serial port and the GPIP lines are not modelled; their registers read back
// what was written.
#pragma once

#include <cstdint>

namespace atarist {

class Mfp68901 {
  public:
    static constexpr uint32_t kClock = 2457600;  // timer clock in Hz
    static constexpr int kRegisters = 24;
    // Interrupt channels of the timers (15 is the highest priority).
    static constexpr int kTimerA = 13, kTimerB = 8, kTimerC = 5, kTimerD = 4;

    Mfp68901() { reset(); }
    void reset();

    // Registers by number (address 0xFFFA01 + 2 * reg).
    uint8_t read(int reg);
    void write(int reg, uint8_t value);

    // Advances the timers by `ticks` of the timer clock.
    void advance(uint32_t ticks);
    // One edge on timer A's event input (the STE's DMA frame end): counts
    // when timer A is in event-count mode.
    void timer_a_event();
    // One edge on timer B's event input (the end of a displayed line).
    void timer_b_event();
    bool timer_b_counts_events() const { return timers_[1].control == kEventCount; }
    bool timer_b_measures_pulses() const { return timers_[1].control > kEventCount; }
    // The level of timer A's (0) or B's (1) input; both start high.
    void set_timer_input(int timer, bool high);
    // Timer-clock ticks until the next timer reaches 0, or 0 when none runs.
    uint32_t ticks_to_next_event() const { return next_event_; }

    // Whether an enabled, unmasked interrupt is pending above what is in
    // service: the CPU then sees interrupt level 6.
    bool interrupt_requested() const;
    // The CPU takes the interrupt: the vector number (vector base + channel),
    // the pending bit cleared and, in software end-of-interrupt mode, the
    // in-service bit set. -1 when nothing is pending.
    int acknowledge();

  private:
    static constexpr uint8_t kEventCount = 8;
    struct Timer {
        uint8_t control = 0;  // prescaler mode 0..7 (0 = stopped)
        uint8_t data = 0;     // reload value (0 counts 256)
        uint32_t counter = 0; // current count
        uint32_t phase = 0;   // timer-clock ticks into the current prescale step
        int channel = 0;
        bool input_high = true;
        uint8_t active_edge_bit = 0;  // its bit in the active edge register
    };
    static uint32_t prescale(uint8_t mode);
    // Timer-clock ticks per count while the timer counts now, else 0.
    uint32_t divisor(const Timer& t) const;
    void write_register(int reg, uint8_t value);
    static void set_control(Timer& t, uint8_t control);
    void set_pending(int channel);
    uint16_t enabled() const { return uint16_t(regs_[3] << 8 | regs_[4]); }
    uint16_t pending() const { return pending_; }
    uint16_t masked() const { return uint16_t(regs_[9] << 8 | regs_[10]); }
    void advance_timer(Timer& t, uint64_t ticks);
    void count_event(Timer& t);
    uint32_t ticks_to_zero(const Timer& t) const;
    // Brings the timers up to date with the ticks advanced since they last were.
    void catch_up();
    void count(uint64_t ticks);
    void find_next_event();

    uint8_t regs_[kRegisters];
    uint16_t pending_ = 0, in_service_ = 0;
    Timer timers_[4];
    // Ticks that bring no timer to 0 (fewer than quiet_ticks_) are only
    // added up until the next event or a change of the timers; the timers
    // count them later, all at once.
    uint32_t next_event_ = 0, quiet_ticks_ = UINT32_MAX, deferred_ = 0;
};

}  // namespace atarist
