// One 8520 CIA: timers A and B, the time-of-day counter and interrupt control.
// Timers count E-clock ticks (the CPU clock / 10).
#pragma once

#include <cstdint>
#include <functional>

namespace amiga {

class Cia {
public:
    static constexpr int kCyclesPerTick = 10;

    // interrupt: called when the CIA's interrupt output goes active.
    explicit Cia(std::function<void()> interrupt);

    void reset();
    uint8_t read(int reg);
    void write(int reg, uint8_t value);
    // Runs the timers for this many CPU cycles.
    void advance(uint32_t cycles);
    // CPU cycles until the next timer underflow, or a large number.
    uint32_t next_event() const;
    // One pulse on the TOD input (vertical blank for CIA A, line for CIA B).
    void tod_pulse();
    // Port A output as last written (CIA A bit 1 is the LED).
    uint8_t port_a() const { return pra_ | uint8_t(~ddra_); }

private:
    struct Timer {
        uint16_t counter = 0xFFFF;
        uint16_t latch = 0xFFFF;
        uint8_t control = 0;
    };

    void underflow_a();
    void underflow_b();
    void count_b(uint32_t ticks);
    void request(uint8_t bits);
    // Timer A counts E ticks unless INMODE picks CNT; timer B only with INMODE 00.
    bool a_counts() const { return (a_.control & 0x21) == 0x01; }
    bool b_counts() const { return (b_.control & 0x61) == 0x01; }

    std::function<void()> interrupt_;
    Timer a_, b_;
    uint32_t phase_ = 0;  // CPU cycles into the current E tick
    uint8_t icr_ = 0, mask_ = 0;
    uint8_t pra_ = 0xFF, prb_ = 0xFF, ddra_ = 0, ddrb_ = 0, sdr_ = 0;
    uint32_t tod_ = 0, alarm_ = 0, tod_latch_ = 0;
    bool tod_latched_ = false, tod_running_ = true;
};

}  // namespace amiga
