// The custom chips a replay routine touches, apart from Paula's audio: DMACON,
// INTENA/INTREQ and the interrupt level they give the CPU, the beam counter
// with its 50 Hz PAL vertical blank, and ADKCON.
#pragma once

#include <cstdint>

#include "emu/amiga/paula.h"

namespace amiga {

class Custom {
public:
    static constexpr uint32_t kCyclesPerLine = 454;  // 227 colour clocks
    static constexpr uint32_t kLinesPerFrame = 313;
    static constexpr uint32_t kCyclesPerFrame = kCyclesPerLine * kLinesPerFrame;

    explicit Custom(Paula& paula) : paula_(paula) {}

    void reset();
    uint16_t read(uint32_t offset) const;
    void write(uint32_t offset, uint16_t value, uint64_t now);
    // Moves the beam; raises VERTB at each frame start.
    void advance(uint32_t cycles);
    uint32_t next_event() const { return kCyclesPerFrame - beam_; }
    // Vertical blanks seen (CIA A counts them on its TOD input).
    uint64_t frames() const { return frames_; }

    void request(uint16_t bits) { intreq_ |= bits & 0x7FFF; }
    // The CPU interrupt level INTENA and INTREQ give (0: none).
    int interrupt_level() const;

private:
    static uint16_t set_clear(uint16_t old, uint16_t value);

    Paula& paula_;
    uint16_t dmacon_ = 0, intena_ = 0, intreq_ = 0, adkcon_ = 0;
    uint32_t beam_ = 0;  // CPU cycles into the frame
    uint64_t frames_ = 0;
};

}  // namespace amiga
